// Many voices streaming real instrument renders at small blocks, paced like
// an audio callback. The CTest run is short (8-second renders, 2 seconds of
// playing); RUNA_STREAMING_LOAD_SECONDS=20 plays 60-second renders for that
// many seconds.

#include "modules/sampler/StreamingSamplerVoice.h"
#include "tests/AllocationCounting.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/sampler/StreamingTestHelpers.h"
#include "tools/FluidSynthRender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace runa
{
namespace
{

constexpr int numFiles = 16;
// With 16 files this puts 16 voices on each sound.
constexpr int numVoices = 256;
constexpr int blockSize = 64;

double playSeconds()
{
    const auto* v = std::getenv("RUNA_STREAMING_LOAD_SECONDS");
    // Text that is not a number reads as 0 and is raised to 1 second.
    return v != nullptr ? juce::jlimit(1.0, 600.0, juce::String(v).getDoubleValue()) : 2.0;
}

/** 16 different renders of the General MIDI sound font, made once. */
struct Renders
{
    Renders() : folder("streaming-load")
    {
        const juce::File soundFont("/usr/share/sounds/sf2/FluidR3_GM.sf2");
        const double seconds = playSeconds() > 2.0 ? 60.0 : 8.0;

        // Without the sound font the list stays empty, and the tests fail on their check of its
        // size.
        for (int f = 0; f < numFiles && soundFont.existsAsFile(); ++f)
        {
            juce::MidiMessageSequence track;
            // 7 and 100 share no factor, so the 16 programs all differ: 1, 8, 15 and so on.
            const int program = (f * 7 + 1) % 100;
            track.addEvent(juce::MidiMessage::programChange(1, program), 0);

            for (double t = 0.0; t < seconds - 0.5; t += 0.5)
            {
                // Notes stay within 48 to 71, and the file index shifts the pattern so the renders
                // differ in pitch as well.
                const int note = 48 + (f * 5 + static_cast<int>(t * 2) * 7) % 24;
                // At 480 ticks per quarter and the default 120 beats per minute, a second is 960
                // ticks. The extra tick puts the first note after the program change at 0.
                track.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), t * 960 + 1);
                track.addEvent(juce::MidiMessage::noteOff(1, note), (t + 0.45) * 960);
            }

            track.updateMatchedPairs();
            const auto midi = folder.dir.getChildFile("r" + juce::String(f) + ".mid");
            const auto wav = folder.dir.getChildFile("r" + juce::String(f) + ".wav");

            juce::String error;

            // Reverb and chorus are off and the output is 16-bit at 44100 Hz. A failed render ends
            // the loop, which leaves the list short for the tests to notice.
            if (!FluidSynthRender::writeMidi(track, 480, midi, error) ||
                !FluidSynthRender::render("fluidsynth", {"-g", "0.8", "-R", "0", "-C", "0", "-r", "44100", "-O", "s16"},
                                          soundFont, midi, wav))
                break;

            files.add(wav);
            // Kept at the same index as its file, so play can find the reference for a sound by
            // that index.
            references.push_back(test::readWholeFile(wav));
        }
    }

    static Renders& get()
    {
        // Built on the first call and shared by both tests, so the slow rendering happens once per
        // process.
        static Renders r;
        return r;
    }

    test::SampleFolder folder;
    juce::Array<juce::File> files;
    std::vector<juce::AudioBuffer<float>> references;
};

/** Reads of a file through a stream that sleeps before every read. */
struct SleepingStream : public juce::InputStream
{
    // Takes ownership of the source stream.
    SleepingStream(juce::InputStream* s, int ms) : source(s), sleepMs(ms) {}
    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }

    int read(void* dest, int numBytes) override
    {
        juce::Thread::sleep(sleepMs);
        return source->read(dest, numBytes);
    }

    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 p) override { return source->setPosition(p); }

    std::unique_ptr<juce::InputStream> source;
    const int sleepMs;
};

/** WAV data under the extension ".slw", read through a sleeping stream. */
struct SlowWavFormat : public juce::AudioFormat
{
    SlowWavFormat() : juce::AudioFormat("Slow WAV", ".slw") {}
    juce::Array<int> getPossibleSampleRates() override { return {44100}; }
    juce::Array<int> getPossibleBitDepths() override { return {16}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor(juce::InputStream* in, bool deleteOnFail) override
    {
        // The 2 ms sleep before a read is longer than one block of 64 frames, which lasts about
        // 1.45 ms.
        return juce::WavAudioFormat().createReaderFor(new SleepingStream(in, 2), deleteOnFail);
    }

    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

struct SlowPool : public StreamingSamplerSoundPool
{
    // The format manager takes ownership of the format.
    SlowPool() { afm.registerFormat(new SlowWavFormat(), false); }
};

struct LoadResult
{
    int endedEarly = 0;
    long wrongSamples = 0;
    long allocations = 0;
    long blockingCalls = 0;
    int blocks = 0;
};

/** Plays numVoices notes staggered over the first blocks, paced in real time,
    comparing every rendered sample with the file: equal, or silence after a
    late fill. */
LoadResult play(const std::vector<StreamingSamplerSound::Ptr>& sounds, int voices, double seconds)
{
    auto& renders = Renders::get();
    // Declared before the rigs, which hold a pointer to it, so it is destroyed after them.
    SampleThreadPool pool;
    std::vector<std::unique_ptr<test::VoiceRig>> rigs;
    // A position of -1 marks a voice that has not started.
    std::vector<int> positions(static_cast<size_t>(voices), -1);

    for (int v = 0; v < voices; ++v)
        rigs.push_back(std::make_unique<test::VoiceRig>(&pool, blockSize));

    LoadResult result;
    const int totalBlocks = static_cast<int>(seconds * 44100.0 / blockSize);
    const auto blockTime = std::chrono::duration<double>(blockSize / 44100.0);
    juce::AudioBuffer<float> out(2, blockSize);
    auto deadline = std::chrono::steady_clock::now();

    for (int b = 0; b < totalBlocks; ++b)
    {
        // Both counters live for one block, so building the rigs is not counted, but starting a
        // note is.
        test::ScopedAllocationCounter counter;
        test::ScopedLockCounter probe;

        for (int v = 0; v < voices; ++v)
        {
            auto& voice = rigs[static_cast<size_t>(v)]->voice;
            auto& sound = *sounds[static_cast<size_t>(v % sounds.size())];
            auto& position = positions[static_cast<size_t>(v)];

            // Voice v starts in block v, so 256 voices are all running after 256 blocks, about
            // 0.37 seconds.
            if (b == v)
            {
                // Root and note are equal and the factor is 1, so the output must match the file
                // frame for frame, without interpolation.
                voice.setPitchFactor(60, 60, &sound, 1.0);
                voice.startNote(60, 1.0f, &sound, -1);
                position = 0;
            }

            // A voice that has ended is skipped from then on, so a late fill is counted once.
            if (position < 0 || !voice.isPlaying())
                continue;

            out.clear();
            voice.setSamplesNeeded(blockSize);
            voice.renderNextBlock(out, 0, blockSize);

            const auto& reference = renders.references[static_cast<size_t>(v % sounds.size())];
            // A voice that stops in the block that reaches the file's end has finished normally;
            // stopping with frames still left beyond this block means its data came too late.
            const bool late = !voice.isPlaying() && position + blockSize < reference.getNumSamples();

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize && position + i < reference.getNumSamples(); ++i)
                {
                    const float got = out.getSample(c, i);

                    // The comparison is exact, and zeros are accepted only in the block where the
                    // voice ended late.
                    if (got != reference.getSample(c, position + i) && !(late && got == 0.0f))
                        ++result.wrongSamples;
                }

            if (late)
                ++result.endedEarly;

            position += blockSize;
        }

        // Read before the sleep, so the wait for the deadline does not count.
        result.allocations += counter.getNumAllocations();
        result.blockingCalls += probe.getNumLocks();
        ++result.blocks;

        // The deadline advances from the last deadline and not from now, so one slow block does
        // not shift the ones after it.
        deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
        std::this_thread::sleep_until(deadline);
    }

    // Ends the notes while the pool still exists, and lets the caller check that no sound is held
    // by a voice.
    for (auto& r : rigs)
        r->voice.resetVoice();

    return result;
}

// 256 voices stream 16 different renders at 64-sample blocks: no late fill,
// every sample the file's, nothing allocated and no lock waited for on the
// rendering thread.
TEST(StreamingLoad, ManyVoicesStreamRealRendersInTime)
{
    auto& renders = Renders::get();
    ASSERT_EQ(renders.files.size(), numFiles) << "fluidsynth did not render the files";

    // Declared before the sounds, which keep its address.
    StreamingSamplerSoundPool soundPool;
    std::vector<StreamingSamplerSound::Ptr> sounds;

    for (const auto& f : renders.files)
    {
        sounds.push_back(new StreamingSamplerSound(f.getFullPathName(), &soundPool));
        sounds.back()->checkFileReference();
        // 4096 frames last about 93 ms, or 64 blocks, so nearly all of each render has to come
        // from the loader in time.
        sounds.back()->setPreloadSize(4096, true);
    }

    const auto r = play(sounds, numVoices, playSeconds());
    EXPECT_EQ(r.endedEarly, 0);
    EXPECT_EQ(r.wrongSamples, 0);
    EXPECT_EQ(r.allocations, 0);

    // Without an active lock counter the count says nothing.
    if (test::ScopedLockCounter::isActive())
    {
        EXPECT_EQ(r.blockingCalls, 0);
    }

    for (const auto& s : sounds)
        EXPECT_EQ(s->getNumVoices(), 0);
}

// With a reader that sleeps before every read the loader falls behind: late
// fills end their notes with a silent block, and no voice ever plays data
// that was still being written.
TEST(StreamingLoad, ASlowReaderEndsNotesButNeverPlaysHalfWrittenData)
{
    auto& renders = Renders::get();
    ASSERT_EQ(renders.files.size(), numFiles) << "fluidsynth did not render the files";

    SlowPool slowPool;
    std::vector<StreamingSamplerSound::Ptr> sounds;

    for (int f = 0; f < 4; ++f)
    {
        // The extension makes the pool choose the sleeping format for unchanged WAV data.
        const auto copy = renders.files[f].withFileExtension(".slw");
        renders.files[f].copyFileTo(copy);
        sounds.push_back(new StreamingSamplerSound(copy.getFullPathName(), &slowPool));
        sounds.back()->checkFileReference();
        sounds.back()->setPreloadSize(4096, true);
    }

    const auto r = play(sounds, 48, 1.0);
    // Without a late fill the check for wrong samples below would prove nothing about half-written
    // buffers.
    EXPECT_GT(r.endedEarly, 0);
    EXPECT_EQ(r.wrongSamples, 0);
    EXPECT_EQ(r.allocations, 0);
}

} // namespace
} // namespace runa

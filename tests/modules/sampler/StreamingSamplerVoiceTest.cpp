/*
 * Drives a streaming sampler voice block by block and compares its output, its pitch step and its
 * life cycle with values worked out independently. Each test writes a generated signal to a
 * folder, opens it as a sound with a chosen preload and plays it through a rig that owns the
 * buffers shared with the voice. Output first comes from the preload, then from buffers that a
 * pool thread fills, so a test either paces itself on those fills or holds them up deliberately.
 * In all of them the pitch is set before the note starts, and the samples needed are set before
 * each block is rendered.
 */
#include "modules/sampler/StreamingSamplerVoice.h"
#include "tests/AllocationCounting.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/sampler/StreamingTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

using test::VoiceRig;

/** Holds the loading thread until released. */
struct BlockingJob : public SampleThreadPool::Job
{
    BlockingJob() : SampleThreadPool::Job("blocking") {}

    Status runJob() override
    {
        // Set from the loading thread, so a test that sees it knows the thread is occupied and
        // that later jobs have to queue.
        started = true;

        // There is no timeout: the loading thread stays here until a test sets release.
        while (!release.load())
            juce::Thread::sleep(1);

        return done;
    }

    // Atomic because the test thread and the loading thread each write one flag and read the
    // other.
    std::atomic<bool> started{false}, release{false};
};

// Sample i comes from position n - 1 - i in each channel, so with 30000 samples the first output
// is input 29999 and the last is input 0.
juce::AudioBuffer<float> reversedCopy(const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> r(b.getNumChannels(), b.getNumSamples());

    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            r.setSample(c, i, b.getSample(c, b.getNumSamples() - 1 - i));

    return r;
}

// At pitch 1 a voice renders exactly the file's samples through many buffer
// swaps, from the preload on, forwards and reversed; 16-bit monolith data
// comes out as v / 32767.
TEST(StreamingSamplerVoice, StreamsEveryFormatBitExactThroughManySwaps)
{
    test::SampleFolder folder("streaming-formats");
    SampleThreadPool pool;
    StreamingSamplerSoundPool soundPool;
    constexpr int length = 30000;

    struct Case
    {
        const char* name;
        int channels;
    };

    // Mono and stereo are mixed; for a mono file countDifferences compares both output channels
    // with the reference's only channel.
    const Case cases[] = {{"s.wav", 2}, {"m.aiff", 1}, {"s.flac", 2}, {"m.flac", 1}, {"s.rlac", 2}};

    for (const auto& c : cases)
    {
        // The reference is read back from the written file, so the voice is measured against what
        // the format's reader delivers and not against the generated signal.
        const auto file = test::writeSampleFile(folder.dir, c.name, test::makeStreamSignal(c.channels, length));
        // RLAC files hold whole blocks of 4096: the rest of the last one is silence
        const auto reference = test::readWholeFile(file);
        const int fileLength = reference.getNumSamples();
        // 30000 samples fill 7.3 blocks of 4096, so the RLAC file is 8 blocks or 32768 samples
        // long; the other formats keep 30000.
        ASSERT_EQ(fileLength, juce::String(c.name).endsWith(".rlac") ? 8 * 4096 : length) << c.name;

        for (bool reversed : {false, true})
        {
            SCOPED_TRACE(juce::String(c.name) + (reversed ? " reversed" : " forwards"));
            StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(file.getFullPathName(), &soundPool);
            auto& sound = *soundPtr;
            sound.checkFileReference();
            sound.setReversed(reversed);
            sound.setPreloadSize(3000, true);
            // If the 3000-sample preload held the whole file, nothing would be streamed and the
            // comparison below would prove nothing about swaps.
            ASSERT_FALSE(sound.isEntireSampleLoaded());

            VoiceRig rig(&pool);
            const auto out = rig.render(sound, fileLength);
            const auto expected = reversed ? reversedCopy(reference) : reference;

            EXPECT_EQ(test::countDifferences(out, expected, 0, fileLength), 0);
            // 30000 samples make 469 blocks of 64, the last with 48 samples, and the bound is 466.
            // A note that stopped early would fall below it.
            EXPECT_GT(rig.blocksRendered, fileLength / 64 - 2);
            EXPECT_FALSE(rig.voice.isPlaying()) << "the note ends with the sample";
            EXPECT_EQ(rig.audioThreadAllocations, 0);
            EXPECT_EQ(rig.audioThreadLockWaits, 0);
        }
    }

    // a sub-range of a monolith, in 16-bit buffers
    std::vector<juce::AudioBuffer<float>> samples{
        test::makeStreamSignal(2, 5000, 1), test::makeStreamSignal(2, length, 2), test::makeStreamSignal(2, 7000, 3)};
    // The three signals lie one after another and have different seeds, so the middle one starts
    // at 5000 and a read that strays over either edge gives differing samples.
    test::MonolithSet set(folder.dir, "Mono/Lith", samples);

    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "monolith reversed" : "monolith forwards");
        StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(set.info, 0, 1);
        auto& sound = *soundPtr;
        ASSERT_FALSE(sound.isMissing());
        ASSERT_EQ(sound.getSampleLength(), length);
        sound.setReversed(reversed);
        sound.setPreloadSize(3000, true);

        // The false selects 16-bit streaming buffers, both for the shared temporary buffer and for
        // the voice.
        VoiceRig rig(&pool, 64, false);
        const auto out = rig.render(sound, length);

        juce::AudioBuffer<float> expected(2, length);

        // The comparison is exact, so the form of the scaling matters: multiplying by the float
        // 1/32767 can round differently from dividing by 32767.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                expected.setSample(
                    ch, i, static_cast<float>(test::quantise16(samples[1].getSample(ch, i))) * (1.0f / 32767.0f));

        EXPECT_EQ(test::countDifferences(out, reversed ? reversedCopy(expected) : expected, 0, length), 0);
        EXPECT_EQ(rig.audioThreadAllocations, 0) << "16-bit data";
        EXPECT_EQ(rig.audioThreadLockWaits, 0);
    }
}

// The step of a note: an octave up is 2, five octaves are limited to 8 for a
// streamed sound but not for a wholly loaded one, and a 48 kHz source played
// at 44.1 kHz steps by 48000 / 44100.
TEST(StreamingSamplerVoice, PitchFactorsAndTheirLimit)
{
    test::SampleFolder folder("streaming-pitch");
    SampleThreadPool pool;

    const auto f44 = test::writeSampleFile(folder.dir, "a.wav", test::makeStreamSignal(1, 20000));
    const auto f48 = test::writeSampleFile(folder.dir, "b.wav", test::makeStreamSignal(1, 20000), 48000.0);

    struct Case
    {
        juce::File file;
        int note;
        bool whole;
        double expected;
    };

    // With root 60, note 72 gives 2^(12/12) = 2 and note 120 gives 2^(60/12) = 32, which becomes 8
    // when streamed. The 48 kHz file steps by about 1.088 at its root and 2.177 an octave up.
    const Case cases[] = {{f44, 72, false, 2.0},
                          {f44, 120, false, 8.0},
                          {f44, 120, true, 32.0},
                          {f48, 60, false, 48000.0 / 44100.0},
                          {f48, 72, false, 2.0 * 48000.0 / 44100.0}};

    for (const auto& c : cases)
    {
        StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(c.file.getFullPathName());
        auto& sound = *soundPtr;
        sound.checkFileReference();
        sound.setPreloadSize(c.whole ? -1 : 4000, true);

        VoiceRig rig(&pool);
        rig.voice.setPitchFactor(c.note, 60, &sound, 1.0);
        rig.voice.startNote(c.note, 1.0f, &sound, -1);
        EXPECT_NEAR(rig.voice.getUptimeDelta(), c.expected, 1e-12) << c.note << (c.whole ? " whole" : "");
        rig.voice.resetVoice();
    }
}

// A loader behind the voice: the block's range of the output is zeroed and
// nothing else, and the note ends; a note on an empty sound never starts.
TEST(StreamingSamplerVoice, ALateLoaderZeroesExactlyItsBlockAndEndsTheNote)
{
    test::SampleFolder folder("streaming-late");
    SampleThreadPool pool;
    const auto file = test::writeSampleFile(folder.dir, "a.wav", test::makeStreamSignal(2, 40000));

    StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(file.getFullPathName());

    auto& sound = *soundPtr;
    sound.checkFileReference();
    sound.setPreloadSize(2048, true);

    BlockingJob blocker;
    pool.addJob(&blocker);

    // The voice must not queue its fill before the blocker has the loading thread, or the fill
    // could run first and the note would go on.
    while (!blocker.started.load())
        juce::Thread::sleep(1);

    VoiceRig rig(&pool);
    rig.voice.setPitchFactor(60, 60, &sound, 1.0);
    rig.voice.startNote(60, 1.0f, &sound, -1);

    juce::AudioBuffer<float> out(2, 64);
    int blocks = 0;

    // The cap of 1000 keeps the test from hanging if the note never ends.
    while (rig.voice.isPlaying() && blocks < 1000)
    {
        // Refilled before each block, so after the loop the buffer shows what the last block alone
        // did: 16 to 47 zeroed, 0.5 elsewhere.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(out.getWritePointer(ch), 0.5f, 64);

        rig.voice.setSamplesNeeded(32);
        rig.voice.renderNextBlock(out, 16, 32);
        ++blocks;
    }

    // The 64th block of 32 reaches sample 2048, the end of the preload, and needs the swap; it is
    // the one zeroed, and it is counted too.
    EXPECT_EQ(blocks, 2048 / 32) << "the preload plays, then the first swap finds its fill still queued";
    EXPECT_FALSE(rig.voice.isPlaying());

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(out.getSample(ch, i), i >= 16 && i < 48 ? 0.0f : 0.5f) << ch << " " << i;

    // Lets the loading thread go. The checks above are EXPECTs because a failing ASSERT would
    // return from the test and leave the job looping.
    blocker.release = true;

    // an empty sound
    StreamingSamplerSound::Ptr emptyPtr =
        new StreamingSamplerSound(folder.dir.getChildFile("none.wav").getFullPathName());
    auto& empty = *emptyPtr;
    rig.voice.startNote(60, 1.0f, &empty, -1);
    EXPECT_FALSE(rig.voice.isPlaying());
}

// stopNote frees the voice at once: its next block renders nothing.
TEST(StreamingSamplerVoice, StopNoteEndsWithoutATail)
{
    test::SampleFolder folder("streaming-stop");
    SampleThreadPool pool;
    const auto file = test::writeSampleFile(folder.dir, "a.wav", test::makeStreamSignal(1, 20000));
    StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(file.getFullPathName());
    auto& sound = *soundPtr;
    sound.checkFileReference();
    sound.setPreloadSize(4096, true);

    VoiceRig rig(&pool);
    rig.voice.setPitchFactor(60, 60, &sound, 1.0);
    rig.voice.startNote(60, 1.0f, &sound, -1);
    rig.voice.stopNote(1.0f, true);
    // Checked before any block is rendered: the sound has to be let go inside stopNote itself.
    EXPECT_EQ(rig.voice.getLoadedSound(), nullptr);

    juce::AudioBuffer<float> out(2, 64);
    out.clear();
    rig.voice.setSamplesNeeded(64);
    rig.voice.renderNextBlock(out, 0, 64);
    EXPECT_FALSE(rig.voice.isPlaying());
    EXPECT_EQ(out.getMagnitude(0, 64), 0.0f);
    EXPECT_EQ(sound.getNumVoices(), 0);
}

// Rendering allocates nothing and never waits for a lock, also while another
// thread holds the sound's lock and its file lock for 200 ms.
TEST(StreamingSamplerVoice, RenderingNeitherAllocatesNorWaits)
{
    test::SampleFolder folder("streaming-rt");
    SampleThreadPool pool;
    const auto file = test::writeSampleFile(folder.dir, "a.wav", test::makeStreamSignal(2, 200000));
    StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(file.getFullPathName());
    auto& sound = *soundPtr;
    sound.checkFileReference();
    sound.setLoopEnabled(true);
    sound.setLoopStart(100000);
    sound.setLoopEnd(190000);
    sound.setPreloadSize(8192, true);

    VoiceRig rig(&pool, 256);
    rig.voice.setPitchFactor(67, 60, &sound, 1.0);

    std::atomic<bool> holding{false}, stop{false};
    // Holding is raised after both locks are taken and lowered before the scope releases them, so
    // while it reads true the locks are held.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock sl(sound.getSoundLock());
            const juce::ScopedWriteLock wl(sound.getFileAccess().fileLock);
            holding = true;
            juce::Thread::sleep(200);
            holding = false;
        });

    while (!holding.load())
        juce::Thread::sleep(1);

    juce::AudioBuffer<float> out(2, 256);
    long allocations = 0, blocking = 0, waits = 0;
    int lockedBlocks = 0, blocks = 0;

    const auto renderBlock = [&]
    {
        out.clear();
        // At this pitch a block of 256 consumes about 384 source samples, so the need is asked of
        // the voice instead of passing the block size.
        rig.voice.setSamplesNeeded(rig.voice.getSamplesNeededForBlock(0, 256));
        rig.voice.renderNextBlock(out, 0, 256);
    };

    {
        test::ScopedAllocationCounter counter;
        test::ScopedLockCounter probe;

        // the preload plays while the locks are held; the first swap finds
        // its fill waiting for them, so the note ends without waiting
        rig.voice.startNote(67, 1.0f, &sound, -1);

        for (; holding.load() && rig.voice.isPlaying(); ++lockedBlocks)
            renderBlock();

        // Read before the join, this tells a note that ended by itself from a loop that stopped
        // because the 200 ms ran out.
        const bool endedWhileHeld = holding.load();
        holder.join();
        EXPECT_TRUE(endedWhileHeld);

        // then a note that streams through many swaps
        rig.voice.setPitchFactor(67, 60, &sound, 1.0);
        rig.voice.startNote(67, 1.0f, &sound, -1);

        for (; blocks < 400 && rig.voice.isPlaying(); ++blocks)
        {
            // Without this wait a swap could overtake the loader, and the note would end before
            // its 400 blocks.
            rig.waitForFill();
            renderBlock();
        }

        rig.voice.resetVoice();
        // Copied to outer variables because the counters end with this scope.
        allocations = counter.getNumAllocations();
        blocking = probe.getNumLocks();
        waits = probe.getNumWaits();
    }

    stop = true;

    // Note 67 steps by 2^(7/12) = 1.498, so a block takes about 383.6 samples and 8192 run out in
    // the 22nd; the bounds accept 21 or 22.
    EXPECT_GT(lockedBlocks, 8192 / 400);
    EXPECT_LT(lockedBlocks, 8192 / 380 + 2);
    EXPECT_EQ(blocks, 400);
    EXPECT_EQ(allocations, 0);

    if (test::ScopedLockCounter::isActive())
    {
        EXPECT_EQ(blocking, 0);
        EXPECT_EQ(waits, 0);
    }
}

// A mono sound through the stretch engine gives the same left and right.
TEST(StreamingSamplerVoice, AStretchedMonoSoundIsTheSameOnBothSides)
{
    test::SampleFolder folder("streaming-stretch");
    SampleThreadPool pool;
    const auto file = test::writeSampleFile(folder.dir, "m.wav", test::makeStreamSignal(1, 60000));
    StreamingSamplerSound::Ptr soundPtr = new StreamingSamplerSound(file.getFullPathName());
    auto& sound = *soundPtr;
    sound.checkFileReference();
    sound.setPreloadSize(16384, true);

    for (int mode : {StreamingSamplerVoice::PrefillOnAudioThread, StreamingSamplerVoice::PrefillOnLoadingThread})
    {
        SCOPED_TRACE(mode);
        VoiceRig rig(&pool, 256);
        rig.voice.enableTimestretch(true);
        rig.voice.setStretchPrefillMode(mode);
        rig.voice.setStretchRatio(1.5);
        // The rig's constructor has already prepared the voice without stretching, so it is
        // prepared again with the stretch settings in place.
        rig.voice.prepareToPlay(44100.0, 256);

        const auto out = rig.render(sound, 20000);

        // Two silent channels would also be equal, so the output has to be audible for the
        // comparison to mean anything.
        EXPECT_GT(out.getMagnitude(0, 0, 20000), 0.01f);
        EXPECT_EQ(rig.audioThreadAllocations, 0) << "stretching and its pre-roll";
        EXPECT_EQ(rig.audioThreadLockWaits, 0);

        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(out.getSample(0, i), out.getSample(1, i)) << i;
    }
}

} // namespace
} // namespace runa

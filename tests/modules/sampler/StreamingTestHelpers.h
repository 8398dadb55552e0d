#pragma once

// Sample files in every streamed format, monolith sets, and a voice that
// renders a note block by block the way the sampler's voices drive it.

#include "modules/sampler/RlacMonolithInfo.h"
#include "modules/sampler/StreamingSamplerVoice.h"
#include "tests/AllocationCounting.h"
#include "tests/AllocationCounting.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/sampler/RlacTestHelpers.h"
#include "tests/modules/sampler/TestSampleFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace runa
{
namespace test
{

/** Deterministic 16-bit material: no two neighbours alike, so a sample read
    from the wrong place shows. */
inline juce::AudioBuffer<float> makeStreamSignal(int numChannels, int numSamples, int seed = 3)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    juce::Random rng(seed);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i,
                        static_cast<float>(quantise16(0.5f * std::sin(0.003f * static_cast<float>(i) + c) +
                                                      0.3f * (rng.nextFloat() - 0.5f))) /
                            32767.0f);

    return b;
}

/** Writes the signal as a 16-bit file of the extension's format ("wav",
    "aiff", "flac", "ogg" or "rlac"). */
inline juce::File writeSampleFile(const juce::File& folder, const juce::String& name,
                                  const juce::AudioBuffer<float>& signal, double rate = 44100.0)
{
    auto f = folder.getChildFile(name);
    f.deleteFile();

    if (f.hasFileExtension("rlac"))
    {
        const auto data = writeRlac(signal, rate);
        f.replaceWithData(data.getData(), data.getSize());
        return f;
    }

    std::unique_ptr<juce::AudioFormat> format;

    if (f.hasFileExtension("wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (f.hasFileExtension("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (f.hasFileExtension("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::OggVorbisAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> w(
        format->createWriterFor(new juce::FileOutputStream(f), rate, static_cast<unsigned int>(signal.getNumChannels()),
                                16, {}, f.hasFileExtension("ogg") ? 5 : 0));

    if (w != nullptr)
        w->writeFromAudioSampleBuffer(signal, 0, signal.getNumSamples());

    return f;
}

/** The whole file as the format's reader gives it. */
inline juce::AudioBuffer<float> readWholeFile(const juce::File& f)
{
    std::unique_ptr<juce::AudioFormatReader> r(StreamingSamplerSoundPool::getDefaultFormatManager().createReaderFor(f));

    if (r == nullptr)
        return {};

    juce::AudioBuffer<float> b(static_cast<int>(r->numChannels), static_cast<int>(r->lengthInSamples));
    r->read(&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

/** A single-mic monolith of the signals one after another as "<id>.ch1",
    with its sample map. */
struct MonolithSet
{
    MonolithSet(const juce::File& folder, const juce::String& id, const std::vector<juce::AudioBuffer<float>>& samples)
    {
        map.setProperty("ID", id, nullptr);
        map.setProperty("SaveMode", 2, nullptr);

        int total = 0;

        for (const auto& s : samples)
            total += s.getNumSamples();

        juce::AudioBuffer<float> all(samples.front().getNumChannels(), total);
        int offset = 0;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            for (int c = 0; c < all.getNumChannels(); ++c)
                all.copyFrom(c, offset, samples[i], c, 0, samples[i].getNumSamples());

            juce::ValueTree sample("sample");
            sample.setProperty("FileName", "{PROJECT_FOLDER}s" + juce::String(static_cast<int>(i)) + ".wav", nullptr);
            sample.setProperty("MonolithOffset", offset, nullptr);
            sample.setProperty("MonolithLength", samples[i].getNumSamples(), nullptr);
            sample.setProperty("SampleRate", 44100.0, nullptr);
            map.appendChild(sample, nullptr);
            offset += samples[i].getNumSamples();
        }

        file = writeSampleFile(folder, id.replaceCharacter('/', '_') + ".ch1", all);

        // the writer's extension choice: the file is RLAC whatever it is called
        const auto data = writeRlac(all);
        file.replaceWithData(data.getData(), data.getSize());

        info = new RlacMonolithInfo(juce::Array<juce::File>{file});
        info->fillMetadataInfo(map);
    }

    juce::ValueTree map{"samplemap"};
    juce::File file;
    RlacMonolithInfo::Ptr info;
};

/** A voice with the owner's shared buffers, rendering whole notes. */
struct VoiceRig
{
    explicit VoiceRig(SampleThreadPool* p, int block = 64, bool isFloat = true, double rate = 44100.0)
        : pool(p), blockSize(block), voice(p)
    {
        StreamingSamplerVoice::prepareTemporaryBuffers(temp, stretch, isFloat, blockSize);
        voice.setTemporaryVoiceBuffer(&temp, &stretch);
        voice.setStreamingBufferDataType(isFloat);
        voice.prepareToPlay(rate, blockSize);
    }

    /** Waits until the loader's fill (and a stretch pre-roll) has run, as an
        audio callback paced in real time would find it. */
    void waitForFill()
    {
        const auto pending = [this] { return voice.getLoader().isFillPending() || voice.isPrerollPending(); };

        for (int i = 0; i < 20000 && pending(); ++i)
            juce::Thread::sleep(0);

        for (int i = 0; i < 2000 && pending(); ++i)
            juce::Thread::sleep(1);
    }

    /** Renders blocks of the note until it ends or numSamples are made. */
    juce::AudioBuffer<float> render(StreamingSamplerSound& sound, int numSamples, double pitch = 1.0, bool pace = true,
                                    int rootNote = 60)
    {
        juce::AudioBuffer<float> out(2, numSamples);
        out.clear();
        juce::AudioBuffer<float> block(2, blockSize);

        // what the audio thread does is counted: allocations and lock waits
        const auto asAudioThread = [this](auto&& work)
        {
            test::ScopedAllocationCounter counter;
            test::ScopedLockCounter probe;
            work();
            audioThreadAllocations += counter.getNumAllocations();
            audioThreadLockWaits += probe.getNumLocks();
        };

        asAudioThread(
            [&]
            {
                voice.setPitchFactor(rootNote, rootNote, &sound, pitch);
                voice.startNote(rootNote, 1.0f, &sound, -1);
            });

        for (int pos = 0; pos < numSamples && voice.isPlaying(); pos += blockSize)
        {
            if (pace)
                waitForFill();

            const int n = juce::jmin(blockSize, numSamples - pos);
            block.clear();
            asAudioThread(
                [&]
                {
                    voice.setSamplesNeeded(voice.getSamplesNeededForBlock(0, n));
                    voice.renderNextBlock(block, 0, n);
                });

            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, pos, block, c, 0, n);

            ++blocksRendered;
        }

        return out;
    }

    SampleThreadPool* pool;
    int blockSize;
    rlac::RlacSampleBuffer temp;
    juce::AudioBuffer<float> stretch;
    StreamingSamplerVoice voice;
    int blocksRendered = 0;
    long audioThreadAllocations = 0;

    /** Blocking lock calls (counted where the lock probe is active). */
    long audioThreadLockWaits = 0;
};

/** The count of samples where a and b differ (channel 1 of a mono b is its channel 0). */
inline int countDifferences(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start,
                            int numSamples, int bStart = 0)
{
    int n = 0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (a.getSample(c, start + i) != b.getSample(juce::jmin(c, b.getNumChannels() - 1), bStart + i))
                ++n;

    return n;
}

} // namespace test
} // namespace runa

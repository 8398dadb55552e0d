#pragma once

#include "tests/TemporaryFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace runa
{
namespace test
{

/** Writes a 16-bit WAV file of the given samples per channel. */
inline bool writeWav(const juce::File& f, int numSamples, double sampleRate, int numChannels,
                     const std::function<float(int channel, int index)>& sample)
{
    f.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w(wav.createWriterFor(new juce::FileOutputStream(f), sampleRate,
                                                                   static_cast<unsigned int>(numChannels), 16, {}, 0));

    if (w == nullptr)
        return false;

    juce::AudioBuffer<float> b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i, sample(c, i));

    return w->writeFromAudioSampleBuffer(b, 0, numSamples);
}

/** A unique temporary folder of sample files, deleted with its contents. */
struct SampleFolder
{
    explicit SampleFolder(const juce::String& prefix) : dir(uniqueTempFolder(prefix)) { dir.createDirectory(); }
    ~SampleFolder() { dir.deleteRecursively(); }

    /** A mono file of the given samples at 44.1 kHz. */
    juce::File write(
        const juce::String& name, int numSamples,
        const std::function<float(int, int)>& sample = [](int, int) { return 0.0f; }, int numChannels = 1)
    {
        auto f = dir.getChildFile(name);
        writeWav(f, numSamples, 44100.0, numChannels, sample);
        return f;
    }

    juce::File dir;

    JUCE_DECLARE_NON_COPYABLE(SampleFolder)
};

} // namespace test
} // namespace runa

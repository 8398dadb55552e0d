/*
 * Writes a stereo WAV and a text file to temporary paths, reads the WAV back through loadAudioFile
 * and compares it with the source buffer. A missing path and the text file then go through
 * errorOf, which turns the thrown juce::String into a value that can be compared.
 */
#include "modules/sampler/AudioFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

// Gives the thrown text, or an empty string when the load succeeds. Exceptions of another type
// pass through.
juce::String errorOf(const juce::File& f)
{
    try
    {
        double speed = 0.0;
        loadAudioFile(f, &speed);
    }
    catch (const juce::String& text)
    {
        return text;
    }

    return {};
}

TEST(AudioFileLoading, ReadsWholeFilesAndTellsWhatItCannot)
{
    juce::TemporaryFile wav(".wav"), text(".txt");
    juce::AudioBuffer<float> audio(2, 30000);

    // Steps of 1/128 fit 24 bits exactly; i = 50 on channel 0 gives (150 - 100) / 128 = 0.390625.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(c, i, static_cast<float>((i * (c + 3)) % 200 - 100) / 128.0f);

    {
        // The writer must be destroyed before the load, so that the file is complete.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::FileOutputStream(wav.getFile()), 22050.0, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }

    double speed = -1.0, rate = 0.0;
    const auto loaded = loadAudioFile(wav.getFile(), &speed, &rate);
    ASSERT_EQ(loaded.getNumChannels(), 2);
    ASSERT_EQ(loaded.getNumSamples(), audio.getNumSamples());
    EXPECT_EQ(rate, 22050.0);
    EXPECT_GE(speed, 0.0) << "0 when the read was too quick to time";

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); i += 97)
            ASSERT_NEAR(loaded.getSample(c, i), audio.getSample(c, i), 1.0e-6f) << c << " " << i;

    ASSERT_TRUE(text.getFile().replaceWithText("no audio here"));
    const auto missing = text.getFile().getSiblingFile("missing.wav");

    EXPECT_EQ(errorOf(missing), "File " + missing.getFullPathName() + " does not exist");
    EXPECT_EQ(errorOf(text.getFile()), "File " + text.getFile().getFileName() + " can not be opened");
}

} // namespace
} // namespace runa

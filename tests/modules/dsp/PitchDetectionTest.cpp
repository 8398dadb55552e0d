/*
 * Checks pitch estimation on synthetic tones, along with the small DSP helpers next to it. Tones
 * with a known frequency are written to WAV files in a temporary folder or built in memory, and
 * the detector must return that frequency within one percent. An estimate of 0 stands for no
 * pitch: unreadable files, silence, too short a buffer, or results that all lie too far from an
 * expected pitch. The last test feeds an envelope follower and a peak ramp sample by sample, so
 * the order of its calls matters.
 */
#include "modules/dsp/PitchDetection.h"
#include "modules/dsp/AttackReleaseFollower.h"
#include "modules/dsp/DspHelpers.h"
#include "modules/dsp/WindowPeakRamp.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace runa
{
namespace
{

/** A stereo WAV of a sawtooth-like tone (fundamental plus two partials). */
juce::File writeTone(const juce::File& folder, double frequency, double rate, int numSamples)
{
    // Frequency and rate in the name give each tone its own file. A JUCE output stream opens an
    // existing file at its end, so a shared name would append to the earlier tone.
    const auto file = folder.getChildFile(juce::String(frequency) + "_" + juce::String(rate) + ".wav");
    juce::AudioBuffer<float> b(2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const double p = juce::MathConstants<double>::twoPi * frequency * i / rate;
        // The partial amplitudes add up to 0.85 at most, so the 24-bit file cannot clip and
        // distort the tone.
        const auto v = static_cast<float>(0.5 * std::sin(p) + 0.25 * std::sin(2.0 * p) + 0.1 * std::sin(3.0 * p));
        b.setSample(0, i, v);
        // The right channel is quieter but has the same pitch, so the expected result is the same
        // whichever channel is analysed.
        b.setSample(1, i, v * 0.8f);
    }

    juce::WavAudioFormat wav;
    // The writer owns the stream. Both are destroyed when the function returns, which completes
    // the file before the caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer(b, 0, numSamples);
    return file;
}

TEST(PitchDetectionTest, FilesAreEstimatedWithinOnePercent)
{
    const auto folder = test::uniqueTempFolder("pitch");
    ASSERT_TRUE(folder.createDirectory());

    for (const double rate : {44100.0, 48000.0})
    {
        for (const double f : {110.0, 220.0, 440.0})
        {
            // One second of tone, for example 44100 samples, is many times the 4096-sample window.
            const auto file = writeTone(folder, f, rate, static_cast<int>(rate));
            juce::AudioBuffer<float> work(2, PitchDetection::getNumSamplesForPitchDetection(rate));

            // An expected pitch of 0 switches the filter off, so this is the plain estimate. The
            // tolerance scales with the tone: 1.1 Hz at 110 Hz, 4.4 Hz at 440 Hz.
            EXPECT_NEAR(PitchDetection::detectPitchOfFile(file, work, rate, 0.0), f, f * 0.01) << rate;
            EXPECT_NEAR(PitchDetection::detectPitchOfFile(file, work, rate, f), f, f * 0.01) << rate;

            // an expectation two octaves away drops every result
            EXPECT_EQ(PitchDetection::detectPitchOfFile(file, work, rate, f * 4.0), 0.0);
        }
    }

    // not audio, and no file
    const auto text = folder.getChildFile("notes.wav");
    // The extension says WAV but the content is text, so the failure has to come from reading the
    // file, and it must end in 0.
    text.replaceWithText("not a wave file");
    juce::AudioBuffer<float> work(1, 4096);
    EXPECT_EQ(PitchDetection::detectPitchOfFile(text, work, 44100.0, 0.0), 0.0);
    EXPECT_EQ(PitchDetection::detectPitchOfFile(folder.getChildFile("missing.wav"), work, 44100.0, 0.0), 0.0);

    folder.deleteRecursively();
}

TEST(PitchDetectionTest, WindowsAndMedians)
{
    struct WindowCase
    {
        double rate;
        int expected;
    };

    // The window is a power of two that grows with the rate: 4096 samples last about 93 ms at 44.1
    // kHz, and 8192 about 85 ms at 96 kHz.
    for (const auto& c : {WindowCase{44100.0, 4096}, WindowCase{48000.0, 4096}, WindowCase{96000.0, 8192}})
        EXPECT_EQ(PitchDetection::getNumSamplesForPitchDetection(c.rate), c.expected) << c.rate;

    // The smallest result for a positive number is 2, so 1 goes up to 2, while 0 stays 0. Larger
    // exact powers are returned unchanged.
    EXPECT_EQ(DspHelpers::nextPowerOfTwo(1), 2);
    EXPECT_EQ(DspHelpers::nextPowerOfTwo(2), 2);
    EXPECT_EQ(DspHelpers::nextPowerOfTwo(0), 0);
    EXPECT_EQ(DspHelpers::nextPowerOfTwo(4096), 4096);
    EXPECT_EQ(DspHelpers::nextPowerOfTwo(4097), 8192);

    // results a major third or more from the expectation are dropped
    EXPECT_EQ(PitchDetection::medianNear({110.0, 440.0, 240.0}, 220.0), 240.0);
    // Both values are an octave from 220, so nothing is left and the median of nothing is 0.
    EXPECT_EQ(PitchDetection::medianNear({110.0, 440.0}, 220.0), 0.0);
    // Without an expectation nothing is dropped. The input need not be sorted, and an even count
    // takes the upper of the two middle values: 1, 2, 3, 4 gives 3.
    EXPECT_EQ(PitchDetection::medianNear({3.0, 1.0, 2.0, 4.0}, 0.0), 3.0);

    // a buffer no longer than one window gives 0; a longer one its pitch
    std::vector<float> tone(10000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 330.0 * i / 44100.0));

    EXPECT_EQ(PitchDetection::detectPitchOfBuffer(tone.data(), 4096, 44100.0), 0.0);
    EXPECT_NEAR(PitchDetection::detectPitchOfBuffer(tone.data(), 10000, 44100.0), 330.0, 3.3);

    // silence has no pitch
    juce::AudioBuffer<float> silence(2, 4096);
    // A new JUCE buffer holds undefined samples, so it has to be cleared to be silent.
    silence.clear();
    EXPECT_EQ(PitchDetection::detectPitchOfRange(silence, 0, 4096, 44100.0), 0.0);
}

TEST(PitchDetectionTest, FollowersAndConversions)
{
    // attack 10 ms at 1000 Hz reaches 99 % of a step after 10 samples
    AttackReleaseFollower follower(10.0f, 100.0f);
    // The coefficient reads -1 until a sample rate is known, because times in milliseconds cannot
    // be turned into samples before that.
    EXPECT_EQ(follower.getAttackCoefficient(), -1.0);
    follower.setSampleRate(1000.0);

    float v = 0.0f;
    for (int i = 0; i < 10; ++i)
        v = follower.process(1.0f);

    EXPECT_NEAR(v, 0.99f, 1e-5f);

    // the release is slower: 100 samples to fall to 1 %
    for (int i = 0; i < 10; ++i)
        v = follower.process(0.0f);

    // Ten of the 100 release samples leave 0.01 to the power 0.1, about 0.63, of the level: 0.99 *
    // 0.63 is about 0.62. A release as fast as the attack would already be near 0.01.
    EXPECT_GT(v, 0.6f);

    // the peak of one window becomes the target of a ramp over the next
    WindowPeakRamp ramp;
    ramp.prepare(4);

    // The first window has no earlier peak to ramp to, so it outputs 0 while it collects its own.
    // The peak is the largest absolute value, here 0.8 from the negative sample.
    for (const float x : {0.1f, -0.8f, 0.3f, 0.2f})
        EXPECT_EQ(ramp.process(x), 0.0f);

    EXPECT_FLOAT_EQ(ramp.process(0.0f), 0.2f);
    EXPECT_TRUE(ramp.isRamping());

    // The ramp climbs by 0.8 / 4 = 0.2 a sample, so these three calls give 0.4, 0.6 and 0.8 and
    // reach the target on the window's last sample.
    float last = 0.0f;
    for (int i = 0; i < 3; ++i)
        last = ramp.process(0.0f);

    EXPECT_FLOAT_EQ(last, 0.8f);

    // Both values are exact in binary, so the round trip can be compared exactly. The one beyond
    // -1 shows that nothing is clipped.
    const float f[] = {0.5f, -1.25f};
    double d[2] = {};
    float back[2] = {};
    DspHelpers::convertFloatToDouble(d, f, 2);
    DspHelpers::convertDoubleToFloat(back, d, 2);
    EXPECT_EQ(d[1], -1.25);
    EXPECT_EQ(back[0], 0.5f);
}

} // namespace
} // namespace runa

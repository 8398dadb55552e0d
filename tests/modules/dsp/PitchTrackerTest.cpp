#include "modules/dsp/PitchTracker.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace runa
{
namespace
{

std::vector<float> sine(double frequency, double rate, int numSamples)
{
    std::vector<float> v(static_cast<size_t>(numSamples));

    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(0.8 * std::sin(juce::MathConstants<double>::twoPi * frequency * i / rate));

    return v;
}

TEST(PitchTracker, PowerOfTwoFunctions)
{
    struct Case
    {
        int n;
        bool isPower;
        int bits, ceil, floor;
    };

    for (const auto& c : {Case{0, true, 0, 0, 0}, Case{1, false, 1, 2, 1}, Case{2, true, 2, 2, 2},
                          Case{3, false, 2, 4, 2}, Case{4, true, 3, 4, 4}, Case{1000, false, 10, 1024, 512},
                          Case{4096, true, 13, 4096, 4096}, Case{6, false, 3, 8, 4}})
    {
        EXPECT_EQ(PitchTracker::isPowerOfTwo(c.n), c.isPower) << c.n;
        EXPECT_EQ(PitchTracker::bitCount(c.n), c.bits) << c.n;
        EXPECT_EQ(PitchTracker::ceilPowerOfTwo(c.n), c.ceil) << c.n;
        EXPECT_EQ(PitchTracker::floorPowerOfTwo(c.n), c.floor) << c.n;
    }

    EXPECT_EQ(PitchTracker::powerOfTwo(-3), 1);
    EXPECT_EQ(PitchTracker::powerOfTwo(5), 32);
    EXPECT_EQ(PitchTracker::neededSampleCount(50), 4096); // 2646 rounded up
}

TEST(PitchTracker, SinesAreFoundWithinOnePercent)
{
    for (const double f : {100.0, 220.0, 440.0})
    {
        const auto x = sine(f, 44100.0, 4096);
        EXPECT_NEAR(PitchTracker::computeWaveletPitch(x.data(), 0, 4096), f, f * 0.01) << f;
    }

    // at another rate the result is for the reference rate; the caller scales it
    const auto at48 = sine(100.0, 48000.0, 4096);
    EXPECT_NEAR(PitchTracker::computeWaveletPitch(at48.data(), 0, 4096), 100.0 * 44100.0 / 48000.0, 1.0);

    const std::vector<float> silence(4096, 0.0f);
    EXPECT_EQ(PitchTracker::computeWaveletPitch(silence.data(), 0, 4096), 0.0);
    EXPECT_EQ(PitchTracker::computeWaveletPitch(silence.data(), 0, 1), 0.0);

    // 1000 samples are analysed as 512: what follows them does not count
    auto x = sine(440.0, 44100.0, 1000);
    const auto first512 = PitchTracker::computeWaveletPitch(x.data(), 0, 512);
    std::fill(x.begin() + 512, x.end(), 0.0f);
    EXPECT_EQ(PitchTracker::computeWaveletPitch(x.data(), 0, 1000), first512);
    EXPECT_NEAR(first512, 440.0, 4.4);

    // the start offsets the window
    auto shifted = sine(220.0, 44100.0, 4096 + 100);
    EXPECT_NEAR(PitchTracker::computeWaveletPitch(shifted.data(), 100, 4096), 220.0, 2.2);
}

TEST(PitchTracker, TrackerSmoothsAndCorrectsOctaves)
{
    struct Step
    {
        double raw, reported, prevPitch;
        int confidence;
    };

    const std::vector<Step> steps = {
        {200.0, 200.0, 200.0, 1}, {202.0, 202.0, 202.0, 2}, {200.0, 200.0, 200.0, 3},
        {100.0, 200.0, 200.0, 3}, // an octave down is taken as the octave above
        {0.0, 200.0, 200.0, 2},   // a missing estimate keeps the pitch while confidence lasts
        {0.0, 200.0, 200.0, 1},   {0.0, 0.0, 200.0, 0},     {0.0, 0.0, -1.0, 0},
        {300.0, 300.0, 300.0, 1}, {500.0, 0.0, 300.0, 0}, // a jump costs confidence
        {500.0, 500.0, 500.0, 1},
    };

    PitchTracker t;

    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& s = steps[i];
        EXPECT_DOUBLE_EQ(t.dynamicProcess(s.raw), s.reported) << i;
        EXPECT_DOUBLE_EQ(t.prevPitch, s.prevPitch) << i;
        EXPECT_EQ(t.confidence, s.confidence) << i;
    }

    // octave correction needs confidence 3: from 2 an octave jump only costs confidence
    PitchTracker young;
    young.dynamicProcess(200.0);
    young.dynamicProcess(200.0);
    EXPECT_DOUBLE_EQ(young.dynamicProcess(400.0), 200.0);
    EXPECT_EQ(young.confidence, 1);

    // a tracked run over a sine
    PitchTracker run;
    const auto x = sine(220.0, 44100.0, 4096);
    EXPECT_NEAR(run.computePitch(x.data(), 0, 4096), 220.0, 2.2);
    EXPECT_EQ(run.confidence, 1);
}

} // namespace
} // namespace runa

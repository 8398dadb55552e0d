#include "product/dsp/PitchShiftDelay.h"
#include "product/dsp/Goertzel.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double pi = 3.14159265358979323846;

// energies at the input frequency and at f x ratio of the shifted output
std::pair<double, double> shiftedEnergies(double f, double ratio)
{
    const double fs = 48000;
    PitchShiftDelay shifter;
    shifter.prepare(static_cast<int>(2 * 0.05 * fs) + 24, 0.05 * fs);

    std::vector<double> out;
    for (int i = 0; i < 24000; ++i)
    {
        const double y = shifter.process(std::sin(2 * pi * f * i / fs), ratio);
        if (i >= 4800)
            out.push_back(y);
    }

    const int n = static_cast<int>(out.size());
    return {Goertzel::magnitude(out.data(), n, f, fs), Goertzel::magnitude(out.data(), n, f * ratio, fs)};
}

} // namespace

TEST(PitchShiftDelay, ShiftsByTheRatio)
{
    for (double ratio : {2.0, 0.5})
    {
        // 320 Hz repeats every 150 samples, so the two taps (1200 samples apart) add in phase
        const auto [original, shifted] = shiftedEnergies(320.0, ratio);
        EXPECT_GT(shifted, 20.0 * original) << ratio;
    }
}

TEST(PitchShiftDelay, PhaseStaysInTheUnitRange)
{
    PitchShiftDelay shifter;
    shifter.prepare(4824, 2400);
    for (int i = 0; i < 10000; ++i)
    {
        shifter.process(0.1, i < 5000 ? 2.0 : 0.5);
        ASSERT_GE(shifter.getPhase(), 0.0);
        ASSERT_LE(shifter.getPhase(), 1.0);
    }
}

TEST(PitchShiftDelay, UnityRatioIsAFixedTwoTapDelay)
{
    PitchShiftDelay shifter;
    shifter.prepare(4824, 2400);
    EXPECT_EQ(shifter.getLine().getSize(), 8192);

    // phase 0: tap one sits at delay 2 with weight 0, tap two at 1202 with weight 1
    double last = 0;
    for (int i = 0; i < 3000; ++i)
        last = shifter.process(i < 1800 ? 0.0 : 1.0, 1.0);
    EXPECT_NEAR(last, 0.0, 1e-12);
    for (int i = 0; i < 10; ++i)
        last = shifter.process(1.0, 1.0);
    EXPECT_NEAR(last, 1.0, 1e-6);
}

} // namespace quarnorvel

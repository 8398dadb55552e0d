#include "product/dsp/OnePole.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>

namespace quarnorvel
{

// A one-pole low-pass y = (y - x) c + x with c for a corner of f Hz passes
// half the power at f, for corners well below the sample rate.
TEST(OnePole, AFrequencyCoefficientPutsTheHalfPowerPointAtTheCorner)
{
    struct Case
    {
        double frequency, sampleRate;
    };

    for (const auto& c : {Case{100.0, 48000.0}, Case{1000.0, 44100.0}, Case{50.0, 96000.0}, Case{20.0, 22050.0}})
    {
        const double coefficient = frequencyCoefficient(c.frequency, c.sampleRate);
        ASSERT_GT(coefficient, 0.0);
        ASSERT_LT(coefficient, 1.0);

        const double w = 2.0 * 3.14159265358979323846 * c.frequency / c.sampleRate;
        const auto h = (1.0 - coefficient) / (1.0 - coefficient * std::polar(1.0, -w));
        EXPECT_NEAR(std::norm(h), 0.5, 0.002) << c.frequency << " Hz at " << c.sampleRate;
    }

    EXPECT_EQ(frequencyCoefficient(0.0, 48000.0), 1.0) << "no corner holds the state";
}

} // namespace quarnorvel

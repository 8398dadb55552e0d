/*
 * Checks the oversampler's 31-tap filter and the offset tanh curve it runs through that filter.
 * The curve tests feed a constant input until the filters have settled, then compare the last
 * output with the formula for the bare curve.
 */
#include "product/bow/Oversampler.h"

#include <cmath>

#include <gtest/gtest.h>

namespace quarnorvel
{

TEST(Oversampler, HalfBandDesign)
{
    Oversampler o;
    const double* h = o.getCoefficients();

    double sum = 0;
    for (int i = 0; i < Oversampler::numTaps; ++i)
    {
        sum += h[i];
        EXPECT_NEAR(h[i], h[30 - i], 1e-15) << i;
        // Picks the odd indices except the centre, 15. Index 0 is even, so its zero needs a check
        // of its own below.
        if (i != 15 && (i - 15) % 2 == 0)
        {
            EXPECT_NEAR(h[i], 0.0, 1e-16) << i; // every second tap of a half-band is zero
        }
    }

    EXPECT_NEAR(sum, 1.0, 1e-14);
    EXPECT_NEAR(h[0], 0.0, 1e-16); // the Blackman window ends at zero
    for (int i = 0; i < Oversampler::numTaps; ++i)
        EXPECT_LE(std::abs(h[i]), h[15]);
}

TEST(Oversampler, SilenceStaysSilentAndSmallSignalsPassWithTheCurveSlope)
{
    Oversampler o;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(o.processTanh(0.0, 3.0), 0.0);

    double y = 0;
    for (int i = 0; i < 200; ++i)
        y = o.processTanh(1e-4, 3.0);

    // The drive of 3 cancels out for small signals, which leaves about 0.986.
    const double slope = 1.0 / std::pow(std::cosh(0.12), 2.0); // derivative of tanh at the offset
    EXPECT_NEAR(y / 1e-4, slope, 1e-3);
}

TEST(Oversampler, CurveIsAsymmetric)
{
    Oversampler positive, negative;
    double yp = 0, yn = 0;
    for (int i = 0; i < 200; ++i)
    {
        yp = positive.processTanh(0.5, 4.0);
        yn = negative.processTanh(-0.5, 4.0);
    }

    // The offset's own tanh is subtracted so that zero gives zero. The results are about 0.213 and
    // -0.268, so the negative side is the larger.
    const double expectedPositive = (std::tanh(4.0 * 0.5 + 0.12) - std::tanh(0.12)) / 4.0;
    const double expectedNegative = (std::tanh(-4.0 * 0.5 + 0.12) - std::tanh(0.12)) / 4.0;
    EXPECT_NEAR(yp, expectedPositive, 1e-9);
    EXPECT_NEAR(yn, expectedNegative, 1e-9);
    EXPECT_GT(std::abs(yn), std::abs(yp));
}

} // namespace quarnorvel

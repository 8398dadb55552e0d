/*
 * Checks a single-frequency energy measure on a sine that fits the buffer exactly, and a window
 * against its formula, symmetry and sum.
 */
#include "product/dsp/Goertzel.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

TEST(Goertzel, EnergyOfASineAtItsFrequency)
{
    // 500 Hz is bin 10 and 1000 Hz bin 20, so both make whole cycles in the buffer and nothing
    // leaks between them.
    const double rate = 24000;
    const int n = 480; // 50 Hz bins
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = 0.8 * std::sin(2 * pi * 500 * i / rate);

    // A sine of amplitude a reads a * a / 4, here 0.16.
    EXPECT_NEAR(Goertzel::magnitude(x.data(), n, 500, rate), 0.8 * 0.8 / 4, 1e-6);
    EXPECT_LT(Goertzel::magnitude(x.data(), n, 1000, rate), 1e-6);
}

TEST(Goertzel, EmptyBufferHasNoEnergy)
{
    EXPECT_EQ(Goertzel::magnitude(nullptr, 0, 440, 24000), 0.0);
}

TEST(HannWindow, FormulaAndSymmetry)
{
    const int n = 768;
    std::vector<double> w(n);
    hannWindow(w.data(), n);

    double sum = 0;
    for (int i = 0; i < n; ++i)
    {
        EXPECT_DOUBLE_EQ(w[static_cast<size_t>(i)], 0.5 - 0.5 * std::cos(2 * pi * (i + 0.5) / n));
        EXPECT_NEAR(w[static_cast<size_t>(i)], w[static_cast<size_t>(n - 1 - i)], 1e-12);
        sum += w[static_cast<size_t>(i)];
    }
    // The cosine terms cancel over the whole window, which leaves 0.5 * 768 = 384.
    EXPECT_NEAR(sum, n / 2.0, 1e-9);
    EXPECT_GT(w[0], 0.0); // the half-sample offset keeps the ends above zero
}

} // namespace quarnorvel

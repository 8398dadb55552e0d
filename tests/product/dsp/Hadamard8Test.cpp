/*
 * Pins down an in-place transform of eight values by its response to unit impulses, which gives
 * its whole matrix, and by applying it twice.
 */
#include "product/dsp/Hadamard8.h"

#include <bitset>

#include <gtest/gtest.h>

namespace quarnorvel
{

TEST(Hadamard8, ImpulseSpreadsEvenly)
{
    double x[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    Hadamard8(x);
    for (double v : x)
        EXPECT_DOUBLE_EQ(v, 0.35355339059327373);
}

TEST(Hadamard8, RowsAreInSylvesterOrder)
{
    for (int k = 0; k < 8; ++k)
    {
        double x[8] = {};
        x[k] = 1.0;
        Hadamard8(x);
        for (int j = 0; j < 8; ++j)
        {
            // The sign is the parity of the bits k and j share: 3 & 6 = 2 has one bit set, so that
            // entry is negative.
            const double sign = std::bitset<3>(static_cast<unsigned>(k & j)).count() % 2 == 0 ? 1.0 : -1.0;
            EXPECT_DOUBLE_EQ(x[j], sign * 0.35355339059327373) << k << "," << j;
        }
    }
}

TEST(Hadamard8, TwiceIsTheIdentity)
{
    double x[8] = {0.3, -1.2, 4.0, 0.0, 2.5, -0.7, 0.01, 9.0};
    double y[8];
    std::copy(std::begin(x), std::end(x), std::begin(y));
    // The matrix is symmetric and scaled by 1 / sqrt(8), which makes it its own inverse.
    Hadamard8(y);
    Hadamard8(y);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(y[i], x[i], 1e-12);
}

} // namespace quarnorvel

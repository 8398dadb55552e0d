/*
 * Checks the gain that a balance value gives the left and the right channel, and the short text
 * that names the value.
 */
#include "core/util/Balance.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace runa
{
namespace
{

TEST(Balance, GainFollowsTheConstantPowerLaw)
{
    EXPECT_EQ(balanceGain(0.0f, true), 1.0f);
    EXPECT_EQ(balanceGain(0.0f, false), 1.0f);

    // Both gains are 1 in the centre, so their squares sum to 2 and a side left alone reaches
    // sqrt(2), about 1.4142135.
    EXPECT_NEAR(balanceGain(100.0f, true), 0.0f, 1e-6f);
    EXPECT_NEAR(balanceGain(100.0f, false), 1.4142135f, 1e-5f);
    EXPECT_NEAR(balanceGain(-100.0f, true), 1.4142135f, 1e-5f);
    EXPECT_NEAR(balanceGain(-100.0f, false), 0.0f, 1e-6f);

    EXPECT_EQ(balanceGain(250.0f, false), balanceGain(100.0f, false));
    EXPECT_EQ(balanceGain(-250.0f, true), balanceGain(-100.0f, true));

    for (float b : {-50.0f, 25.0f, 50.0f})
    {
        const float l = balanceGain(b, true);
        const float r = balanceGain(b, false);
        EXPECT_NEAR(l * l + r * r, 2.0f, 1e-5f) << b;
    }
}

TEST(Balance, TextNamesTheSide)
{
    EXPECT_EQ(balanceText(0), "C");
    EXPECT_EQ(balanceText(-30), "30 L");
    EXPECT_EQ(balanceText(7), "7 R");
}

} // namespace
} // namespace runa

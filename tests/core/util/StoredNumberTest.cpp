/*
 * Checks how a juce::var of any kind becomes an integer: truncated, rounded, or 64 bits wide.
 * Values beyond the target's range stop at its nearest limit, and NaN gives the fallback passed by
 * the caller.
 */
#include "core/util/StoredNumber.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace runa
{
namespace
{

// Every kind of stored value a reader may meet where it wants an int: the
// nearest int, NaN the given value, what the toolkit gives for the rest.
TEST(StoredNumber, EveryStoredValueIsTheNearestInt)
{
    using dl = std::numeric_limits<double>;
    constexpr int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();

    struct Case
    {
        juce::var value;
        // The two differ only for fractional doubles: 3.7 gives 3 and 4, -3.7 gives -3 and -4. The
        // text "12.7" gives 12 in both.
        int expected, expectedRounded;
    };

    // Text is read as a leading integer: "  -15px" stops at the letter and gives -15, and "1e308"
    // stops at the "e" and gives 1, unlike the double 1.0e308, which reaches the upper limit.
    const Case cases[] = {
        {3.7, 3, 4},
        {-3.7, -3, -4},
        {2.5, 2, 3},
        {1.0e308, intMax, intMax},
        {-1.0e308, intMin, intMin},
        {dl::infinity(), intMax, intMax},
        {-dl::infinity(), intMin, intMin},
        {dl::quiet_NaN(), 7, 7},
        {2147483647.9, intMax, intMax},
        {-2147483648.9, intMin, intMin},
        {juce::int64(1) << 40, intMax, intMax},
        {-(juce::int64(1) << 40), intMin, intMin},
        {42, 42, 42},
        {true, 1, 1},
        {juce::var(), 0, 0},
        {"12.7", 12, 12},
        {"  -15px", -15, -15},
        {"99999999999999999999999", intMax, intMax},
        {"-2147483648", intMin, intMin},
        {"-99999999999", intMin, intMin},
        {"1e308", 1, 1},
        {"abc", 0, 0},
    };

    for (const auto& c : cases)
    {
        // The fallback 7 is expected in the NaN row alone, so it can't be mistaken for a converted
        // value; an empty var and "abc" give 0 instead.
        EXPECT_EQ(StoredNumber::toInt(c.value, 7), c.expected) << c.value.toString();
        EXPECT_EQ(StoredNumber::toRoundedInt(c.value, 7), c.expectedRounded) << c.value.toString();
    }

    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(StoredNumber::toInt64(juce::var(1.0e308)), int64Max);
    EXPECT_EQ(StoredNumber::toInt64(juce::var(-dl::infinity())), int64Min);
    EXPECT_EQ(StoredNumber::toInt64(juce::var(dl::quiet_NaN()), 5), 5);
    // 4294967295 is above the int limit of 2147483647, so it comes through whole only if no step
    // narrows it to int.
    EXPECT_EQ(StoredNumber::toInt64(juce::var(4294967295.0)), 4294967295);
    // The lowest value itself has to be read exactly, while the longer number after it has to stop
    // at that same limit.
    EXPECT_EQ(StoredNumber::toInt64(juce::var("-9223372036854775808")), int64Min);
    EXPECT_EQ(StoredNumber::toInt64(juce::var("-99999999999999999999")), int64Min);
    EXPECT_EQ(StoredNumber::toInt64(juce::var("99999999999999999999")), int64Max);
    EXPECT_EQ(StoredNumber::toInt64(juce::var("4278190335")), 4278190335);
}

} // namespace
} // namespace runa

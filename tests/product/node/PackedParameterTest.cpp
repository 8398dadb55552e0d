/*
 * Tests the decoding of one number into a setting's index and value. The number is index * 16384 +
 * raw, with raw from 0 to 16383, and the parameter table's row decides whether raw is read as an
 * integer, on a linear scale or on an exponential one. The tests go from single worked values and
 * rejected input to the bounds of each row, then compare the table with a written-out copy.
 * Decoding returns false and leaves both outputs alone when no row is addressed.
 */
#include "product/node/PackedParameter.h"

#include "product/engine/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace project
{

namespace
{
constexpr double stride = PackedParameter::Stride;
} // namespace

TEST(PackedParameter, DecodesIndexAndValueByTheRowsMode)
{
    struct Case
    {
        double v;
        int index;
        double value;
        const char* what;
    };

    // The number is truncated to an integer first and then split toward zero, so -1 has index 0
    // and raw -1. Out-of-range raws are clamped: bw_on with raw 5 gives 1, and a negative raw
    // gives the minimum. Linear rows use min + (max - min) * raw / 16383, exponential ones min *
    // (max / min) to the power of raw / 16383.
    const Case cases[] = {
        {0.0, 0, -12.0, "in_gain, raw 0 is the minimum"},
        {16383.0, 0, 12.0, "in_gain, full scale"},
        {16384.0, 1, 0.0, "blend, raw 0"},
        {1.0 * stride + 8192.0, 1, 8192.0 / 16383.0, "blend, half way"},
        {2.0 * stride + 5.0, 2, 1.0, "bw_on, integer clamped to the maximum"},
        {2.0 * stride, 2, 0.0, "bw_on off"},
        {3.0 * stride + 16383.0, 3, 1500.0, "bw_attack, exponential top"},
        {3.0 * stride, 3, 5.0, "bw_attack, exponential bottom"},
        {3.0 * stride + 8192.0, 3, 5.0 * std::pow(300.0, 8192.0 / 16383.0), "bw_attack, about 86.6 ms"},
        {11.0 * stride + 8192.0, 11, -72.0 + 48.0 * 8192.0 / 16383.0, "vn_gate, linear over a negative range"},
        {17.0 * stride + 2.0, 17, 2.0, "vn_octave up"},
        {22.0 * stride, 22, 0.4, "room_decay, exponential bottom"},
        {22.0 * stride + 16383.0, 22, 8.0, "room_decay, exponential top"},
        {27.0 * stride + 18.0, 27, 18.0, "vn_inst, last instrument"},
        {27.0 * stride + 40.0, 27, 18.0, "vn_inst clamped to the last instrument"},
        {-1.0, 0, -12.0, "index 0 with raw -1: t clamped to 0"},
        {-16383.0, 0, -12.0, "the most negative raw of index 0"},
        {16383.9, 0, 12.0, "fractions are truncated first"},
        {-0.9, 0, -12.0, "a small negative value truncates to 0"},
    };

    for (const auto& c : cases)
    {
        int index = -99;
        double value = -99.0;
        ASSERT_TRUE(PackedParameter::decode(c.v, index, value)) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        // The tolerance is relative above 1 and absolute below, so 1500 gets 1.5e-6 and 0.4 gets
        // 1e-9.
        EXPECT_NEAR(value, c.value, 1e-9 * std::max(1.0, std::abs(c.value))) << c.what;
    }

    int index = 0;
    double value = 0.0;
    ASSERT_TRUE(PackedParameter::decode(3.0 * stride + 8192.0, index, value));
    // A check against a plain number, not against the formula repeated in the table: 5 *
    // 300^0.50003 is about 86.6.
    EXPECT_NEAR(value, 86.6, 0.05);
}

TEST(PackedParameter, ValuesThatAddressNoSettingAreIgnored)
{
    // There are 28 rows, so 28 * 16384 = 458752 is the first number past the last one. On the
    // negative side -16384 is the first with index -1, while -16383 still belongs to index 0.
    // 2147483648 is 2^31, one more than a 32-bit int can hold, and NaN and the infinities have no
    // integer value at all.
    const double ignored[] = {28.0 * stride,
                              28.0 * stride + 5.0,
                              PackedParameter::MaxValue,
                              -stride,
                              -stride - 1.0,
                              -1e12,
                              1e12,
                              2147483648.0,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};

    for (double v : ignored)
    {
        int index = -7;
        double value = -7.0;
        EXPECT_FALSE(PackedParameter::decode(v, index, value)) << v;
        EXPECT_EQ(index, -7) << "nothing written for " << v;
        EXPECT_EQ(value, -7.0) << "nothing written for " << v;
    }
}

TEST(PackedParameter, RawZeroAndFullScaleGiveEveryRowsBounds)
{
    using quarnorvel::ParameterTable;

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& row = ParameterTable::rows[i];
        int index = 0;
        double low = 0.0, high = 0.0;

        ASSERT_TRUE(PackedParameter::decode(i * stride, index, low));
        // For integer rows 16383 is far above the range and reaches the maximum through the clamp,
        // for example 18 for vn_inst.
        ASSERT_TRUE(PackedParameter::decode(i * stride + 16383.0, index, high));
        EXPECT_EQ(index, i);
        EXPECT_NEAR(low, row.min, 1e-9) << row.name;
        EXPECT_NEAR(high, row.max, 1e-9) << row.name;
    }
}

TEST(PackedParameter, TheTwentyEightSettingsOfTheInterface)
{
    using quarnorvel::ParameterTable;

    // name, min, max, default, mode (0 integer, 1 linear, 2 exponential)
    const ParameterTable::Row expected[] = {{"in_gain", -12, 12, 0, 1},
                                            {"blend", 0, 1, 0.5, 1},
                                            {"bw_on", 0, 1, 1, 0},
                                            {"bw_attack", 5, 1500, 220, 2},
                                            {"bw_sens", 0, 1, 0.5, 1},
                                            {"bw_sustain", 0, 1, 0.8, 1},
                                            {"bw_body", 0, 1, 0.7, 1},
                                            {"bw_rosin", 0, 1, 0.35, 1},
                                            {"bw_vib", 0, 1, 0.35, 1},
                                            {"bw_rate", 3, 9, 5.6, 1},
                                            {"vn_on", 0, 1, 1, 0},
                                            {"vn_gate", -72, -24, -50, 1},
                                            {"vn_dyn", 0, 1, 0.5, 1},
                                            {"vn_sustain", 0, 1, 0.85, 1},
                                            {"vn_attack", 0, 600, 40, 1},
                                            {"vn_release", 40, 2500, 450, 2},
                                            {"vn_glide", 0, 400, 50, 1},
                                            {"vn_octave", 0, 2, 1, 0},
                                            {"vn_bend", 0, 1, 1, 0},
                                            {"vn_vib", 0, 1, 0, 1},
                                            {"dry", 0, 1, 0, 1},
                                            {"room_mix", 0, 1, 0.3, 1},
                                            {"room_decay", 0.4, 8, 2.4, 2},
                                            {"room_size", 0, 1, 0.6, 1},
                                            {"tone", -6, 6, 0, 1},
                                            {"out_vol", -24, 12, 0, 1},
                                            {"trim", -24, 24, 0, 1},
                                            {"vn_inst", 0, 18, 0, 0}};

    // A setting added to the table without a row here stops the build, before the loop could read
    // past the end of expected.
    static_assert(sizeof(expected) / sizeof(expected[0]) == ParameterTable::numParameters, "one row per setting");

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& e = expected[i];
        EXPECT_STREQ(ParameterTable::rows[i].name, e.name) << i;
        EXPECT_EQ(ParameterTable::rows[i].defaultValue, e.defaultValue) << e.name;

        // raw 0, full scale and the middle decode by the row's range and mode
        const double t = 8192.0 / 16383.0;
        // Raw 8192 exceeds the largest integer range, 0 to 18, so integer rows clamp to their
        // maximum. room_decay, an exponential row, gives 0.4 * 20^0.50003, about 1.79, and
        // in_gain, a linear one, about 0.0007.
        const double middle = e.mode == 0   ? e.max
                              : e.mode == 2 ? e.min * std::pow(e.max / e.min, t)
                                            : e.min + (e.max - e.min) * t;
        // min, max and mode are not compared field by field; a wrong one shows up in one of these
        // three decoded values.
        const double raws[] = {0.0, 16383.0, 8192.0};
        const double values[] = {e.min, e.max, middle};

        for (int k = 0; k < 3; ++k)
        {
            int index = -1;
            double value = 0.0;
            ASSERT_TRUE(PackedParameter::decode(i * stride + raws[k], index, value)) << e.name;
            EXPECT_EQ(index, i) << e.name;
            EXPECT_NEAR(value, values[k], 1e-9 * std::max(1.0, std::abs(values[k]))) << e.name << " raw " << raws[k];
        }
    }
}

} // namespace project

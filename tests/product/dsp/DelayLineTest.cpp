#include "product/dsp/DelayLine.h"

#include <gtest/gtest.h>

namespace quarnorvel
{

TEST(DelayLine, SizesToPowersOfTwo)
{
    struct Case
    {
        int count;
        int size;
    };

    for (const auto& c :
         {Case{488, 512}, Case{512, 512}, Case{513, 1024}, Case{1, 1}, Case{0, 1}, Case{-7, 1}, Case{2, 2}, Case{3, 4}})
    {
        DelayLine line;
        line.setSize(c.count);
        EXPECT_EQ(line.getSize(), c.size) << c.count;
        EXPECT_EQ(line.getMask(), c.size - 1) << c.count;
        EXPECT_EQ(line.getWriteIndex(), 0) << c.count;
    }
}

TEST(DelayLine, UnsizedLineIsSilentAndSafe)
{
    DelayLine line;
    EXPECT_EQ(line.getSize(), 1);
    line.write(3.0);
    EXPECT_EQ(line.getWriteIndex(), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(line.readCubic(10.0)), 3.0f);
}

class FilledDelayLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        line.setSize(64);
        for (int i = 1; i <= 100; ++i)
            line.write(i); // the newest value is 100
    }

    DelayLine line;
};

TEST_F(FilledDelayLine, WholeDelaysReturnEarlierWrites)
{
    // read right after a write: t = 1 is the newest value, t = k the one written k - 1 writes before
    for (int t = 1; t <= 59; ++t)
        EXPECT_DOUBLE_EQ(line.readCubic(t), 101.0 - t) << t;
}

TEST_F(FilledDelayLine, DelayIsClampedToTheUsableRange)
{
    EXPECT_DOUBLE_EQ(line.readCubic(0.5), line.readCubic(1.0));
    EXPECT_DOUBLE_EQ(line.readCubic(-3.0), line.readCubic(1.0));
    EXPECT_DOUBLE_EQ(line.readCubic(60.0), line.readCubic(59.0)); // mask - 4 = 59
    EXPECT_DOUBLE_EQ(line.readCubic(1e9), 101.0 - 59.0);
}

TEST_F(FilledDelayLine, FractionalDelayInterpolatesAStraightLineExactly)
{
    // from t = 2 up the four points lie inside the written history
    for (double t : {2.0, 2.5, 17.75, 40.125, 58.9})
        EXPECT_NEAR(line.readCubic(t), 101.0 - t, 1e-9) << t;
}

TEST_F(FilledDelayLine, BelowTwoTheFourthPointIsTheOldestSample)
{
    // t = 1.25: points at t = 3, 2, 1 and the slot about to be overwritten (64 writes ago: 37)
    EXPECT_DOUBLE_EQ(line.readCubic(1.25), cubicInterpolate(98, 99, 100, 37, 0.75));
}

TEST_F(FilledDelayLine, ClearKeepsTheWriteIndex)
{
    const int index = line.getWriteIndex();
    line.clear();
    EXPECT_EQ(line.getWriteIndex(), index);
    EXPECT_EQ(line.readCubic(5.0), 0.0);
}

TEST(DelayLine, StoresSinglePrecision)
{
    DelayLine line;
    line.setSize(16);
    line.write(0.1);
    EXPECT_EQ(line.readCubic(1.0), static_cast<double>(0.1f));
}

TEST(CubicInterpolate, MatchesTheCatmullRomCurve)
{
    EXPECT_DOUBLE_EQ(cubicInterpolate(1.0, 2.0, 3.0, 4.0, 0.0), 2.0);
    EXPECT_DOUBLE_EQ(cubicInterpolate(1.0, 2.0, 3.0, 4.0, 1.0), 3.0);
    // reproduces a quadratic: x^2 at -1, 0, 1, 2 evaluated at 0.5
    EXPECT_DOUBLE_EQ(cubicInterpolate(1.0, 0.0, 1.0, 4.0, 0.5), 0.25);
    // a hand-worked point: 0 + 0.5 (1 + 0.5 (2 + 0.5 (-2))) with x = (0, 0, 2, 0)
    EXPECT_DOUBLE_EQ(cubicInterpolate(0.0, 0.0, 2.0, 0.0, 0.5), 0.5 * (1.0 + 0.5 * (4.0 + 0.5 * (-3.0))));
}

} // namespace quarnorvel

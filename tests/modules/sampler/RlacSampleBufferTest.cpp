/*
 * Exercises the list of gain ranges and the sample buffer that carries one, with hand-computed
 * 16-bit values. Decoded gains enter as one byte per 1024-sample chunk: prepareGainMaps places the
 * chunks relative to the file, the test fills the bytes, and rebuildGainRanges turns them into
 * half-open sample ranges of right shifts. The samples themselves stay unscaled until a conversion
 * or a reversal applies the shifts. Copies, clears and views therefore have to keep samples and
 * ranges in step, which the later tests follow with worked positions.
 */
#include "modules/sampler/RlacSampleBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace runa
{
namespace
{

using rlac::GainRangeList;
using rlac::RlacSampleBuffer;
using Range = GainRangeList::Range;

// Flattens a list to {start, end, leftShift, rightShift} rows and sorts them, so comparisons do
// not depend on the order in which the list stores its ranges.
std::vector<std::vector<int>> rangesOf(const GainRangeList& list)
{
    std::vector<std::vector<int>> result;

    for (const auto& r : list)
        result.push_back({r.start, r.end, r.leftShift, r.rightShift});

    std::sort(result.begin(), result.end());
    return result;
}

// Only meaningful for buffers built with false as first argument, since the cast reads the storage
// as 16-bit values.
int16_t* channel(RlacSampleBuffer& b, int c)
{
    return static_cast<int16_t*>(b.getWritePointer(c));
}

TEST(RlacSampleBuffer, GainRangesAreCutSplitAndMerged)
{
    struct Case
    {
        const char* name;
        // A Range is written shifts first, {left, right, start, end}, while the expected rows put
        // start and end first: {2, 2, 0, 1000} comes back as {0, 1000, 2, 2}.
        std::vector<Range> start;
        int removeStart, removeEnd;
        std::vector<Range> added;
        std::vector<std::vector<int>> expected;
    };

    const Case cases[] = {
        {"a span inside a range splits it", {{2, 2, 0, 1000}}, 100, 200, {}, {{0, 100, 2, 2}, {200, 1000, 2, 2}}},
        {"a range inside the span goes", {{2, 2, 100, 200}, {1, 1, 300, 400}}, 0, 250, {}, {{300, 400, 1, 1}}},
        {"overlapping ends are shortened",
         {{2, 2, 0, 150}, {3, 3, 180, 400}},
         100,
         200,
         {},
         {{0, 100, 2, 2}, {200, 400, 3, 3}}},
        {"an empty span touches nothing", {{2, 2, 0, 1000}}, 500, 500, {}, {{0, 1000, 2, 2}}},
        {"touching ranges of the same shifts merge",
         {{3, 3, 0, 1024}},
         0,
         0,
         {{3, 3, 1024, 2048}, {3, 3, 2048, 3072}},
         {{0, 3072, 3, 3}}},
        {"other shifts or a gap stay apart",
         {{3, 3, 0, 1024}},
         0,
         0,
         {{3, 2, 1024, 2048}, {3, 3, 2100, 3000}},
         {{0, 1024, 3, 3}, {1024, 2048, 3, 2}, {2100, 3000, 3, 3}}},
    };

    for (const auto& c : cases)
    {
        GainRangeList list;

        for (const auto& r : c.start)
            list.add(r);

        // The removal runs before the additions; cases about merging pass the empty span 0 to 0,
        // so it leaves their start ranges whole.
        list.remove(c.removeStart, c.removeEnd);

        for (const auto& r : c.added)
            list.add(r);

        EXPECT_EQ(rangesOf(list), c.expected) << c.name;
    }

    // beyond the sixteen inline entries the list keeps everything
    GainRangeList many;

    // The left shift alternates between 1 and 2 because neighbours touch here: with equal shifts
    // they would merge into a single range and the count would not reach 40.
    for (int i = 0; i < 40; ++i)
        many.add({static_cast<uint8_t>(1 + i % 2), 0, i * 10, i * 10 + 10});

    EXPECT_EQ(many.size(), 40);
    EXPECT_EQ(many[39].start, 390);
}

TEST(RlacSampleBuffer, DecodedChunkGainsBecomeRanges)
{
    struct Case
    {
        int64_t startInFile;
        int size;
        // One shift per 1024-sample chunk and channel. Both vectors need the same length, as the
        // fill loop is bounded by the left one.
        std::vector<uint8_t> left, right;
        bool mirror;
        std::vector<std::vector<int>> expected;
    };

    // With an offset of 1000, entry 3 starts at 3 * 1024 - 1000 = 2072 and entry 4 at 3096. Entry
    // 4 would run to 4120 and is cut at the buffer size, 4096. Entries 3 and 4 stay apart because
    // their right shifts differ.
    const Case cases[] = {
        {0, 4096, {0, 3, 3, 0}, {0, 3, 3, 0}, false, {{1024, 3072, 3, 3}}},
        // an offset of 1000 into the block: the first chunk ends after 24 samples
        {1000, 4096, {2, 0, 0, 5, 5}, {2, 0, 0, 5, 0}, false, {{0, 24, 2, 2}, {2072, 3096, 5, 5}, {3096, 4096, 5, 0}}},
        // the mirror ignores the right channel's map
        {0, 2048, {4, 4}, {7, 7}, true, {{0, 2048, 4, 0}}},
    };

    for (const auto& c : cases)
    {
        RlacSampleBuffer b(false, 2, c.size);
        b.setMonoMirror(c.mirror);
        b.prepareGainMaps(c.startInFile);

        for (size_t i = 0; i < c.left.size(); ++i)
        {
            b.getGainMap(0).getData()[i] = c.left[i];
            b.getGainMap(1).getData()[i] = c.right[i];
        }

        b.rebuildGainRanges(c.size);
        EXPECT_TRUE(b.hasRebuiltGains());
        EXPECT_EQ(rangesOf(b.getGainRanges()), c.expected) << "start " << c.startInFile;
    }

    // a map of more than sixteen chunks is allocated and zeroed
    RlacSampleBuffer big(false, 1, 50000);
    big.prepareGainMaps(4095);
    EXPECT_EQ(big.getGainMap(0).getOffset(), 4095);
    // 4095 + 50000 = 54095, which shifted right by 10 gives 52, so the map has 56 entries.
    EXPECT_EQ(big.getGainMap(0).getNumEntries(), ((4095 + 50000) >> 10) + 4);
    EXPECT_EQ(big.getGainMap(0).getGain(50), 0);
}

TEST(RlacSampleBuffer, SixteenBitValuesBecomeFloatsWithTheirGains)
{
    RlacSampleBuffer b(false, 2, 8);
    b.setMonoMirror(false);

    for (int i = 0; i < 8; ++i)
    {
        channel(b, 0)[i] = 16384;
        channel(b, 1)[i] = static_cast<int16_t>(-1000 * i);
    }

    b.prepareGainMaps(0);
    b.getGainMap(0).getData()[0] = 1;
    b.getGainMap(1).getData()[0] = 3;
    // Only the first 4 samples are covered, though the chunk is 1024 long. Sample 4 and later
    // therefore keep their full value below.
    b.rebuildGainRanges(4);
    ASSERT_EQ(b.getGainRanges().size(), 1);

    float left[8], right[8];
    float* dest[2] = {left, right};
    b.convertToFloat(dest, 2, 0, 8);

    // A shift of n scales by 1 / 2^n: shift 1 halves the left channel and shift 3 takes the right
    // one to an eighth.
    EXPECT_EQ(left[0], 16384.0f * (1.0f / 32767.0f) * 0.5f);
    EXPECT_EQ(left[4], 16384.0f * (1.0f / 32767.0f)) << "outside the range";
    EXPECT_EQ(right[2], -2000.0f * (1.0f / 32767.0f) * 0.125f);
    EXPECT_FLOAT_EQ(b.getMagnitude(0, 8), 16384.0f / 32767.0f);
    EXPECT_FLOAT_EQ(b.getMagnitude(0, 4), 16384.0f / 32767.0f / 2.0f) << "gains count in the magnitude";

    // a mirrored buffer reads and converts channel 0 for channel 1
    b.setMonoMirror(true);
    EXPECT_EQ(b.getReadPointer(1, 0), b.getReadPointer(0, 0));
    // The start of 2 applies to the source only: samples 2, 3 and 4 land in dest[0] to dest[2]. So
    // right[2] is sample 4, outside the range and unscaled.
    b.convertToFloat(dest, 2, 2, 3);
    EXPECT_EQ(right[0], left[0]);
    EXPECT_EQ(right[2], 16384.0f * (1.0f / 32767.0f));

    // reversing bakes the gains into the values first
    b.setMonoMirror(false);
    // Sample 0, 16384 with shift 1, ends up at index 7 as 8192. Sample 7 had no gain and arrives
    // at index 0 unchanged. The ranges must go afterwards, or the shifts would be applied twice.
    b.reverse(0, 8);
    EXPECT_FALSE(b.hasGainRanges());
    EXPECT_EQ(channel(b, 0)[7], 8192);
    EXPECT_EQ(channel(b, 0)[0], 16384);
    EXPECT_EQ(channel(b, 1)[5], -2000 / 8);
}

TEST(RlacSampleBuffer, CopiesCarryGainRangesAndAddsIgnoreThem)
{
    RlacSampleBuffer source(false, 1, 3000);
    RlacSampleBuffer dest(false, 2, 3000);
    dest.setMonoMirror(false);

    for (int i = 0; i < 3000; ++i)
        channel(source, 0)[i] = 100;

    source.prepareGainMaps(0);
    source.getGainMap(0).getData()[1] = 2;
    source.rebuildGainRanges(3000);

    dest.prepareGainMaps(0);
    dest.getGainMap(0).getData()[0] = 5;
    dest.getGainMap(1).getData()[0] = 5;
    dest.rebuildGainRanges(3000);

    // [1000, 1100) of the source, whose [1024, 1100) has shift 2, to 500:
    // the mono source fills both channels at the same shift
    dest.copyFrom(source, 500, 1000, 100);
    EXPECT_EQ(rangesOf(dest.getGainRanges()),
              (std::vector<std::vector<int>>{{0, 500, 5, 5}, {524, 600, 2, 2}, {600, 1024, 5, 5}}));
    EXPECT_EQ(channel(dest, 1)[550], 100);

    // additions wrap at 16 bits and never scale them
    dest.addFromWithGain(source, 0, 0, 10, 0.5f);
    dest.addFrom(source, 0, 0, 10);
    EXPECT_EQ(channel(dest, 0)[3], 200);

    channel(dest, 0)[20] = 32767;
    // 32767 + 100 = 32867, which wraps to 32867 - 65536 = -32669.
    dest.addFrom(source, 20, 0, 1);
    EXPECT_EQ(channel(dest, 0)[20], -32669);

    // between kinds nothing happens
    RlacSampleBuffer floats(true, 2, 3000);
    floats.copyFrom(source, 0, 0, 100);
    floats.addFrom(source, 0, 0, 100);
    EXPECT_EQ(floats.getMagnitude(0, 3000), 0.0f);
}

TEST(RlacSampleBuffer, ViewsClearsRampsAndSizes)
{
    RlacSampleBuffer b(false, 2, 5000);
    ASSERT_EQ(b.getNumSamples(), 5000);
    EXPECT_FALSE(b.isMonoMirrored());

    // a view refers to the samples from its offset on, with ranges of its own
    RlacSampleBuffer view(b, 1000);
    EXPECT_EQ(view.getNumSamples(), 4000);
    channel(view, 1)[5] = 77;
    EXPECT_EQ(channel(b, 1)[1005], 77);

    // Entry 1 covers [1024, 2048) of the file, which is [24, 1048) in the view. Adding the ranges
    // to b with offset 1000 moves them back to [1024, 2048).
    view.prepareGainMaps(1000);
    view.getGainMap(0).getData()[1] = 4;
    view.getGainMap(1).getData()[1] = 4;
    view.rebuildGainRanges(4000);
    b.addGainRangesFrom(view, 1000);
    EXPECT_EQ(rangesOf(b.getGainRanges()), (std::vector<std::vector<int>>{{1024, 2048, 4, 4}}));

    // clearing a span silences it and takes it out of the ranges
    b.clear(1000, 500);
    EXPECT_EQ(channel(b, 1)[1005], 0);
    EXPECT_EQ(rangesOf(b.getGainRanges()), (std::vector<std::vector<int>>{{1500, 2048, 4, 4}}));

    // 16-bit ramps step over count - 1 and keep the integer part
    for (int i = 0; i < 5; ++i)
        channel(b, 0)[i] = 1000;

    b.applyGainRamp(0, 0, 5, 0.0f, 1.0f);
    EXPECT_EQ((std::vector<int16_t>(channel(b, 0), channel(b, 0) + 5)), (std::vector<int16_t>{0, 250, 500, 750, 1000}));
    b.applyGammaRamp(0, 0, 5, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(channel(b, 0)[4], 1000);
    // A ramp of one sample has count - 1 = 0 steps, so it must take the start gain without
    // dividing: 1000 * 2.5 = 2500.
    b.applyGainRamp(0, 4, 1, 2.5f, 2.5f);
    EXPECT_EQ(channel(b, 0)[4], 2500);

    // float buffers are marked clear only by a whole clear
    RlacSampleBuffer f(true, 1, 100);
    static_cast<float*>(f.getWritePointer(0))[10] = 0.5f;
    // Sample 10 still holds 0.5 after this, so the buffer must not claim to be clear.
    f.clear(0, 5);
    EXPECT_FALSE(f.getFloatBuffer().hasBeenCleared());
    f.clear(0, 100);
    EXPECT_TRUE(f.getFloatBuffer().hasBeenCleared());
    EXPECT_EQ(f.getReadPointer(1), f.getReadPointer(0)) << "one float channel serves both";

    // growing reallocates only when smaller
    f.growAndClear(80, 1.5);
    EXPECT_EQ(f.getNumSamples(), 120);
    f.growAndClear(100);
    EXPECT_EQ(f.getNumSamples(), 120);

    RlacSampleBuffer moved;
    moved = std::move(b);
    EXPECT_EQ(moved.getNumSamples(), 5000);
    EXPECT_FALSE(moved.isFloatingPoint());
    EXPECT_EQ(b.getNumSamples(), 0);
    // Channel 2 of two and sample 5000 of 5000 are one past the end, and both give null instead of
    // a pointer.
    EXPECT_EQ(moved.getWritePointer(2), nullptr);
    EXPECT_EQ(moved.getWritePointer(0, 5000), nullptr);
}

} // namespace
} // namespace runa

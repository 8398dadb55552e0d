/*
 * Checks the packers for runs of 16-bit samples: which bit width a run needs, which packer a Table
 * hands out for that width, and which bytes the packer writes. Round trips with guard bytes behind
 * the output show that nothing is lost, while fixed byte patterns and a separately built bit
 * stream pin the layout itself. The random runs use fixed seeds, so a failing run comes back the
 * same.
 */
#include "modules/sampler/RlacBitCompressors.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace runa
{
namespace
{

using namespace rlac::BitCompressors;

TEST(RlacBitCompressors, RequiredWidthIsTheSmallestThatHoldsTheRun)
{
    struct Case
    {
        std::vector<int16_t> values;
        int width;
    };

    // Signed widths are symmetric: w bits hold -(2^(w-1) - 1) to 2^(w-1) - 1, so 7 and -7 fit 4
    // bits while -8 needs 5, unlike plain two's complement. Width 1 holds just 0 and 1, so a -1
    // needs 2. Width 16 is the ceiling and takes -32768 as well.
    const Case cases[] = {
        {{}, 0},      {{0, 0, 0}, 0}, {{0, 1, 1}, 1}, {{0, -1}, 2},  {{1, -1}, 2},
        {{3, -2}, 3}, {{7, -7}, 4},   {{8}, 5},       {{-8}, 5},     {{127}, 8},
        {{-128}, 9},  {{16383}, 15},  {{16384}, 16},  {{32767}, 16}, {{0, -32768}, 16},
    };

    for (const auto& c : cases)
        EXPECT_EQ(getRequiredBitWidth(c.values.data(), static_cast<int>(c.values.size())), c.width)
            << "first value " << (c.values.empty() ? 0 : c.values[0]);
}

TEST(RlacBitCompressors, TableMapsEveryWidthToThePackerThatHoldsIt)
{
    Table table;
    // Indexed by required width. 0, 1 and 2 have a packer of their own; from 3 on, odd widths go
    // to the next even one, so 9 gives the 10-bit packer.
    const int expected[] = {0, 1, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};

    for (int w = 0; w < 17; ++w)
    {
        ASSERT_NE(table.getPacker(w), nullptr);
        EXPECT_EQ(table.getPacker(w)->getBitWidth(), expected[w]) << w;
    }

    EXPECT_EQ(table.getPacker(17), nullptr);
    EXPECT_EQ(table.getPacker(-1), nullptr);

    // The 8 needs 5 bits, and width 5 has no packer of its own, so the 6-bit one is chosen.
    const int16_t run[] = {0, 8, -3};
    EXPECT_EQ(table.getPackerFor(run, 3)->getBitWidth(), 6);
}

// Every count from 0 to a few groups and some long runs, at the edges of
// each packer's range; bytes past the packed size must stay untouched.
TEST(RlacBitCompressors, PackThenUnpackReturnsTheRunForEveryCount)
{
    Table table;
    std::mt19937 rng(7);
    std::vector<int> counts;

    for (int n = 0; n <= 40; ++n)
        counts.push_back(n);

    // 257 and 767 are the two parts of a decimated 1024-sample cycle: 1024 / 4 + 1 skeleton values
    // and the 767 errors between them.
    counts.insert(counts.end(), {257, 767, 1023, 1024, 4096});

    for (int width : {0, 1, 2, 4, 6, 8, 10, 12, 14, 16})
    {
        const auto& packer = *table.getPacker(width);
        // The general formula gives -511 to 511 for width 10. Width 1 has no negative values and
        // width 16 also takes -32768, so neither follows it.
        const int lo = width == 0 ? 0 : width == 1 ? 0 : width == 16 ? -32768 : -((1 << (width - 1)) - 1);
        const int hi = width == 0 ? 0 : width == 1 ? 1 : width == 16 ? 32767 : (1 << (width - 1)) - 1;
        std::uniform_int_distribution<int> dist(lo, hi);

        for (int n : counts)
        {
            std::vector<int16_t> values(static_cast<size_t>(n));

            for (auto& v : values)
                v = static_cast<int16_t>(dist(rng));

            // Puts both ends of the range into the run whatever the generator drew, at its first
            // and last position.
            if (n > 1)
            {
                values[0] = static_cast<int16_t>(lo);
                values[static_cast<size_t>(n - 1)] = static_cast<int16_t>(hi);
            }

            const int size = packer.getPackedSize(n);
            std::vector<uint8_t> bytes(static_cast<size_t>(size) + 8, 0);
            std::fill(bytes.begin() + size, bytes.end(), uint8_t(0xAA));
            ASSERT_TRUE(packer.pack(bytes.data(), values.data(), n));

            for (size_t i = static_cast<size_t>(size); i < bytes.size(); ++i)
                ASSERT_EQ(bytes[i], 0xAA) << "width " << width << " n " << n;

            std::vector<int16_t> back(static_cast<size_t>(n), 0);
            ASSERT_TRUE(packer.unpack(back.data(), bytes.data(), n));
            ASSERT_EQ(back, values) << "width " << width << " n " << n;
        }
    }
}

TEST(RlacBitCompressors, ByteLayoutsAreFixed)
{
    // A round trip would still pass if pack and unpack changed together, but data already stored
    // would no longer decode. These rows hold the stored form fixed.
    struct Case
    {
        int width;
        std::vector<int16_t> values;
        // Width 4 keeps sign and magnitude with the first value in the low nibble: 3, -5 gives
        // 0xD3, where D is the sign bit 8 plus 5. Width 8 is two's complement, so -127 is 0x81.
        std::vector<uint8_t> bytes;
    };

    // 10-bit: biased 511 + v, most significant bit first: u0 << 6 | u1 >> 4, ...
    const Case cases[] = {
        {1, {1, 0, 0, 1, 0, 0, 0, 0, 1}, {0x09, 0x01}},
        {2, {1, -1, 0, 1}, {0x4D}},
        {4, {3, -5, 7}, {0xD3, 0x07}},
        {8, {-1, 127, -127}, {0xFF, 0x7F, 0x81}},
        {16, {-2, 0x1234}, {0xFE, 0xFF, 0x34, 0x12}},
        {10, {-511, -511, -511, -511, -511, -511, -511, 1, 5}, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x05, 0x00, 0x00}},
        {6, {0, 0, 0, 0, 0, 0, 0, 0, 3, -3}, {0xF7, 0x7D, 0x7D, 0xDF, 0xDF, 0xF7, 0x03, 0x00, 0xFD, 0xFF, 0x00}},
    };

    Table table;

    for (const auto& c : cases)
    {
        const auto& packer = *table.getPacker(c.width);
        const int n = static_cast<int>(c.values.size());
        ASSERT_EQ(packer.getPackedSize(n), static_cast<int>(c.bytes.size())) << c.width;
        std::vector<uint8_t> bytes(c.bytes.size(), 0);
        packer.pack(bytes.data(), c.values.data(), n);
        EXPECT_EQ(bytes, c.bytes) << "width " << c.width;
    }
}

// The biased packers against the layout itself: groups of biased values
// concatenated most significant bit first into little-endian words, the rest
// as raw words, then zero bytes up to the packed size.
TEST(RlacBitCompressors, BiasedGroupsAreConcatenatedMostSignificantBitFirst)
{
    struct Width
    {
        // A group is the smallest count of values that ends on a 16-bit word boundary: 8 values of
        // 10 bits fill five words, 4 values of 12 bits fill three.
        int width, group;
    };

    Table table;
    std::mt19937 rng(21);

    for (const auto w : {Width{6, 8}, Width{10, 8}, Width{12, 4}, Width{14, 8}})
    {
        const int bias = (1 << (w.width - 1)) - 1;
        std::uniform_int_distribution<int> dist(-bias, bias);

        // For a group of 8 this gives 8, 19 and 63 values: no raw tail, a tail of 3, and the
        // longest tail of 7.
        for (int n : {w.group, 2 * w.group + 3, 7 * w.group + w.group - 1})
        {
            std::vector<int16_t> values(static_cast<size_t>(n));

            for (auto& v : values)
                v = static_cast<int16_t>(dist(rng));

            std::vector<uint8_t> expected(static_cast<size_t>(table.getPacker(w.width)->getPackedSize(n)), 0);
            const int groups = n / w.group;
            std::vector<uint16_t> words;
            // Used up bits are not masked away; they move up and the cast to 16 bits drops them.
            // At most 15 + 14 bits are pending at once.
            uint64_t bits = 0;
            int numBits = 0;

            for (int i = 0; i < groups * w.group; ++i)
            {
                bits = (bits << w.width) | static_cast<uint64_t>(values[static_cast<size_t>(i)] + bias);
                numBits += w.width;

                while (numBits >= 16)
                {
                    numBits -= 16;
                    words.push_back(static_cast<uint16_t>(bits >> numBits));
                }
            }

            for (int i = groups * w.group; i < n; ++i)
                words.push_back(static_cast<uint16_t>(values[static_cast<size_t>(i)]));

            // The packed size may exceed the words by padding, which stays zero in expected. The
            // assertion also keeps the loop below inside the vector.
            ASSERT_LE(2 * words.size(), expected.size());

            for (size_t i = 0; i < words.size(); ++i)
            {
                expected[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
                expected[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
            }

            std::vector<uint8_t> packed(expected.size(), 0);
            table.getPacker(w.width)->pack(packed.data(), values.data(), n);
            EXPECT_EQ(packed, expected) << "width " << w.width << " n " << n;
        }
    }

    // the worked 10-bit group: word 0 = u0 << 6 | u1 >> 4, word 4 = u6 << 10 | u7
    const int16_t group[8] = {-511, 0, 17, -300, 511, 2, -2, 100};
    uint16_t u[8];

    for (int i = 0; i < 8; ++i)
        u[i] = static_cast<uint16_t>(group[i] + 511);

    uint8_t bytes[10] = {};
    table.getPacker(10)->pack(bytes, group, 8);
    const auto word = [&bytes](int i) { return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    EXPECT_EQ(word(0), static_cast<uint16_t>(u[0] << 6 | u[1] >> 4));
    // The cast drops the upper bits of u[1], which word 0 already holds; its low 4 bits, all 10 of
    // u[2] and the top 2 of u[3] make up the 16.
    EXPECT_EQ(word(1), static_cast<uint16_t>(u[1] << 12 | u[2] << 2 | u[3] >> 8));
    EXPECT_EQ(word(2), static_cast<uint16_t>(u[3] << 8 | u[4] >> 2));
    EXPECT_EQ(word(3), static_cast<uint16_t>(u[4] << 14 | u[5] << 4 | u[6] >> 6));
    EXPECT_EQ(word(4), static_cast<uint16_t>(u[6] << 10 | u[7]));
}

TEST(RlacBitCompressors, PackedSizesIncludeTheRawTail)
{
    Table table;
    // One group of eight takes 6 bytes, the two left over take 4 as raw words, and one spare byte
    // follows: 11. Five 12-bit values are 6 + 2 = 8 with no spare byte.
    EXPECT_EQ(table.getPacker(6)->getPackedSize(10), 11);
    EXPECT_EQ(table.getPacker(10)->getPackedSize(9), 13);
    EXPECT_EQ(table.getPacker(12)->getPackedSize(5), 8);
    EXPECT_EQ(table.getPacker(14)->getPackedSize(8), 14);
    EXPECT_EQ(table.getPacker(0)->getPackedSize(4096), 0);
}

} // namespace
} // namespace runa

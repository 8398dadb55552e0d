/*
 * Tests the block encoder and decoder against each other and against blocks written by hand.
 * Encoded audio is a row of 4096-sample blocks, each channel stored as four gain bytes, a check
 * word and a series of cycles that together fill the block. A cycle is plain, a difference to an
 * earlier plain cycle, or decimated, which means every fourth sample plus errors for the ones
 * between. Round trips cover the normal path through encode and decode, while makeBlock and
 * writeCycle build exact or broken input for the decoder alone. Most comparisons are exact, so the
 * expected floats have to be computed with the same arithmetic as the decoder's.
 */
#include "modules/sampler/RlacBlockEncoder.h"
#include "modules/sampler/RlacBlockDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace runa
{
namespace
{

using rlac::BlockDecoder;
using rlac::BlockEncoder;

constexpr int blockSize = 4096;

struct Encoded
{
    juce::MemoryBlock data;
    // The encoder writes through a raw pointer into this vector. Entries it does not reach keep
    // -1, which shows how many offsets were stored.
    std::vector<int32_t> offsets = std::vector<int32_t>(64, -1);
    int blocks = 0;
};

// Takes one or two channels of equal length; the length is read from the first. Both channels of a
// stereo block share one offset entry and count as one block.
Encoded encode(const std::vector<std::vector<float>>& channels, BlockEncoder::Options options = {})
{
    Encoded e;
    BlockEncoder encoder(e.offsets.data(), static_cast<int>(e.offsets.size()));
    encoder.setOptions(options);
    juce::MemoryOutputStream out(e.data, false);
    const float* ptrs[2] = {channels[0].data(), channels.size() > 1 ? channels[1].data() : nullptr};
    EXPECT_TRUE(
        encoder.encodeBuffer(ptrs, static_cast<int>(channels.size()), static_cast<int>(channels[0].size()), out));
    // The stream may hold more memory than it has used; flushing trims the memory block to the
    // bytes written, which the size check below relies on.
    out.flush();
    e.blocks = encoder.getNumBlocksWritten();
    EXPECT_EQ(encoder.getBytesWritten(), static_cast<int64_t>(e.data.getSize()));
    return e;
}

/** Decodes numSamples from start on, with the stream at the start's block. */
std::vector<std::vector<float>> decode(const Encoded& e, int numChannels, int start, int numSamples, bool* ok = nullptr)
{
    // 99 lies outside the range of decoded audio, so a sample the decoder did not write stands
    // out.
    std::vector<std::vector<float>> result(static_cast<size_t>(numChannels),
                                           std::vector<float>(static_cast<size_t>(numSamples), 99.0f));
    // Decoding can begin only at a block's start. For start 5000 this is block 1: the stream goes
    // to its offset, the decoder to sample 4096, and decode then skips 904 samples by itself.
    // Stream and decoder position must name the same block.
    const int block = start / blockSize;
    juce::MemoryInputStream in(e.data, false);
    in.setPosition(e.offsets[static_cast<size_t>(block)]);
    BlockDecoder decoder;
    decoder.setPosition(static_cast<int64_t>(block) * blockSize);
    float* channels[2] = {result[0].data(), numChannels > 1 ? result[1].data() : nullptr};
    rlac::RlacSampleBuffer target(channels, numChannels, numSamples);
    const bool result_ok = decoder.decode(target, numChannels == 2, in, start, numSamples);

    // Callers that pass no flag learn of a failed decode only through wrong samples.
    if (ok != nullptr)
        *ok = result_ok;

    return result;
}

// Gives the floats expected after a 16-bit round trip without gain. Input beyond full scale is
// clamped, so 1.5 becomes 32767 and then 1.0, and -32768 is not produced. The last step multiplies
// by the reciprocal instead of dividing, as the two can differ in the last bit and the tests
// compare exactly.
std::vector<float> quantised(const std::vector<float>& x)
{
    std::vector<float> result(x.size());

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto v = juce::roundToInt(juce::jlimit(-32767.0, 32767.0, 32767.0 * static_cast<double>(x[i])));
        result[i] = static_cast<float>(v) * (1.0f / 32767.0f);
    }

    return result;
}

// Calls f once for each index in rising order, so a generator captured by f yields the same signal
// on each run.
std::vector<float> makeSignal(const std::function<float(int)>& f, int n)
{
    std::vector<float> x(static_cast<size_t>(n));

    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = f(i);

    return x;
}

TEST(RlacBlockCodec, RoundTripIsLosslessAtSixteenBits)
{
    // The noise cases share this generator, so adding or reordering cases changes the noise that
    // later ones get.
    juce::Random rng(3);
    const auto noise = [&rng](int) { return rng.nextFloat() * 2.0f - 1.0f; };
    const auto sine = [](int i) { return 0.8f * std::sin(static_cast<float>(i) * 0.01f); };
    const auto quietSine = [](int i) { return 0.3f * std::sin(static_cast<float>(i) * 0.2f); };
    const auto tiny = [](int i) { return static_cast<float>(i % 15 - 7) / 32767.0f; };
    const auto silence = [](int) { return 0.0f; };
    const auto clipped = [](int i) { return i % 2 == 0 ? 1.5f : -1.5f; };

    struct Case
    {
        const char* name;
        // An empty right function makes the case mono.
        std::function<float(int)> left, right;
        int length;
    };

    const Case cases[] = {
        {"silence", silence, nullptr, 2 * blockSize},
        {"full-scale noise", noise, nullptr, 3 * blockSize},
        {"sine", sine, nullptr, 2 * blockSize},
        {"quiet fast sine", quietSine, nullptr, blockSize},
        {"within +-7", tiny, nullptr, blockSize},
        {"clipped beyond full scale", clipped, nullptr, blockSize},
        {"single sample", sine, nullptr, 1},
        {"odd length", sine, nullptr, 10000},
        {"one past a block", noise, nullptr, blockSize + 1},
        {"stereo sine and noise", sine, noise, 2 * blockSize + 333},
        {"stereo silence and sine", silence, sine, blockSize},
    };

    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> input{makeSignal(c.left, c.length)};

        if (c.right)
            input.push_back(makeSignal(c.right, c.length));

        const auto e = encode(input);
        const int numChannels = static_cast<int>(input.size());
        // Rounds up: 10000 samples need 3 blocks, 4097 need 2 and a single sample still needs 1.
        ASSERT_EQ(e.blocks, (c.length + blockSize - 1) / blockSize) << c.name;

        // Decodes the padding too, so the single-sample case also checks 4095 zeros behind it.
        const int padded = e.blocks * blockSize;
        bool ok = false;
        const auto output = decode(e, numChannels, 0, padded, &ok);
        EXPECT_TRUE(ok) << c.name;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto expected = quantised(input[static_cast<size_t>(ch)]);
            const auto& got = output[static_cast<size_t>(ch)];

            for (int i = 0; i < padded; ++i)
            {
                const float want = i < c.length ? expected[static_cast<size_t>(i)] : 0.0f;
                ASSERT_EQ(got[static_cast<size_t>(i)], want) << c.name << " channel " << ch << " sample " << i;
            }
        }
    }
}

// The fixed part is 4 gain bytes and a 4-byte check word; each cycle adds a header byte and a
// 16-bit count. Silence therefore takes 8 + 4 * 3 = 20 bytes, the 4-bit signal 8 + 4 * 515 = 2068,
// as 1024 values of 4 bits fill 512 bytes, and the raw block 8203.
TEST(RlacBlockCodec, BlockSizesFollowTheSignal)
{
    juce::Random rng(5);
    const auto sizeOf = [](std::function<float(int)> f)
    { return static_cast<int>(encode({makeSignal(std::move(f), blockSize)}).data.getSize()); };

    // gain bytes and check word, then four empty plain cycles
    EXPECT_EQ(sizeOf([](int) { return 0.0f; }), 8 + 4 * 3);
    // four plain 4-bit cycles
    EXPECT_EQ(sizeOf([](int i) { return static_cast<float>(i % 15 - 7) / 32767.0f; }), 8 + 4 * (3 + 512));
    // noise does not pack: one raw cycle
    EXPECT_EQ(sizeOf([&rng](int) { return rng.nextFloat() * 2.0f - 1.0f; }), 8 + 3 + 8192);
    // a smooth signal packs through its skeleton well below the raw size
    EXPECT_LT(sizeOf([](int i) { return 0.9f * std::sin(static_cast<float>(i) * 0.003f); }), 4096);
}

TEST(RlacBlockCodec, OffsetsPointAtEachBlockAndTheLastBlockIsPadded)
{
    const auto x = makeSignal([](int i) { return 0.5f * std::sin(static_cast<float>(i) * 0.05f); }, 10000);
    const auto e = encode({x, x});
    ASSERT_EQ(e.blocks, 3);
    EXPECT_EQ(e.offsets[0], 0);
    // With 10000 samples, 1808 are left for the third block, which is padded to 4096 with 2288
    // zeros. The entry after the last block must stay at -1.
    EXPECT_LT(e.offsets[1], e.offsets[2]);
    EXPECT_EQ(e.offsets[3], -1);

    // the last block: gains, check word, plain cycles of 1024, 1024 and 784,
    // then a zero cycle of 2288 samples
    juce::MemoryInputStream in(e.data, false);
    in.setPosition(e.offsets[2] + 8);
    int total = 0;
    int lastCount = 0;
    int lastHeader = 0;

    // Walks the cycles of the first channel. Reading the 16-bit field directly as the sample count
    // holds for plain cycles; a decimated one packs two numbers into it.
    while (total < blockSize)
    {
        lastHeader = static_cast<uint8_t>(in.readByte());
        lastCount = static_cast<uint16_t>(in.readShort());
        total += lastCount;
        rlac::BitCompressors::Table table;
        // The low five header bits are the width, and the packed size for that width and count
        // leads to the next header.
        in.skipNextBytes(table.getPacker(lastHeader & 0x1F)->getPackedSize(lastCount));
    }

    EXPECT_EQ(total, blockSize);
    // 0x20 is the plain flag with width 0: the padding costs three bytes and has no payload.
    EXPECT_EQ(lastHeader, 0x20);
    EXPECT_EQ(lastCount, 3 * blockSize - 10000);
}

TEST(RlacBlockCodec, DecodingFromTheMiddleSkipsIntoItsBlock)
{
    const auto x = makeSignal([](int i) { return 0.7f * std::sin(static_cast<float>(i) * 0.02f); }, 3 * blockSize);
    const auto e = encode({x});
    const auto expected = quantised(x);
    // Samples 5000 to 7999 all lie in block 1, so the decoder must drop the block's first 904
    // samples and stop before its end.
    const auto got = decode(e, 1, 5000, 3000);

    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(got[0][static_cast<size_t>(i)], expected[static_cast<size_t>(5000 + i)]) << i;
}

TEST(RlacBlockCodec, NormalisedChunksKeepQuietDetail)
{
    // The peak is only about 33 steps of 16 bits, so without a gain the rounding error could reach
    // half a step. A shift of g divides that by 2^g; a shift of 3 already brings it to 0.0625 of a
    // step, below the limit checked at the end.
    const auto x = makeSignal([](int i) { return 0.001f * std::sin(static_cast<float>(i) * 0.01f); }, blockSize);
    BlockEncoder::Options options;
    options.normalisationMode = 2;
    const auto e = encode({x}, options);
    const auto got = decode(e, 1, 0, blockSize);

    float worst = 0.0f;

    for (int i = 0; i < blockSize; ++i)
        worst = std::max(worst, std::abs(got[0][static_cast<size_t>(i)] - x[static_cast<size_t>(i)]));

    // far finer than one step of plain 16 bits
    EXPECT_LT(worst, 0.1f / 32767.0f);
}

/** A hand-made version 3 channel block: gain bytes, check word, cycles. */
juce::MemoryBlock makeBlock(std::initializer_list<uint8_t> gains,
                            const std::function<void(juce::MemoryOutputStream&)>& cycles)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream out(data, false);

    // One gain shift for each chunk of 1024 samples, so a full block needs four. They stand before
    // the check word, and nothing here enforces their number.
    for (auto g : gains)
        out.writeByte(static_cast<char>(g));

    out.writeInt(static_cast<int>(BlockEncoder::makeCheckWord()));
    cycles(out);
    // Trims the block to the bytes written, so that the decoder meets the end of the stream
    // exactly where the test wants it.
    out.flush();
    return data;
}

// Writes a header, its 16-bit field and a payload of equal bytes. In h, 0x20 marks a plain cycle,
// 0xC0 a decimated one and neither a difference; the low five bits are the width. For plain and
// difference cycles s is the sample count; for decimated ones its low five bits are the log2 of
// the count and bits 8 to 12 the error width. The payload size is not derived from h and s, so the
// caller must match them, or mismatch them on purpose.
void writeCycle(juce::MemoryOutputStream& out, int h, int s, int numPayloadBytes = 0, uint8_t fill = 0)
{
    out.writeByte(static_cast<char>(h));
    out.writeShort(static_cast<short>(s));

    for (int i = 0; i < numPayloadBytes; ++i)
        out.writeByte(static_cast<char>(fill));
}

struct BlockResult
{
    bool ok;
    std::vector<float> samples;
};

// Decodes one mono block from position 0. The samples come back even when decoding fails, so that
// tests can check what the decoder left in them.
BlockResult decodeBlock(const juce::MemoryBlock& data)
{
    BlockResult r{false, std::vector<float>(blockSize, 99.0f)};
    juce::MemoryInputStream in(data, false);
    BlockDecoder decoder;
    float* channels[1] = {r.samples.data()};
    rlac::RlacSampleBuffer target(channels, 1, blockSize);
    r.ok = decoder.decode(target, false, in, 0, blockSize);
    return r;
}

TEST(RlacBlockCodec, HandMadeBlocksDecode)
{
    // a plain 8-bit cycle of 100 values 5, an empty plain cycle, then a
    // difference cycle of width 0 repeating the first 50 of the 8-bit cycle
    const auto mixed = decodeBlock(makeBlock({0, 0, 0, 0},
                                             [](juce::MemoryOutputStream& out)
                                             {
                                                 writeCycle(out, 0x28, 100, 100, 5);
                                                 writeCycle(out, 0x20, 100);
                                                 // The reference is still the 8-bit cycle, although
                                                 // an empty plain cycle came between: a width of 0
                                                 // does not replace it. Samples 200 to 249 thus
                                                 // become 5 again.
                                                 writeCycle(out, 0x00, 50);
                                                 // The counts must add up to the block size: 100 +
                                                 // 100 + 50 leaves 3846.
                                                 writeCycle(out, 0x20, blockSize - 250);
                                             }));
    ASSERT_TRUE(mixed.ok);
    EXPECT_EQ(mixed.samples[99], 5.0f / 32767.0f);
    EXPECT_EQ(mixed.samples[100], 0.0f);
    EXPECT_EQ(mixed.samples[249], 5.0f / 32767.0f);
    EXPECT_EQ(mixed.samples[250], 0.0f);

    // gain shift 3 on chunk 1 divides its values by 8 more
    const auto gained = decodeBlock(makeBlock({0, 3, 0, 0}, [](juce::MemoryOutputStream& out)
                                              { writeCycle(out, 0x30, blockSize, 2 * blockSize, 0x10); }));
    ASSERT_TRUE(gained.ok);
    // Two payload bytes of 0x10 form the value 0x1010 = 4112. Samples 1024 and 2048 are the first
    // of chunks 1 and 2, so they also fix where the shift begins and ends.
    EXPECT_EQ(gained.samples[0], 4112.0f * (1.0f / 32767.0f));
    EXPECT_EQ(gained.samples[1024], 4112.0f / (32767.0f * 8.0f));
    EXPECT_EQ(gained.samples[2048], 4112.0f * (1.0f / 32767.0f));

    // a decimated cycle of 64 samples from 17 skeleton values, no errors: the
    // early groups round down, the late ones toward zero, the last in thirds
    const auto decimated =
        decodeBlock(makeBlock({0, 0, 0, 0},
                              [](juce::MemoryOutputStream& out)
                              {
                                  // 6 stands for 2^6 = 64 samples, which need 64 / 4 + 1 = 17
                                  // skeleton values; the error width in the upper byte is 0, so no
                                  // error payload follows.
                                  writeCycle(out, 0xC8, 6);
                                  const int8_t d[17] = {8, -5, 0, 0, 0, 0, 0, 0, 8, -5, 0, 0, 0, 0, 0, 9, -4};
                                  out.write(d, sizeof(d));
                                  writeCycle(out, 0x20, blockSize - 64);
                              }));
    ASSERT_TRUE(decimated.ok);
    // Between 8 and -5 the third in-between value is (8 - 15) / 4 = -1.75: -2 at sample 3, where
    // it is floored, but -1 at sample 35, where it is truncated. The last group has only two
    // values between 9 and -4, so sample 61 is (18 - 4) / 3 = 4 and the final skeleton value lands
    // on sample 63.
    const int expected[][2] = {{0, 8},  {1, 4},   {2, 1},   {3, -2}, {4, -5}, {32, 8}, {33, 4},
                               {34, 1}, {35, -1}, {36, -5}, {60, 9}, {61, 4}, {62, 0}, {63, -4}};

    for (const auto& e : expected)
        EXPECT_EQ(decimated.samples[static_cast<size_t>(e[0])], static_cast<float>(e[1]) * (1.0f / 32767.0f))
            << "sample " << e[0];
}

TEST(RlacBlockCodec, BrokenBlocksEndTheDecodeWithoutCrashing)
{
    struct Case
    {
        const char* name;
        std::function<void(juce::MemoryOutputStream&)> cycles;
    };

    // Each row breaks one rule of the format. 0x31 asks for width 17, a field of 3 means just 8
    // samples and 0x0D means 8192, more than a block, while 0x1F0A is a valid 1024 samples with an
    // error width of 31.
    const Case cases[] = {
        {"width beyond the table", [](juce::MemoryOutputStream& out) { writeCycle(out, 0x31, 10, 20); }},
        {"cycle of no samples", [](juce::MemoryOutputStream& out) { writeCycle(out, 0x20, 0); }},
        {"cycle longer than a block", [](juce::MemoryOutputStream& out) { writeCycle(out, 0x20, 5000); }},
        {"payload cut short", [](juce::MemoryOutputStream& out) { writeCycle(out, 0x30, blockSize, 100); }},
        {"stream ends inside the block", [](juce::MemoryOutputStream& out) { writeCycle(out, 0x20, 1000); }},
        {"decimated cycle too short", [](juce::MemoryOutputStream& out) { writeCycle(out, 0xC8, 0x0003, 40); }},
        {"decimated cycle too long", [](juce::MemoryOutputStream& out) { writeCycle(out, 0xC8, 0x000D, 40); }},
        {"decimated error width beyond the table",
         [](juce::MemoryOutputStream& out) { writeCycle(out, 0xC8, 0x1F0A, 257); }},
        {"cycles running past the block",
         [](juce::MemoryOutputStream& out)
         {
             // 4000 + 200 runs 104 samples past the block, although each cycle is valid on its
             // own.
             writeCycle(out, 0x28, 4000, 4000, 9);
             writeCycle(out, 0x28, 200, 200, 9);
         }},
        {"decimated cycle running past the block",
         [](juce::MemoryOutputStream& out)
         {
             // 3500 + 1024 = 4524 samples, again too many. The 257 payload bytes are the complete
             // 8-bit skeleton, so the length is the only thing wrong.
             writeCycle(out, 0x28, 3500, 3500, 9);
             writeCycle(out, 0xC8, 0x000A, 257, 9);
         }},
    };

    for (const auto& c : cases)
    {
        const auto r = decodeBlock(makeBlock({0, 0, 0, 0}, c.cycles));
        EXPECT_FALSE(r.ok) << c.name;

        // what the decoder did not deliver is silence, never left as it was
        EXPECT_EQ(std::count(r.samples.begin(), r.samples.end(), 99.0f), 0) << c.name;
    }

    // a gain shift beyond 15 would shift every value out of 16 bits
    const auto shifted = decodeBlock(makeBlock({0, 16, 0, 0}, [](juce::MemoryOutputStream& out)
                                               { writeCycle(out, 0x30, blockSize, 2 * blockSize, 0x10); }));
    EXPECT_FALSE(shifted.ok);
    // Chunk 0 has a valid shift of 0, yet it is silent too: one bad gain byte rejects the whole
    // block.
    EXPECT_EQ(std::count(shifted.samples.begin(), shifted.samples.end(), 0.0f), blockSize);

    // Three bytes do not even cover the four gain bytes.
    EXPECT_FALSE(decodeBlock(juce::MemoryBlock("\0\0\0", 3)).ok);
}

// Every cycle of a block is plain or decimated exactly as the size estimate
// says, whatever the estimate's sign: only an equal estimate stays plain.
TEST(RlacBlockCodec, CycleKindsFollowTheSizeEstimate)
{
    rlac::BitCompressors::Table table;
    juce::Random rng(9);

    const std::function<float(int)> signals[] = {
        [](int i) { return 0.9f * std::sin(static_cast<float>(i) * 0.003f); },
        [](int i) { return 0.5f * std::sin(static_cast<float>(i) * 0.4f); },
        [&rng](int) { return (rng.nextFloat() - 0.5f) * 0.02f; },
        [](int i) { return i % 64 < 32 ? 0.3f : -0.3f; },
        [](int i) { return static_cast<float>(i % 200) / 2000.0f; },
        // full-scale noise in the first cycle: its estimate is the plain size
        [&rng](int i) { return i < 1024 ? rng.nextFloat() * 2.0f - 1.0f : 0.2f * std::sin(static_cast<float>(i)); },
    };

    // Counted so that the test cannot pass with one of the two kinds missing from the signals.
    int decimated = 0, plain = 0;

    for (const auto& f : signals)
    {
        const auto x = makeSignal(f, blockSize);
        const auto e = encode({x});
        const auto q = quantised(x);
        std::vector<int16_t> values(blockSize);

        // Recovers the 16-bit values the encoder worked on; rounding undoes the float scaling
        // exactly.
        for (int i = 0; i < blockSize; ++i)
            values[static_cast<size_t>(i)] =
                static_cast<int16_t>(juce::roundToInt(q[static_cast<size_t>(i)] * 32767.0f));

        juce::MemoryInputStream in(e.data, false);
        in.setPosition(8);
        // The width is taken over the whole block, since blocks that need at most 4 bits stay
        // plain whatever the estimate says.
        const auto blockWidth = rlac::BitCompressors::getRequiredBitWidth(values.data(), blockSize);

        for (int pos = 0; pos < blockSize;)
        {
            const auto h = static_cast<uint8_t>(in.readByte());
            const auto sField = static_cast<uint16_t>(in.readShort());
            const auto* cycle = values.data() + pos;

            if (h == 0x30 && sField == blockSize)
                break; // a raw block: the packed cycles did not pay

            // A decimated cycle stores its length as a power of two, so 10 in the low five bits
            // gives 1024; a plain one stores the count itself.
            const int n = (h & 0xC0) != 0 ? 1 << (sField & 0x1F) : sField;
            ASSERT_EQ(n, 1024);

            const auto* own = table.getPackerFor(cycle, n);
            const auto* err = table.getPacker(BlockEncoder::getInterpolationErrorWidth(cycle, n));
            // For n = 1024 the two counts are 257 and 767, which together make 1024. If values and
            // errors both need 16 bits, the estimate is 514 + 1534 = 2048 bytes, equal to the
            // plain size, and the cycle stays plain.
            const int estimate = own->getPackedSize((n - 4) / 4 + 2) + err->getPackedSize((3 * n - 12) / 4 + 2);
            const bool expectDecimated = blockWidth > 4 && estimate != own->getPackedSize(n);
            EXPECT_EQ((h & 0xC0) != 0, expectDecimated) << "cycle at " << pos;

            if ((h & 0xC0) != 0)
            {
                ++decimated;
                // Skips the skeleton and the errors, each with its own width: the skeleton's is in
                // the header, the errors' in the upper byte of the field.
                in.skipNextBytes(table.getPacker(h & 0x1F)->getPackedSize(n / 4 + 1) +
                                 table.getPacker((sField >> 8) & 0x1F)->getPackedSize(n - n / 4 - 1));
            }
            else
            {
                ++plain;
                in.skipNextBytes(table.getPacker(h & 0x1F)->getPackedSize(n));
            }

            pos += n;
        }
    }

    EXPECT_GT(decimated, 0);
    EXPECT_GT(plain, 0);
}

TEST(RlacBlockCodec, HandMadeDecimatedAndDifferenceCycles)
{
    // 257 skeleton values of 8 bits for 1024 samples, no errors
    std::vector<int8_t> d(257);

    // Spreads the values over -127 to 127 with large jumps of both signs, so that rounding
    // directions matter. The subtraction wraps in unsigned arithmetic and the cast brings it back:
    // k = 0 gives -127, k = 1 gives -90.
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = static_cast<int8_t>((k * 37) % 255 - 127);

    const auto decimated = decodeBlock(makeBlock({0, 0, 0, 0},
                                                 [&d](juce::MemoryOutputStream& out)
                                                 {
                                                     writeCycle(out, 0xC8, 10);
                                                     out.write(d.data(), d.size());
                                                     writeCycle(out, 0x20, blockSize - 1024);
                                                 }));
    ASSERT_TRUE(decimated.ok);

    // Turns a decoded float back into its 16-bit value, so the interpolation can be checked in
    // integers.
    const auto at = [&decimated](int i)
    { return juce::roundToInt(decimated.samples[static_cast<size_t>(i)] * 32767.0f); };

    for (int k = 0; k < 256; ++k)
    {
        const int a = d[static_cast<size_t>(k)], b = d[static_cast<size_t>(k + 1)];
        ASSERT_EQ(at(4 * k), a) << k;

        // groups up to m - 10 floor, the seven after them truncate toward zero
        if (k <= 257 - 10)
        {
            // The right shift floors negative sums: -7 >> 2 is -2.
            ASSERT_EQ(at(4 * k + 1), (3 * a + b) >> 2) << k;
            ASSERT_EQ(at(4 * k + 2), (a + b) >> 1) << k;
            ASSERT_EQ(at(4 * k + 3), (a + 3 * b) >> 2) << k;
        }
        else if (k < 255)
        {
            // Integer division truncates instead: -7 / 4 is -1. This branch covers k = 248 to 254.
            ASSERT_EQ(at(4 * k + 1), (3 * a + b) / 4) << k;
            ASSERT_EQ(at(4 * k + 3), (a + 3 * b) / 4) << k;
        }
    }

    // The last group is one sample shorter, because the final skeleton value takes the last
    // position of the cycle. Its two in-between values are therefore weighted in thirds.
    EXPECT_EQ(at(1021), (2 * d[255] + d[256]) / 3);
    EXPECT_EQ(at(1022), (d[255] + 2 * d[256]) / 3);
    EXPECT_EQ(at(1023), d[256]);

    // a difference cycle adds its values to the last plain cycle
    const auto difference = decodeBlock(makeBlock({0, 0, 0, 0},
                                                  [](juce::MemoryOutputStream& out)
                                                  {
                                                      writeCycle(out, 0x28, 8, 8, 100);
                                                      // No plain flag, so this is a difference cycle of
                                                      // width 8. 0xFD is -3, and 100 - 3 gives the 97
                                                      // expected at sample 8.
                                                      writeCycle(out, 0x08, 8, 8, 0xFD);
                                                      writeCycle(out, 0x20, blockSize - 16);
                                                  }));
    ASSERT_TRUE(difference.ok);
    EXPECT_EQ(difference.samples[7], 100.0f * (1.0f / 32767.0f));
    EXPECT_EQ(difference.samples[8], 97.0f * (1.0f / 32767.0f));
}

TEST(RlacBlockCodec, GainBytesFollowTheirChannel)
{
    // one stereo block pair: channel 1's chunk 1 has shift 2
    juce::MemoryBlock data;
    {
        juce::MemoryOutputStream out(data, false);

        // The pair is stored one channel after the other, each with its own gain bytes and check
        // word, not interleaved.
        for (const auto gains : {std::array<uint8_t, 4>{0, 0, 0, 0}, std::array<uint8_t, 4>{0, 2, 0, 0}})
        {
            out.write(gains.data(), 4);
            out.writeInt(static_cast<int>(BlockEncoder::makeCheckWord()));
            writeCycle(out, 0x30, blockSize, 2 * blockSize, 0x10);
        }
    }

    BlockDecoder decoder;
    rlac::RlacSampleBuffer ints(false, 2, blockSize);
    {
        juce::MemoryInputStream in(data, false);
        ASSERT_TRUE(decoder.decode(ints, true, in, 0, -1));
    }

    // One range describes both channels, with a shift for each side; chunks without a shift in
    // either channel get no range.
    ASSERT_EQ(ints.getGainRanges().size(), 1);
    EXPECT_EQ(ints.getGainRanges()[0].start, 1024);
    EXPECT_EQ(ints.getGainRanges()[0].end, 2048);
    EXPECT_EQ(ints.getGainRanges()[0].leftShift, 0);
    EXPECT_EQ(ints.getGainRanges()[0].rightShift, 2);
    EXPECT_TRUE(ints.getGainMap(1).isActive());
    EXPECT_FALSE(ints.getGainMap(0).isActive());

    std::vector<float> left(blockSize), right(blockSize);
    float* channels[2] = {left.data(), right.data()};
    rlac::RlacSampleBuffer floats(channels, 2, blockSize);
    // The decoder is used again, so its position must go back to 0 together with the fresh stream.
    decoder.setPosition(0);
    juce::MemoryInputStream in(data, false);
    ASSERT_TRUE(decoder.decode(floats, true, in, 0, -1));
    EXPECT_EQ(left[1500], 4112.0f * (1.0f / 32767.0f));
    // A shift of 2 divides by 4. Sample 1500 lies in chunk 1, and sample 2048 below is the first
    // one without the shift.
    EXPECT_EQ(right[1500], 4112.0f / (32767.0f * 4.0f));
    EXPECT_EQ(right[2048], 4112.0f * (1.0f / 32767.0f));

    // a one-channel target of the pair gets channel 0
    std::vector<float> only(blockSize);
    float* one[1] = {only.data()};
    rlac::RlacSampleBuffer mono(one, 1, blockSize);
    decoder.setPosition(0);
    juce::MemoryInputStream again(data, false);
    // The stereo flag describes the data, not the target: it stays true here, so that channel 1's
    // block is understood as part of the pair.
    ASSERT_TRUE(decoder.decode(mono, true, again, 0, -1));
    EXPECT_EQ(only, left);
}

// Normalised blocks decode as floats to value / (32767 * 2^g), the values
// and shifts a 16-bit decode of the same data gives.
TEST(RlacBlockCodec, NormalisedFloatsAreTheValuesOverTheirGain)
{
    // The first two chunks are quiet enough to get a shift; the louder rest is expected to get
    // none, which the count of 2048 at the end confirms.
    const auto x = makeSignal(
        [](int i) { return (i < 2048 ? 0.002f : 0.4f) * std::sin(static_cast<float>(i) * 0.01f); }, 2 * blockSize);
    BlockEncoder::Options options;
    options.normalisationMode = 2;
    const auto e = encode({x}, options);
    const auto floats = decode(e, 1, 0, 2 * blockSize);

    juce::MemoryInputStream in(e.data, false);
    BlockDecoder decoder;
    rlac::RlacSampleBuffer ints(false, 1, 2 * blockSize);
    ASSERT_TRUE(decoder.decode(ints, false, in, 0, -1));
    const auto* v = static_cast<const int16_t*>(ints.getReadPointer(0));
    int gained = 0;

    for (int i = 0; i < 2 * blockSize; ++i)
    {
        const int g = ints.getGainMap(0).getGainForSample(i);
        // Samples without a shift are multiplied by the reciprocal and shifted ones are divided.
        // The comparison is exact, so each case needs its own form.
        const float expected = g == 0 ? static_cast<float>(v[i]) * (1.0f / 32767.0f)
                                      : static_cast<float>(v[i]) / (32767.0f * static_cast<float>(1 << g));
        ASSERT_EQ(floats[0][static_cast<size_t>(i)], expected) << i;
        gained += g != 0 ? 1 : 0;
    }

    EXPECT_EQ(gained, 2048);

    // and the 16-bit buffer turns into the same floats through its ranges
    std::vector<float> converted(2 * blockSize);
    float* dest[1] = {converted.data()};
    ints.convertToFloat(dest, 1, 0, 2 * blockSize);

    // Steps of 13 reach different positions in each chunk. From 1/64 upwards neighbouring floats
    // lie more than 1e-9 apart, so there the tolerance still demands equality; it gives room only
    // to the small values.
    for (int i = 0; i < 2 * blockSize; i += 13)
        ASSERT_NEAR(converted[static_cast<size_t>(i)], floats[0][static_cast<size_t>(i)], 1.0e-9f) << i;
}

TEST(RlacBlockCodec, AFullOffsetTableRefusesMoreBlocks)
{
    std::vector<int32_t> offsets(2, 0);
    // The table size limits all calls together: the first call fills both entries, the next is
    // refused though its input is valid, and the block count stays at 2.
    BlockEncoder encoder(offsets.data(), 2);
    const std::vector<float> x(3 * blockSize, 0.25f);
    const float* channels[1] = {x.data()};
    juce::MemoryOutputStream out;

    EXPECT_TRUE(encoder.encodeBuffer(channels, 1, 2 * blockSize, out));
    EXPECT_FALSE(encoder.encodeBuffer(channels, 1, blockSize, out));
    EXPECT_EQ(encoder.getNumBlocksWritten(), 2);
}

} // namespace
} // namespace runa

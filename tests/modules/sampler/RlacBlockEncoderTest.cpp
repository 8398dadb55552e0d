#include "modules/sampler/RlacBlockEncoder.h"
#include "modules/sampler/RlacBlockDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    std::vector<int32_t> offsets = std::vector<int32_t>(64, -1);
    int blocks = 0;
};

Encoded encode(const std::vector<std::vector<float>>& channels, BlockEncoder::Options options = {})
{
    Encoded e;
    BlockEncoder encoder(e.offsets.data(), static_cast<int>(e.offsets.size()));
    encoder.setOptions(options);
    juce::MemoryOutputStream out(e.data, false);
    const float* ptrs[2] = {channels[0].data(), channels.size() > 1 ? channels[1].data() : nullptr};
    EXPECT_TRUE(
        encoder.encodeBuffer(ptrs, static_cast<int>(channels.size()), static_cast<int>(channels[0].size()), out));
    out.flush();
    e.blocks = encoder.getNumBlocksWritten();
    EXPECT_EQ(encoder.getBytesWritten(), static_cast<int64_t>(e.data.getSize()));
    return e;
}

/** Decodes numSamples from start on, with the stream at the start's block. */
std::vector<std::vector<float>> decode(const Encoded& e, int numChannels, int start, int numSamples, bool* ok = nullptr)
{
    std::vector<std::vector<float>> result(static_cast<size_t>(numChannels),
                                           std::vector<float>(static_cast<size_t>(numSamples), 99.0f));
    const int block = start / blockSize;
    juce::MemoryInputStream in(e.data, false);
    in.setPosition(e.offsets[static_cast<size_t>(block)]);
    BlockDecoder decoder;
    decoder.setPosition(static_cast<int64_t>(block) * blockSize);
    rlac::DecodeTarget target;
    target.size = numSamples;
    target.floats[0] = result[0].data();
    target.floats[1] = numChannels > 1 ? result[1].data() : nullptr;
    const bool result_ok = decoder.decode(target, numChannels == 2, in, start, numSamples);

    if (ok != nullptr)
        *ok = result_ok;

    return result;
}

std::vector<float> quantised(const std::vector<float>& x)
{
    std::vector<float> result(x.size());

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto v = juce::roundToInt(juce::jlimit(-32767.0f, 32767.0f, x[i] * 32767.0f));
        result[i] = static_cast<float>(v) * (1.0f / 32767.0f);
    }

    return result;
}

std::vector<float> makeSignal(const std::function<float(int)>& f, int n)
{
    std::vector<float> x(static_cast<size_t>(n));

    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = f(i);

    return x;
}

TEST(RlacBlockCodec, RoundTripIsLosslessAtSixteenBits)
{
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
        ASSERT_EQ(e.blocks, (c.length + blockSize - 1) / blockSize) << c.name;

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
    EXPECT_LT(e.offsets[1], e.offsets[2]);
    EXPECT_EQ(e.offsets[3], -1);

    // the last block: gains, check word, plain cycles of 1024, 1024 and 784,
    // then a zero cycle of 2288 samples
    juce::MemoryInputStream in(e.data, false);
    in.setPosition(e.offsets[2] + 8);
    int total = 0;
    int lastCount = 0;
    int lastHeader = 0;

    while (total < blockSize)
    {
        lastHeader = static_cast<uint8_t>(in.readByte());
        lastCount = static_cast<uint16_t>(in.readShort());
        total += lastCount;
        rlac::BitCompressors::Table table;
        in.skipNextBytes(table.getPacker(lastHeader & 0x1F)->getPackedSize(lastCount));
    }

    EXPECT_EQ(total, blockSize);
    EXPECT_EQ(lastHeader, 0x20);
    EXPECT_EQ(lastCount, 3 * blockSize - 10000);
}

TEST(RlacBlockCodec, DecodingFromTheMiddleSkipsIntoItsBlock)
{
    const auto x = makeSignal([](int i) { return 0.7f * std::sin(static_cast<float>(i) * 0.02f); }, 3 * blockSize);
    const auto e = encode({x});
    const auto expected = quantised(x);
    const auto got = decode(e, 1, 5000, 3000);

    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(got[0][static_cast<size_t>(i)], expected[static_cast<size_t>(5000 + i)]) << i;
}

TEST(RlacBlockCodec, NormalisedChunksKeepQuietDetail)
{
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

    for (auto g : gains)
        out.writeByte(static_cast<char>(g));

    out.writeInt(static_cast<int>(BlockEncoder::makeCheckWord()));
    cycles(out);
    out.flush();
    return data;
}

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

BlockResult decodeBlock(const juce::MemoryBlock& data)
{
    BlockResult r{false, std::vector<float>(blockSize, 99.0f)};
    juce::MemoryInputStream in(data, false);
    BlockDecoder decoder;
    rlac::DecodeTarget target;
    target.size = blockSize;
    target.floats[0] = r.samples.data();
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
                                                 writeCycle(out, 0x00, 50);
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
    EXPECT_EQ(gained.samples[0], 4112.0f * (1.0f / 32767.0f));
    EXPECT_FLOAT_EQ(gained.samples[1024], 4112.0f / (32767.0f * 8.0f));
    EXPECT_EQ(gained.samples[2048], 4112.0f * (1.0f / 32767.0f));

    // a decimated cycle of 64 samples from 17 skeleton values, no errors: the
    // early groups round down, the late ones toward zero, the last in thirds
    const auto decimated =
        decodeBlock(makeBlock({0, 0, 0, 0},
                              [](juce::MemoryOutputStream& out)
                              {
                                  writeCycle(out, 0xC8, 6);
                                  const int8_t d[17] = {8, -5, 0, 0, 0, 0, 0, 0, 8, -5, 0, 0, 0, 0, 0, 9, -4};
                                  out.write(d, sizeof(d));
                                  writeCycle(out, 0x20, blockSize - 64);
                              }));
    ASSERT_TRUE(decimated.ok);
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
    };

    for (const auto& c : cases)
        EXPECT_FALSE(decodeBlock(makeBlock({0, 0, 0, 0}, c.cycles)).ok) << c.name;

    EXPECT_FALSE(decodeBlock(juce::MemoryBlock("\0\0\0", 3)).ok);
}

} // namespace
} // namespace runa

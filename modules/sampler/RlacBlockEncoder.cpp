/*
 * Turns float samples into blocks of 4096 samples and records where the blocks start.
 * encodeBuffer() cuts up the input and writes one channel block per channel; convertChannelBlock()
 * fills block and gains, and the cycle writers work from these. A full block goes through
 * encodeCycles(), which can mix plain and decimated cycles, while a shorter rest becomes plain
 * cycles plus padding. bytesWritten and blocksWritten run on over successive calls, so offsets
 * count from the first byte this encoder wrote.
 */
#include "modules/sampler/RlacBlockEncoder.h"

#include "modules/sampler/RlacBlockDecoder.h"

#include <algorithm>
#include <cmath>

namespace runa
{
namespace rlac
{
namespace
{

void writeCycleHeader(juce::OutputStream& output, int h, int s)
{
    output.writeByte(static_cast<char>(h));
    output.writeShort(static_cast<short>(s));
}

} // namespace

BlockEncoder::BlockEncoder(int32_t* table_, int tableSize)
    : offsetTable(table_), offsetTableSize(tableSize), block(blockSize, true), work(blockSize, true),
      errors(blockSize, true), rebuilt(blockSize, true), packBuffer(2 * blockSize + 16, true)
{
}

uint32_t BlockEncoder::makeCheckWord()
{
    juce::Random r;
    r.setSeedRandomly();
    const auto v = static_cast<uint32_t>(2 + r.nextInt(65533));
    // The upper half is the product of the two low bytes, at most 255 * 255 = 65025, so it fits 16
    // bits: v = 0x0305 gives 0x000F0305.
    return v | (((v >> 8) * (v & 0xFF)) << 16);
}

bool BlockEncoder::isValidCheckWord(uint32_t w)
{
    // Zero would pass the product test, as 0 * 0 == 0, so it is ruled out separately.
    return w != 0 && ((w >> 8) & 0xFF) * (w & 0xFF) == (w >> 16);
}

bool BlockEncoder::encodeBuffer(const float* const* channels, int numChannels, int numSamples,
                                juce::OutputStream& output)
{
    const int channelCount = numChannels > 1 && channels[1] != nullptr ? 2 : 1;
    int offset = 0;

    while (numSamples - offset > 0)
    {
        // Offsets are stored in 32 bits, so a block that would start beyond INT32_MAX is refused
        // before the cast.
        if (offsetTable == nullptr || blocksWritten >= offsetTableSize || bytesWritten > INT32_MAX)
            return false;

        offsetTable[blocksWritten++] = static_cast<int32_t>(bytesWritten);
        // 10000 samples give blocks of 4096, 4096 and 1808. The short one is padded with silence,
        // so in a series of calls any length that is no multiple of 4096 leaves a gap before the
        // next call's samples.
        const int n = std::min(blockSize, numSamples - offset);

        for (int c = 0; c < channelCount; ++c)
        {
            const bool ok = n == blockSize ? encodeChannelBlock(channels[c] + offset, output)
                                           : encodeLastChannelBlock(channels[c] + offset, n, output);
            if (!ok)
                return false;
        }

        offset += n;
    }

    return true;
}

void BlockEncoder::convertChannelBlock(const float* samples, int numSamples)
{
    std::fill(gains, gains + 4, uint8_t(0));
    // scaled by 32767 in double precision, limited to +-32767 and rounded to
    // the nearest integer, as the toolkit's float to 16-bit conversion does
    for (int i = 0; i < numSamples; ++i)
        block[i] = static_cast<int16_t>(
            juce::roundToInt(juce::jlimit(-32767.0, 32767.0, 32767.0 * static_cast<double>(samples[i]))));

    if (options.normalisationMode != 2)
        return;

    for (int start = 0; start < numSamples; start += 1024)
    {
        const int n = std::min(1024, numSamples - start);
        const int w = BitCompressors::getRequiredBitWidth(block.get() + start, n);

        if (w == 0)
            continue;

        // The gain uses the free top bits, up to 8: width 12 gives h = 4, width 5 gives 8. With a
        // threshold of 4, width 13 gives only 3 and the chunk keeps gain 0.
        const int h = w >= 9 ? 16 - w : 8;

        if (h < options.normalisationThreshold)
            continue;

        gains[start / 1024] = static_cast<uint8_t>(h);
        // The chunk is computed again from the floats, since shifting the rounded values would not
        // bring back the detail below one 16-bit step.
        const float scale = static_cast<float>(1 << h) * 32767.0f;

        for (int i = 0; i < n; ++i)
        {
            // the integer part; the chunk's width keeps it inside 16 bits
            const float v = samples[start + i] * scale;
            block[start + i] = std::isfinite(v) ? static_cast<int16_t>(juce::jlimit(-32767.0f, 32767.0f, v)) : 0;
        }
    }
}

bool BlockEncoder::writeGainsAndCheckWord(juce::OutputStream& output)
{
    // The decoder reads the four gains first and then the check word, from version 3 on.
    const bool ok = output.write(gains, 4) && output.writeInt(static_cast<int>(makeCheckWord()));
    bytesWritten += 8;
    return ok;
}

bool BlockEncoder::encodeChannelBlock(const float* samples, juce::OutputStream& output)
{
    convertChannelBlock(samples, blockSize);

    // Collected in memory first, because their total size decides whether they are written at all.
    juce::MemoryOutputStream cycles(8192);
    encodeCycles(cycles);

    if (!writeGainsAndCheckWord(output))
        return false;

    if (cycles.getDataSize() <= 8192)
    {
        bytesWritten += static_cast<int64_t>(cycles.getDataSize());
        return output.write(cycles.getData(), cycles.getDataSize());
    }

    // Cycles that grew past 8192 bytes give way to one cycle for the whole block. 0x30 is the
    // stand-alone bit 0x20 plus width 16; 3 header bytes and 8192 bytes of samples make 8195.
    writeCycleHeader(output, 0x30, blockSize);
    table.getPacker(16)->pack(packBuffer.get(), block.get(), blockSize);
    bytesWritten += 8195;
    return output.write(packBuffer.get(), 8192);
}

bool BlockEncoder::encodeLastChannelBlock(const float* samples, int numSamples, juce::OutputStream& output)
{
    convertChannelBlock(samples, numSamples);

    if (!writeGainsAndCheckWord(output))
        return false;

    juce::MemoryOutputStream cycles(8192);

    for (int pos = 0; pos < numSamples; pos += options.fixedCycleLength)
        writePlainCycle(block.get() + pos, std::min<int>(options.fixedCycleLength, numSamples - pos), cycles);

    // The decoder runs cycles until it has 4096 samples, so a stand-alone cycle of width 0, which
    // is silence, fills the block. 1808 samples at cycle length 1024 become cycles of 1024, 784
    // and 2288. The fill is never 0, which the decoder would reject, because encodeBuffer() sends
    // full blocks elsewhere.
    writeCycleHeader(cycles, 0x20, blockSize - numSamples);
    bytesWritten += static_cast<int64_t>(cycles.getDataSize());
    return output.write(cycles.getData(), cycles.getDataSize());
}

void BlockEncoder::encodeCycles(juce::OutputStream& output)
{
    uncompressedBytes += 8192;
    const int cycleLength = juce::jlimit<int>(1, blockSize, options.fixedCycleLength);
    // Measured over the whole block: if it does not exceed wholeBlockWidthLimit, none of the
    // block's cycles is decimated.
    const int w = BitCompressors::getRequiredBitWidth(block.get(), blockSize);

    for (int pos = 0; pos < blockSize; pos += cycleLength)
    {
        const int n = std::min(cycleLength, blockSize - pos);
        const auto* cycle = block.get() + pos;

        // decimated cycles need a power of two of at least 32 samples
        const bool canDecimate =
            options.useDecimation && w > options.wholeBlockWidthLimit && n >= 32 && juce::isPowerOfTwo(n);

        if (canDecimate)
        {
            const auto* packer = table.getPackerFor(cycle, n);

            if (estimateDecimatedSize(cycle, n) != packer->getPackedSize(n))
            {
                writeDecimatedCycle(cycle, n, output);
                continue;
            }
        }

        writePlainCycle(cycle, n, output);
    }
}

bool BlockEncoder::writePacked(const BitCompressors::Base& packer, const int16_t* values, int n,
                               juce::OutputStream& output)
{
    const int size = packer.getPackedSize(n);

    if (size <= 0)
        return true;

    // The buffer is shared by all cycles; clearing it keeps bytes of an earlier one out of the
    // output.
    std::fill(packBuffer.get(), packBuffer.get() + size, uint8_t(0));
    packer.pack(packBuffer.get(), values, n);
    return output.write(packBuffer.get(), static_cast<size_t>(size));
}

void BlockEncoder::writePlainCycle(const int16_t* values, int n, juce::OutputStream& output)
{
    if (n <= 0)
        return;

    const auto* packer = table.getPackerFor(values, n);
    // Bit 0x20 tells the decoder to take the values as they are and not as differences to its
    // reference.
    writeCycleHeader(output, packer->getBitWidth() | 0x20, n);
    writePacked(*packer, values, n, output);
}

void BlockEncoder::writeDecimatedCycle(const int16_t* values, int n, juce::OutputStream& output)
{
    const int m = n / 4 + 1;
    auto* skeleton = work.get();

    // Takes samples 0, 4, 8 up to n - 4, then n - 1: for n = 32 that is 8 + 1 = 9 values.
    for (int k = 0; k < m - 1; ++k)
        skeleton[k] = values[4 * k];

    skeleton[m - 1] = values[n - 1];
    const auto* skeletonPacker = table.getPackerFor(skeleton, m);

    // rebuild exactly as the decoder does and keep what it gets wrong
    interpolateDecimated(rebuilt.get(), skeleton, n);
    auto* e = errors.get();
    int count = 0;

    // The order of the errors is part of the format: three per group, then the two of the last
    // group, just as decodeDecimatedCycle() applies them.
    for (int k = 0; k <= n / 4 - 2; ++k)
    {
        for (int j = 1; j <= 3; ++j)
        {
            const int i = 4 * k + j;
            e[count++] = BitCompressors::wrap16(static_cast<int32_t>(rebuilt[i]) - values[i]);
        }
    }

    e[count++] = BitCompressors::wrap16(static_cast<int32_t>(rebuilt[n - 3]) - values[n - 3]);
    e[count++] = BitCompressors::wrap16(static_cast<int32_t>(rebuilt[n - 2]) - values[n - 2]);
    jassert(count == n - m);

    const auto* errorPacker = table.getPackerFor(e, count);
    // For n = 1024, skeleton width 9 and error width 3 this writes h = 0xC9 and s = 0x030A. The
    // largest length, 4096, has log2 12 and fits the 4-bit mask.
    writeCycleHeader(output, skeletonPacker->getBitWidth() | 0xC0,
                     (errorPacker->getBitWidth() << 8) | (juce::roundToInt(std::log2(n)) & 0xF));
    writePacked(*skeletonPacker, skeleton, m, output);
    writePacked(*errorPacker, e, count, output);
}

int BlockEncoder::estimateDecimatedSize(const int16_t* cycle, int c) const
{
    const auto* own = table.getPackerFor(cycle, c);
    const auto* err = table.getPacker(getInterpolationErrorWidth(cycle, c));
    // The counts are those of a real decimated cycle: c = 1024 gives 257 skeleton values and 767
    // errors. The widths are estimates, as the skeleton is taken to be as wide as the full cycle.
    return own->getPackedSize((c - 4) / 4 + 2) + err->getPackedSize((3 * c - 12) / 4 + 2);
}

uint8_t BlockEncoder::getInterpolationErrorWidth(const int16_t* cycle, int c)
{
    int16_t copy[blockSize];
    c = std::min(c, blockSize);
    // Starting from the cycle itself gives the samples that are not interpolated an error of 0.
    std::copy(cycle, cycle + c, copy);

    for (int k = 0; 4 * k < c - 4; ++k)
    {
        const int32_t a = cycle[4 * k], b = cycle[4 * k + 4];
        // The terms are rounded one by one, unlike in interpolateDecimated(): a = b = 3 gives 2 +
        // 0 = 2 here but 12 / 4 = 3 there. The width can therefore guide a choice but not code the
        // errors.
        copy[4 * k + 1] = BitCompressors::wrap16(a * 3 / 4 + b / 4);
        copy[4 * k + 2] = BitCompressors::wrap16(b / 2 + a / 2);
        copy[4 * k + 3] = BitCompressors::wrap16(b * 3 / 4 + a / 4);
    }

    if (c >= 4)
    {
        const int32_t a = cycle[c - 4], last = cycle[c - 1];
        copy[c - 3] = BitCompressors::wrap16((2 * a) / 3 + last / 3);
        copy[c - 2] = BitCompressors::wrap16((2 * last) / 3 + a / 3);
    }

    for (int i = 0; i < c; ++i)
        copy[i] = BitCompressors::wrap16(static_cast<int32_t>(copy[i]) - cycle[i]);

    return BitCompressors::getRequiredBitWidth(copy, c);
}

} // namespace rlac
} // namespace runa

/*
 * Decodes a stream of 4096-sample blocks into a 16-bit or float target. decode() walks the channel
 * blocks, alternating channels for stereo; decodeChannelBlock() reads the gains and runs cycles
 * until the block is full; the decoded cycles go to emitCycle(), which drops the lead, keeps to
 * the limit and converts the format. Cycles share reference, which holds the last samples a cycle
 * carried in full, so they must be decoded in stream order, even when their output is dropped.
 * position must name the block at which the stream stands.
 */
#include "modules/sampler/RlacBlockDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace runa
{
namespace rlac
{
namespace
{

constexpr int readBufferSize = 8192;
constexpr int gainChunkSize = 1024;
constexpr int maxGainShift = 15;

} // namespace

void interpolateDecimated(int16_t* out, const int16_t* d, int n)
{
    const int m = n / 4 + 1;
    const int lastGroup = m - 2;
    // With n = 64 there are 17 skeleton values: groups 0 to 7 use shifts, groups 8 to 14 use
    // divisions. These differ for negative sums: a = -1 and b = 0 give -3 >> 2 = -1 but -3 / 4 =
    // 0. The stored errors fit only this split and rounding, so a change here breaks existing
    // streams.
    const int floorGroups = std::max(0, m - 9);

    for (int k = 0; k < std::min(floorGroups, lastGroup); ++k)
    {
        const int32_t a = d[k], b = d[k + 1];
        out[4 * k] = BitCompressors::wrap16(a);
        out[4 * k + 1] = BitCompressors::wrap16((3 * a + b) >> 2);
        out[4 * k + 2] = BitCompressors::wrap16((a + b) >> 1);
        out[4 * k + 3] = BitCompressors::wrap16((a + 3 * b) >> 2);
    }

    for (int k = floorGroups; k < lastGroup; ++k)
    {
        const int32_t a = d[k], b = d[k + 1];
        out[4 * k] = BitCompressors::wrap16(a);
        out[4 * k + 1] = BitCompressors::wrap16((3 * a + b) / 4);
        out[4 * k + 2] = BitCompressors::wrap16((a + b) / 2);
        out[4 * k + 3] = BitCompressors::wrap16((a + 3 * b) / 4);
    }

    // The last skeleton value is sample n - 1, three steps after sample n - 4 and not four, hence
    // thirds: a = 0 and b = 9 give 0, 3, 6, 9.
    const int32_t a = d[m - 2], b = d[m - 1];
    out[n - 4] = BitCompressors::wrap16(a);
    out[n - 3] = BitCompressors::wrap16((2 * a + b) / 3);
    out[n - 2] = BitCompressors::wrap16((a + 2 * b) / 3);
    out[n - 1] = BitCompressors::wrap16(b);
}

BlockDecoder::BlockDecoder() : reference(blockSize, true), scratch(blockSize, true), readBuffer(readBufferSize, true) {}

bool BlockDecoder::decode(RlacSampleBuffer& target, bool stereo, juce::InputStream& input, int64_t startSample,
                          int numSamples)
{
    if (numSamples < 0 || numSamples > target.getNumSamples())
        numSamples = target.getNumSamples();

    const bool withGains = version >= 3;

    if (withGains)
    {
        target.prepareGainMaps(startSample);
        target.clearGainRanges(0, numSamples);
    }

    // the stream stands at a block start; the samples before startSample are dropped
    const auto lead = juce::jlimit<int64_t>(0, std::numeric_limits<int>::max(), startSample - position);
    limit = numSamples;
    delivered = 0;
    // Gain chunk at which the block holding startSample begins, counted from position: a lead of
    // 5000 goes down to 4096 and gives chunk 4, so that block's gains land at map entry 0.
    firstChunk = static_cast<int>((lead - lead % blockSize) / gainChunkSize);
    skip[0] = skip[1] = static_cast<int>(lead);
    written[0] = written[1] = 0;
    int channel = 0;
    bool ok = true;

    while (!input.isExhausted() && position + delivered < startSample + numSamples)
    {
        const auto r = decodeChannelBlock(target, input, channel);

        if (r == Result::Broken)
        {
            ok = false;
            break;
        }

        // A stereo block is complete only after channel 1. Until then delivered stays put, so both
        // channels store their gains at the same map index.
        if (stereo && channel == 1)
            delivered += blockCount;
        else if (!stereo)
            delivered += blockCount;

        if (r == Result::NotNeeded)
            break;

        if (stereo)
            channel = 1 - channel;
    }

    if (ok)
    {
        // Whole blocks have been consumed, so a request for 1000 samples from a block start still
        // moves position by 4096.
        position += delivered;
    }
    else
    {
        // the stream stands inside a block: the next read has to seek
        position = -1;
        silenceRest(target, numSamples);
    }

    // A 16-bit target receives the values still scaled up and needs the gains beside them; for a
    // float target emitCycle() has already divided them out.
    if (withGains && !target.isFloatingPoint())
        target.rebuildGainRanges(numSamples);

    return ok;
}

void BlockDecoder::silenceRest(RlacSampleBuffer& target, int numSamples)
{
    for (int c = 0; c < target.getNumChannels(); ++c)
    {
        // What was decoded before the break is kept; only the tail after written[c] is cleared.
        const int from = std::min(written[c], numSamples);

        if (auto* d = target.getWritePointer(c, from))
        {
            if (target.isFloatingPoint())
                std::fill(static_cast<float*>(d), static_cast<float*>(d) + (numSamples - from), 0.0f);
            else
                std::fill(static_cast<int16_t*>(d), static_cast<int16_t*>(d) + (numSamples - from), int16_t(0));
        }
    }
}

BlockDecoder::Result BlockDecoder::decodeChannelBlock(RlacSampleBuffer& target, juce::InputStream& input, int channel)
{
    if (version >= 3)
    {
        uint8_t gains[4];

        if (input.read(gains, 4) != 4)
            return Result::Broken;

        for (auto g : gains)
        {
            // a gain beyond 15 shifts a 16-bit value out of existence
            if (g > maxGainShift)
                return Result::Broken;
        }

        auto& map = target.getGainMap(channel);
        const int k = delivered / gainChunkSize - firstChunk;

        if ((gains[0] | gains[1] | gains[2] | gains[3]) != 0)
            map.setActive(true);

        // Stored before any cycle is decoded, because emitCycle() reads the gains back from the
        // map. k is negative for blocks ahead of the one that holds startSample, and their gains
        // are not kept.
        if (k >= 0 && k + 3 < map.getNumEntries())
            std::copy(gains, gains + 4, map.getData() + k);
    }

    uint8_t checkWord[4];

    if (input.read(checkWord, 4) != 4)
        return Result::Broken;

    // Taken before the cycles run: emitCycle() raises written[channel], and a block that just
    // filled the target would otherwise look as if it had not been needed.
    const int needed = std::min(blockSize, limit - written[channel]);
    blockCount = 0;

    while (blockCount < blockSize)
    {
        uint8_t cycleHeader[3];

        if (input.read(cycleHeader, 3) != 3)
            return Result::Broken;

        // Bytes 0x30, 0x00, 0x10 give h = 0x30 and s = 4096. Neither of the top two bits is set,
        // so this is a plain cycle using packer 16.
        const uint8_t h = cycleHeader[0];
        const auto s = static_cast<uint16_t>(cycleHeader[1] | (cycleHeader[2] << 8));
        const bool ok = (h & 0xC0) != 0 ? decodeDecimatedCycle(target, input, channel, h, s)
                                        : decodeCycle(target, input, channel, h, s);

        if (!ok)
            return Result::Broken;
    }

    return needed > 0 ? Result::Needed : Result::NotNeeded;
}

bool BlockDecoder::readPayload(juce::InputStream& input, int numBytes)
{
    // The largest payload is a whole block at 16 bits, 4096 * 2 = 8192 bytes, which is the size of
    // readBuffer.
    if (numBytes < 0 || numBytes > readBufferSize)
        return false;

    return numBytes == 0 || input.read(readBuffer.get(), numBytes) == numBytes;
}

bool BlockDecoder::decodeCycle(RlacSampleBuffer& target, juce::InputStream& input, int channel, uint8_t h, uint16_t s)
{
    const int n = s;
    const auto* packer = table.getPacker(h & 0x1F);

    // a cycle must make progress and end inside its block
    if (packer == nullptr || n == 0 || n > blockSize - blockCount || !readPayload(input, packer->getPackedSize(n)))
        return false;

    const bool hasData = packer->getBitWidth() != 0;

    // Bit 0x20 marks a cycle that stands alone; without it the payload is a difference to
    // reference. Width 0 means silence in the first case and an exact repeat of reference in the
    // second.
    if ((h & 0x20) != 0)
    {
        if (hasData)
        {
            packer->unpack(reference.get(), readBuffer.get(), n);
            emitCycle(target, reference.get(), channel, n);
        }
        else
        {
            emitCycle(target, nullptr, channel, n);
        }
    }
    else if (!hasData)
    {
        emitCycle(target, reference.get(), channel, n);
    }
    else
    {
        // Summed in scratch, so reference stays unchanged and several cycles in a row can differ
        // from the same one.
        packer->unpack(scratch.get(), readBuffer.get(), n);

        for (int i = 0; i < n; ++i)
            scratch[i] = BitCompressors::wrap16(static_cast<int32_t>(scratch[i]) + reference[i]);

        emitCycle(target, scratch.get(), channel, n);
    }

    blockCount += n;
    return true;
}

bool BlockDecoder::decodeDecimatedCycle(RlacSampleBuffer& target, juce::InputStream& input, int channel, uint8_t h,
                                        uint16_t s)
{
    // The low 5 bits hold log2 of the length, bits 8 to 12 the error width: s = 0x030A means 1024
    // samples with error width 3, stored as 257 skeleton values and then 767 errors.
    const int log2n = s & 0x1F;

    if (log2n < 5 || log2n > 12)
        return false;

    const int n = 1 << log2n;
    const int m = n / 4 + 1;
    const auto* skeletonPacker = table.getPacker(h & 0x1F);
    const int errorWidth = (s >> 8) & 0x1F;
    const auto* errorPacker = table.getPacker(errorWidth);

    if (n > blockSize - blockCount || skeletonPacker == nullptr || errorPacker == nullptr ||
        !readPayload(input, skeletonPacker->getPackedSize(m)))
        return false;

    if (skeletonPacker->getBitWidth() == 0)
        std::fill(scratch.get(), scratch.get() + m, int16_t(0));
    else
        skeletonPacker->unpack(scratch.get(), readBuffer.get(), m);

    // Writing into reference makes this cycle the base for later difference cycles. The skeleton
    // must be used up here, since the errors overwrite scratch below.
    interpolateDecimated(reference.get(), scratch.get(), n);

    if (errorWidth != 0 && errorPacker->getBitWidth() != 0)
    {
        if (!readPayload(input, errorPacker->getPackedSize(n - m)))
            return false;

        errorPacker->unpack(scratch.get(), readBuffer.get(), n - m);
        auto* out = reference.get();
        const auto* r = scratch.get();

        // Only interpolated samples have errors: for n = 1024, 255 groups of 3 plus the last 2
        // make 767. The encoder stores rebuilt minus actual, so a rebuilt 105 with error 5 becomes
        // 100.
        for (int k = 0; k <= n / 4 - 2; ++k)
        {
            for (int j = 1; j <= 3; ++j)
                out[4 * k + j] = BitCompressors::wrap16(static_cast<int32_t>(out[4 * k + j]) - r[3 * k + j - 1]);
        }

        out[n - 3] = BitCompressors::wrap16(static_cast<int32_t>(out[n - 3]) - r[n - m - 2]);
        out[n - 2] = BitCompressors::wrap16(static_cast<int32_t>(out[n - 2]) - r[n - m - 1]);
    }

    emitCycle(target, reference.get(), channel, n);
    blockCount += n;
    return true;
}

void BlockDecoder::emitCycle(RlacSampleBuffer& target, const int16_t* source, int channel, int n)
{
    if (skip[channel] > 0 && n < skip[channel])
    {
        skip[channel] -= n;
        return;
    }

    // With skip at 1500 and cycles of 1024, the first cycle is dropped and leaves 476; the second
    // delivers from its sample 476 on, up to 548 samples.
    const int first = skip[channel];
    skip[channel] = 0;
    const int count = std::min(n - first, limit - written[channel]);

    if (count <= 0)
        return;

    const int at = written[channel];
    written[channel] += count;

    // a channel the target does not have is decoded and dropped
    auto* d = channel < target.getNumChannels() ? target.getWritePointer(channel, at) : nullptr;

    if (d == nullptr)
        return;

    if (!target.isFloatingPoint())
    {
        auto* out = static_cast<int16_t*>(d);

        if (source == nullptr)
            std::fill(out, out + count, int16_t(0));
        else
            std::copy(source + first, source + first + count, out);

        return;
    }

    auto* out = static_cast<float*>(d);

    if (source == nullptr)
    {
        std::fill(out, out + count, 0.0f);
        return;
    }

    const auto* in = source + first;

    if (version < 3)
    {
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<float>(in[i]) * (1.0f / 32767.0f);

        return;
    }

    // one gain per 1024-sample chunk of the target
    const auto& map = target.getGainMap(channel);

    // Runs end at gain chunk borders, which need not match the cycle's: with a map offset of 476,
    // the run from target sample 0 is at most 1024 - 476 = 548 long.
    for (int i = 0; i < count;)
    {
        const int inChunk = (at + i + map.getOffset()) & (gainChunkSize - 1);
        const int run = std::min(count - i, gainChunkSize - inChunk);
        const int g = map.getGainForSample(at + i);

        if (g == 0)
        {
            for (int j = i; j < i + run; ++j)
                out[j] = static_cast<float>(in[j]) * (1.0f / 32767.0f);
        }
        else
        {
            // Undoes the encoder's scale: gain 4 divides by 32767 * 16 = 524272, so a stored 8192
            // becomes about 0.0156.
            const float divisor = 32767.0f * static_cast<float>(1 << g);

            for (int j = i; j < i + run; ++j)
                out[j] = static_cast<float>(in[j]) / divisor;
        }

        i += run;
    }
}

} // namespace rlac
} // namespace runa

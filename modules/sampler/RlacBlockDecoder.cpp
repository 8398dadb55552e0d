#include "modules/sampler/RlacBlockDecoder.h"

#include <algorithm>
#include <cmath>

namespace runa
{
namespace rlac
{
namespace
{

constexpr int readBufferSize = 8192;

} // namespace

void interpolateDecimated(int16_t* out, const int16_t* d, int n)
{
    const int m = n / 4 + 1;
    const int lastGroup = m - 2;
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

    const int32_t a = d[m - 2], b = d[m - 1];
    out[n - 4] = BitCompressors::wrap16(a);
    out[n - 3] = BitCompressors::wrap16((2 * a + b) / 3);
    out[n - 2] = BitCompressors::wrap16((a + 2 * b) / 3);
    out[n - 1] = BitCompressors::wrap16(b);
}

BlockDecoder::BlockDecoder() : reference(blockSize, true), scratch(blockSize, true), readBuffer(readBufferSize, true) {}

bool BlockDecoder::decode(DecodeTarget& target, bool stereo, juce::InputStream& input, int64_t startSample,
                          int numSamples)
{
    if (numSamples < 0)
        numSamples = target.size;

    if (target.gainMaps[0] != nullptr)
        std::fill(target.gainMaps[0], target.gainMaps[0] + target.gainMapLength, uint8_t(0));

    if (target.gainMaps[1] != nullptr)
        std::fill(target.gainMaps[1], target.gainMaps[1] + target.gainMapLength, uint8_t(0));

    delivered = 0;
    const auto toSkip = static_cast<int>(juce::jlimit<int64_t>(0, blockSize, startSample - position));
    skip[0] = skip[1] = toSkip;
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

        if (r == Result::NotNeeded)
            break;

        if (stereo)
            channel = 1 - channel;
        else
            delivered += blockCount;

        if (stereo && channel == 0)
            delivered += blockCount;
    }

    position += delivered;
    return ok;
}

BlockDecoder::Result BlockDecoder::decodeChannelBlock(DecodeTarget& target, juce::InputStream& input, int channel)
{
    if (version >= 3)
    {
        uint8_t gains[4];

        if (input.read(gains, 4) != 4)
            return Result::Broken;

        setBlockGains(channel, gains);
        const int k = delivered / 1024;

        if (target.gainMaps[channel] != nullptr && k + 3 < target.gainMapLength)
            std::copy(gains, gains + 4, target.gainMaps[channel] + k);
    }
    else
    {
        const uint8_t none[4] = {0, 0, 0, 0};
        setBlockGains(channel, none);
    }

    uint8_t checkWord[4];

    if (input.read(checkWord, 4) != 4)
        return Result::Broken;

    const int needed = std::min(blockSize, target.size - written[channel]);
    blockCount = 0;

    while (blockCount < blockSize)
    {
        uint8_t cycleHeader[3];

        if (input.read(cycleHeader, 3) != 3)
            return Result::Broken;

        const uint8_t h = cycleHeader[0];
        const auto s = static_cast<uint16_t>(cycleHeader[1] | (cycleHeader[2] << 8));
        const bool ok = (h & 0xC0) != 0 ? decodeDecimatedCycle(target, input, channel, h, s)
                                        : decodeCycle(target, input, channel, h, s);

        if (!ok)
            return Result::Broken;
    }

    return needed > 0 ? Result::Needed : Result::NotNeeded;
}

void BlockDecoder::setBlockGains(int channel, const uint8_t* gains)
{
    for (int i = 0; i < 4; ++i)
    {
        const int g = gains[i];
        blockScales[channel][i] = g == 0 ? (1.0f / 32767.0f) : 1.0f / (32767.0f * std::exp2(static_cast<float>(g)));
    }
}

bool BlockDecoder::readPayload(juce::InputStream& input, int numBytes)
{
    if (numBytes < 0 || numBytes > readBufferSize)
        return false;

    return numBytes == 0 || input.read(readBuffer.get(), numBytes) == numBytes;
}

bool BlockDecoder::decodeCycle(DecodeTarget& target, juce::InputStream& input, int channel, uint8_t h, uint16_t s)
{
    const int n = s;
    const auto* packer = table.getPacker(h & 0x1F);

    // a cycle must make progress and fit the work buffers
    if (packer == nullptr || n == 0 || n > blockSize || !readPayload(input, packer->getPackedSize(n)))
        return false;

    const bool hasData = packer->getBitWidth() != 0;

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
        packer->unpack(scratch.get(), readBuffer.get(), n);

        for (int i = 0; i < n; ++i)
            scratch[i] = BitCompressors::wrap16(static_cast<int32_t>(scratch[i]) + reference[i]);

        emitCycle(target, scratch.get(), channel, n);
    }

    blockCount += n;
    return true;
}

bool BlockDecoder::decodeDecimatedCycle(DecodeTarget& target, juce::InputStream& input, int channel, uint8_t h,
                                        uint16_t s)
{
    const int log2n = s & 0x1F;

    if (log2n < 5 || log2n > 12)
        return false;

    const int n = 1 << log2n;
    const int m = n / 4 + 1;
    const auto* skeletonPacker = table.getPacker(h & 0x1F);
    const int errorWidth = (s >> 8) & 0x1F;
    const auto* errorPacker = table.getPacker(errorWidth);

    if (skeletonPacker == nullptr || errorPacker == nullptr || !readPayload(input, skeletonPacker->getPackedSize(m)))
        return false;

    if (skeletonPacker->getBitWidth() == 0)
        std::fill(scratch.get(), scratch.get() + m, int16_t(0));
    else
        skeletonPacker->unpack(scratch.get(), readBuffer.get(), m);

    interpolateDecimated(reference.get(), scratch.get(), n);

    if (errorWidth != 0 && errorPacker->getBitWidth() != 0)
    {
        if (!readPayload(input, errorPacker->getPackedSize(n - m)))
            return false;

        errorPacker->unpack(scratch.get(), readBuffer.get(), n - m);
        auto* out = reference.get();
        const auto* r = scratch.get();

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

void BlockDecoder::emitCycle(DecodeTarget& target, const int16_t* source, int channel, int n)
{
    if (skip[channel] > 0 && n < skip[channel])
    {
        skip[channel] -= n;
        return;
    }

    const int first = skip[channel];
    skip[channel] = 0;
    const int count = std::min(n - first, target.size - written[channel]);

    if (count <= 0)
        return;

    const int at = written[channel];
    written[channel] += count;

    if (!target.isFloat)
    {
        if (auto* d = target.ints[channel])
        {
            if (source == nullptr)
                std::fill(d + at, d + at + count, int16_t(0));
            else
                std::copy(source + first, source + first + count, d + at);
        }

        return;
    }

    auto* d = target.floats[channel];

    if (d == nullptr)
        return;

    if (source == nullptr)
    {
        std::fill(d + at, d + at + count, 0.0f);
        return;
    }

    // the position of each sample within the block picks its chunk's gain
    for (int i = 0; i < count; ++i)
    {
        const int inBlock = std::min(blockCount + first + i, blockSize - 1);
        d[at + i] = static_cast<float>(source[first + i]) * blockScales[channel][inBlock / 1024];
    }
}

} // namespace rlac
} // namespace runa

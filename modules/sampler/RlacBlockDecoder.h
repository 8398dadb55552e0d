#pragma once

#include "modules/sampler/RlacBitCompressors.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa
{
namespace rlac
{

/** Where decoded samples go: one or two channels of floats or of 16-bit
    values. A null channel pointer discards that channel's samples. */
struct DecodeTarget
{
    bool isFloat = true;
    int size = 0;
    float* floats[2] = {nullptr, nullptr};
    int16_t* ints[2] = {nullptr, nullptr};

    /** Optional per-chunk gain shifts of 16-bit targets (1024 samples a chunk),
        starting with the chunk of the block that holds the first sample. */
    uint8_t* gainMaps[2] = {nullptr, nullptr};
    int gainMapLength = 0;
};

/** Turns the channel blocks of an RLAC stream into samples. Reads forward
    only; the owner positions the stream at a block and sets the position. */
class BlockDecoder
{
public:
    static constexpr int blockSize = 4096;

    BlockDecoder();

    void setVersion(int newVersion) { version = newVersion; }
    int getVersion() const { return version; }

    /** The file sample index of the block the stream stands at. */
    void setPosition(int64_t newPosition) { position = newPosition; }
    int64_t getPosition() const { return position; }

    /** Decodes until the target holds numSamples samples from startSample on
        (all of it when numSamples is negative) or the stream ends. Returns
        false when the data is broken; what was decoded stays in the target. */
    bool decode(DecodeTarget& target, bool stereo, juce::InputStream& input, int64_t startSample, int numSamples);

private:
    enum class Result
    {
        Needed,
        NotNeeded,
        Broken
    };

    Result decodeChannelBlock(DecodeTarget& target, juce::InputStream& input, int channel);
    bool decodeCycle(DecodeTarget& target, juce::InputStream& input, int channel, uint8_t header, uint16_t s);
    bool decodeDecimatedCycle(DecodeTarget& target, juce::InputStream& input, int channel, uint8_t header, uint16_t s);
    void setBlockGains(int channel, const uint8_t* gains);
    bool readPayload(juce::InputStream& input, int numBytes);
    void emitCycle(DecodeTarget& target, const int16_t* source, int channel, int n);

    BitCompressors::Table table;
    int version = 3;
    int64_t position = 0;

    juce::HeapBlock<int16_t> reference, scratch;
    juce::HeapBlock<uint8_t> readBuffer;

    int delivered = 0;
    int blockCount = 0;
    int skip[2] = {0, 0};
    int written[2] = {0, 0};
    float blockScales[2][4] = {};
};

/** Rebuilds n samples from the n / 4 + 1 skeleton values d (every fourth
    sample and the last one); the encoder computes its errors against this. */
void interpolateDecimated(int16_t* out, const int16_t* d, int n);

} // namespace rlac
} // namespace runa

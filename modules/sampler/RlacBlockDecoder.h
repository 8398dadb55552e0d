#pragma once

#include "modules/sampler/RlacBitCompressors.h"
#include "modules/sampler/RlacSampleBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa
{
namespace rlac
{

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
        (all of it when numSamples is negative) or the stream ends. The
        stream stands at the block holding startSample, and the position is
        that block's first sample. A stereo stream read into a one-channel
        target delivers channel 0.

        Returns false when the data is broken: the block stops there, and
        what the target did not receive is silence. */
    bool decode(RlacSampleBuffer& target, bool stereo, juce::InputStream& input, int64_t startSample, int numSamples);

private:
    enum class Result
    {
        Needed,
        NotNeeded,
        Broken
    };

    Result decodeChannelBlock(RlacSampleBuffer& target, juce::InputStream& input, int channel);
    bool decodeCycle(RlacSampleBuffer& target, juce::InputStream& input, int channel, uint8_t header, uint16_t s);
    bool decodeDecimatedCycle(RlacSampleBuffer& target, juce::InputStream& input, int channel, uint8_t header,
                              uint16_t s);
    bool readPayload(juce::InputStream& input, int numBytes);
    void emitCycle(RlacSampleBuffer& target, const int16_t* source, int channel, int n);
    void silenceRest(RlacSampleBuffer& target, int numSamples);

    BitCompressors::Table table;
    int version = 3;
    int64_t position = 0;

    juce::HeapBlock<int16_t> reference, scratch;
    juce::HeapBlock<uint8_t> readBuffer;

    int delivered = 0;
    int blockCount = 0;
    int firstChunk = 0;
    int limit = 0;
    int skip[2] = {0, 0};
    int written[2] = {0, 0};
};

/** Rebuilds n samples from the n / 4 + 1 skeleton values d (every fourth
    sample and the last one); the encoder computes its errors against this. */
void interpolateDecimated(int16_t* out, const int16_t* d, int n);

} // namespace rlac
} // namespace runa

#pragma once

#include "modules/sampler/RlacBitCompressors.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa
{
namespace rlac
{

/** Turns float audio into RLAC channel blocks, counting the bytes it emits
    so that the writer can fill the file's block-offset table. */
class BlockEncoder
{
public:
    static constexpr int blockSize = 4096;

    struct Options
    {
        int16_t fixedCycleLength = 1024;
        uint8_t normalisationMode = 0;
        uint8_t normalisationThreshold = 4;
        int32_t wholeBlockWidthLimit = 4;
        bool useDecimation = true;
    };

    /** The offset table (owned elsewhere) gets one entry per block. */
    BlockEncoder(int32_t* offsetTable, int offsetTableSize);

    void setOptions(const Options& newOptions) { options = newOptions; }
    const Options& getOptions() const { return options; }

    /** Encodes one or two channels of numSamples samples; a rest below a
        whole block becomes a padded last block. Returns false when the
        offset table is full or the stream refuses the data. */
    bool encodeBuffer(const float* const* channels, int numChannels, int numSamples, juce::OutputStream& output);

    int getNumBlocksWritten() const { return blocksWritten; }
    int64_t getBytesWritten() const { return bytesWritten; }

    static uint32_t makeCheckWord();
    static bool isValidCheckWord(uint32_t word);

    /** Width of the errors of the cheap interpolation that steers the choice
        between plain and decimated cycles. */
    static uint8_t getInterpolationErrorWidth(const int16_t* cycle, int c);

private:
    bool encodeChannelBlock(const float* samples, juce::OutputStream& output);
    bool encodeLastChannelBlock(const float* samples, int numSamples, juce::OutputStream& output);
    void convertChannelBlock(const float* samples, int numSamples);
    void encodeCycles(juce::OutputStream& output);
    void writePlainCycle(const int16_t* values, int n, juce::OutputStream& output);
    void writeDecimatedCycle(const int16_t* values, int n, juce::OutputStream& output);
    int estimateDecimatedSize(const int16_t* cycle, int c) const;
    bool writeGainsAndCheckWord(juce::OutputStream& output);
    bool writePacked(const BitCompressors::Base& packer, const int16_t* values, int n, juce::OutputStream& output);

    BitCompressors::Table table;
    Options options;
    int32_t* offsetTable;
    int offsetTableSize;

    juce::HeapBlock<int16_t> block, work, errors, rebuilt;
    juce::HeapBlock<uint8_t> packBuffer;
    uint8_t gains[4] = {};

    int64_t bytesWritten = 0;
    int64_t uncompressedBytes = 0;
    int blocksWritten = 0;
};

} // namespace rlac
} // namespace runa

#pragma once

#include "modules/sampler/RunaLosslessAudioFormat.h"

#include <memory>

namespace runa
{
namespace rlac
{

/** Reads an RLAC file or monolith from mapped memory: mapping a range of
    frames maps the blocks that hold it, and reads decode from there. Only
    frames inside the mapped section can be read. */
class RlacMemoryMappedAudioFormatReader : public juce::MemoryMappedAudioFormatReader, public ReaderState
{
public:
    /** details: a reader of the same file, for rate, channels and length. */
    RlacMemoryMappedAudioFormatReader(const juce::File& file, const juce::AudioFormatReader& details,
                                      juce::int64 dataStart, juce::int64 dataLength, int bytesPerFrame);

    bool mapSectionOfFile(juce::Range<juce::int64> samplesToMap) override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** Not used: sets the first value to 0. */
    void getSample(juce::int64 sampleIndex, float* result) const noexcept override;

    /** As RunaLosslessAudioFormatReader::setTargetDataFormat. */
    void setTargetDataFormat(TargetFormat format);

    bool readRawFrames(RlacSampleBuffer& target, int targetStart, int64_t start, int frames) override;

private:
    juce::InputStream* getBlockStream() override { return mappedStream.get(); }
    bool getBlockPosition(int block, int64_t& streamPosition) override;

    std::unique_ptr<juce::MemoryInputStream> mappedStream;

    // block offsets count from the end of the header until a section is
    // mapped, then from the first mapped block
    bool addHeaderSize = true;
    int64_t firstMappedOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RlacMemoryMappedAudioFormatReader)
};

} // namespace rlac
} // namespace runa

#pragma once

#include "modules/sampler/RunaLosslessAudioFormat.h"

namespace runa
{
namespace rlac
{

/** A range of frames of an RLAC reader (plain or memory-mapped) presented as
    a reader of its own, as the samples of a monolith are. Sub-sections of
    one source share its decoder and stream, so their reads are serialised
    by the caller. */
class RlacSubSectionReader : public juce::AudioFormatReader
{
public:
    /** source is not owned. A source that is neither RLAC reader gives an
        empty section whose reads fail. */
    RlacSubSectionReader(juce::AudioFormatReader* source, juce::int64 startFrame, juce::int64 numFrames);

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    void readMaxLevels(juce::int64 startSample, juce::int64 numSamples, juce::Range<float>* results,
                       int numChannelsToRead) override;

    /** Decodes frames from sectionStart on (negative: silence first) into
        target from targetStart on, as 16-bit values with their gain ranges
        or as floats. A mono file or target gets the mono mirror. */
    bool readIntoSampleBuffer(RlacSampleBuffer& target, int targetStart, int frames, juce::int64 sectionStart);

    juce::int64 getStartOffset() const noexcept { return startOffset; }

private:
    juce::int64 startOffset = 0;
    juce::AudioFormatReader* source = nullptr;
    ReaderState* state = nullptr;
    bool oldLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RlacSubSectionReader)
};

} // namespace rlac
} // namespace runa

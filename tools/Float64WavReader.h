#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace runa
{

/** Reads WAV files of 64-bit float samples, which the toolkit's WAV reader
    refuses, into floats. Its chunks may come in any order. */
class Float64WavReader : public juce::AudioFormatReader
{
public:
    /** A reader for a WAV stream of 64-bit float samples with 1 to 64
        channels and a rate above 0, whose frames are bounded by the bytes
        it holds; null for any other stream. */
    static std::unique_ptr<juce::AudioFormatReader> open(std::unique_ptr<juce::InputStream> stream);

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

private:
    explicit Float64WavReader(juce::InputStream* stream);

    juce::int64 dataStart = 0;
};

} // namespace runa

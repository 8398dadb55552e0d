#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace runa
{

/** Writes a WAV file of 32-bit float samples with the header readers expect
    of one: a "fmt " chunk of WAVE_FORMAT_IEEE_FLOAT with its extension size
    (0), and a "fact" chunk with the number of frames. The header goes first
    and again, with the sizes, when the writer ends, so the stream must
    seek. A file past 4 GB is written as RF64: the "JUNK" chunk the header
    starts with becomes its "ds64" chunk. The writer owns the stream. */
class FloatWavWriter : public juce::AudioFormatWriter
{
public:
    FloatWavWriter(juce::OutputStream* stream, double sampleRate, unsigned int numChannels);
    ~FloatWavWriter() override;

    /** The channels' samples are floats, as for every floating-point writer. */
    bool write(const int** samples, int numSamples) override;

    /** The bytes before the samples. */
    static constexpr int headerBytes = 94;

private:
    bool writeHeader();

    juce::int64 headerPosition = 0;
    juce::uint64 frames = 0;
    juce::HeapBlock<float> interleaved;
    size_t capacity = 0;
    bool failed = false;
};

} // namespace runa

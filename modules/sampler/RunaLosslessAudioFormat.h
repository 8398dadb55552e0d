#pragma once

#include "modules/sampler/RlacBlockDecoder.h"
#include "modules/sampler/RlacBlockEncoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace runa
{
namespace rlac
{

/** The header of an RLAC file: version, check word, flags, format byte and
    the block-offset table. Version bytes 0 and 1 mark the old raw layout. */
struct RlacFileHeader
{
    /** Reads the header; a broken one leaves the header invalid with no blocks. */
    void read(juce::InputStream& input);

    int getNumChannels() const;
    double getSampleRate() const;
    int getBitsPerSample() const;

    static int getSampleRateIndex(double sampleRate);

    uint8_t version = 0;
    uint8_t flags = 0;
    uint8_t format = 0;
    int numBlocks = 0;
    std::vector<int32_t> offsets;
    bool valid = false;
    bool oldLayout = false;
    int64_t headerSize = 0;
};

} // namespace rlac

/** Reads RLAC files and the ".ch1" to ".ch5" sample monoliths. */
class RunaLosslessAudioFormatReader : public juce::AudioFormatReader
{
public:
    explicit RunaLosslessAudioFormatReader(juce::InputStream* input);

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** true delivers floats (the default), false 16-bit integers. */
    void setTargetDataFormat(bool deliverFloats);

    const rlac::RlacFileHeader& getHeader() const { return header; }

private:
    bool readOldLayout(int* const* destChannels, int numDestChannels, int startOffset, juce::int64 start,
                       int numSamples);

    rlac::RlacFileHeader header;
    rlac::BlockDecoder decoder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RunaLosslessAudioFormatReader)
};

/** Encodes float audio into RLAC blocks; the file is assembled on flush() or
    destruction, as the header holds the offsets of every block. */
class RunaLosslessAudioFormatWriter : public juce::AudioFormatWriter
{
public:
    using OffsetTable = std::shared_ptr<std::vector<int32_t>>;

    /** The writer holds on to the offset table, so it may outlive its format. */
    RunaLosslessAudioFormatWriter(juce::OutputStream* output, double sampleRate, int numChannels,
                                  OffsetTable offsetTable, int encodeMode);
    ~RunaLosslessAudioFormatWriter() override;

    bool write(const int** samplesToWrite, int numSamples) override;
    bool flush() override;

    /** Keeps the encoded blocks in a temporary file beside the output file
        instead of memory. Refused once samples were written or when the
        output is not a file. */
    bool setUseTemporaryFile(bool shouldUseFile);

    int getEncodeMode() const { return encodeMode; }

private:
    bool finish();

    std::unique_ptr<juce::OutputStream> tempStream;
    juce::MemoryBlock tempData;
    std::unique_ptr<juce::TemporaryFile> tempFile;
    bool usesTempFile = false;
    bool finished = true;
    int64_t bytesEncoded = 0;
    OffsetTable offsetTable;
    rlac::BlockEncoder encoder;
    int encodeMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RunaLosslessAudioFormatWriter)
};

/** The framework's lossless format for 16-bit audio, named "RLAC". */
class RunaLosslessAudioFormat : public juce::AudioFormat
{
public:
    static constexpr int offsetTableSize = 1 << 20;

    RunaLosslessAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::StringArray getQualityOptions() override;
    bool canHandleFile(const juce::File& file) override;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                             unsigned int numberOfChannels, int bitsPerSample,
                                             const juce::StringPairArray& metadataValues,
                                             int qualityOptionIndex) override;

private:
    // reused by the next writer once the last one is gone; a writer created
    // while another still holds it gets a table of its own
    RunaLosslessAudioFormatWriter::OffsetTable offsetTable;
};

} // namespace runa

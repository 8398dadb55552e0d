#pragma once

#include "modules/sampler/RlacBlockDecoder.h"
#include "modules/sampler/RlacBlockEncoder.h"
#include "modules/sampler/RlacSampleBuffer.h"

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

/** What a reader delivers into its destination channels. */
enum class TargetFormat
{
    int16,
    float32
};

/** What every RLAC reader holds (header, block decoder, delivery format)
    and the reads built on it. A sub-section reader reads through the state
    of the reader it was made from. */
class ReaderState
{
public:
    virtual ~ReaderState();

    const RlacFileHeader& getHeader() const noexcept { return header; }

    /** true: floats (the default), false: 16-bit values. */
    bool deliversFloats() const noexcept { return deliverFloats; }

    /** One or two channels from a usable header, else 0. */
    int getNumFileChannels() const noexcept;

    /** N * 4096, or the frames of the old layout. */
    int64_t getNumFrames() const noexcept { return numFrames; }

    /** Version 2 and later: decodes frames from start on into the
        target from targetStart on, seeking only when the decoder does not
        stand there. A block whose offset lies outside the data is silence.
        False for broken data (the rest is silence). */
    bool decodeFrames(RlacSampleBuffer& target, int targetStart, int64_t start, int frames);

    /** Old layout: frames from start on, as 16-bit values or as floats of
        1/32768 per step; a mono file fills a second target channel too.
        False when the frames are not reachable. */
    virtual bool readRawFrames(RlacSampleBuffer& target, int targetStart, int64_t start, int frames) = 0;

protected:
    void readHeader(juce::InputStream& input);

    /** The read of an AudioFormatReader: every destination sample it does
        not reach is silence. */
    bool readIntoDestination(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                             int64_t startSampleInFile, int numSamples);

    /** The stream blocks are decoded from. */
    virtual juce::InputStream* getBlockStream() = 0;

    /** Where block i starts in the block stream; false outside the data. */
    virtual bool getBlockPosition(int block, int64_t& streamPosition) = 0;

    /** Deinterleaves old-layout bytes into the target. */
    void copyRawFrames(const uint8_t* bytes, int frames, RlacSampleBuffer& target, int targetStart) const;

    RlacFileHeader header;
    BlockDecoder decoder;
    bool deliverFloats = true;
    int64_t numFrames = 0;

private:
    juce::HeapBlock<char> discarded;
    size_t discardedSize = 0;
    RlacSampleBuffer destination, view;
};

} // namespace rlac

/** Reads RLAC files and the ".ch1" to ".ch5" sample monoliths. */
class RunaLosslessAudioFormatReader : public juce::AudioFormatReader, public rlac::ReaderState
{
public:
    explicit RunaLosslessAudioFormatReader(juce::InputStream* input);

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** Floats (the default) or 16-bit values. */
    void setTargetDataFormat(rlac::TargetFormat format);

    /** Gives up the stream without deleting it. */
    juce::InputStream* releaseInput() noexcept;

    bool readRawFrames(rlac::RlacSampleBuffer& target, int targetStart, int64_t start, int frames) override;

private:
    juce::InputStream* getBlockStream() override { return input; }
    bool getBlockPosition(int block, int64_t& streamPosition) override;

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

    /** Replaces the encoder's options; before the first write. */
    void setEncoderOptions(const rlac::BlockEncoder::Options& options) { encoder.setOptions(options); }

    /** Room for this many encoded bytes in memory, so that they need not grow. */
    void reserveTemporaryMemory(size_t numBytes);

    /** Keeps the encoded blocks in a temporary file beside the output file
        instead of memory. Refused once samples were written or when the
        output is not a file. */
    bool setUseTemporaryFile(bool shouldUseFile);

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

    /** A reader for RLAC data. A stream of a file with one of the format's
        extensions always gets one (a broken header opens it with length 0);
        any other stream only with a valid header, so that in a manager with
        other formats unknown data finds no reader. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader(const juce::File& file) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader(juce::FileInputStream* fin) override;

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

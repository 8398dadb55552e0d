#include "modules/sampler/RunaLosslessAudioFormat.h"

#include <algorithm>

namespace runa
{
namespace rlac
{

namespace
{
// the rates the header's two rate bits stand for
constexpr double headerSampleRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
} // namespace

void RlacFileHeader::read(juce::InputStream& input)
{
    *this = RlacFileHeader();
    uint8_t v = 0;

    if (input.read(&v, 1) != 1)
        return;

    version = v;

    if (version < 2)
    {
        oldLayout = true;
        valid = true;
        headerSize = 1;
        return;
    }

    const auto checkWord = static_cast<uint32_t>(input.readInt());

    if (!BlockEncoder::isValidCheckWord(checkWord))
        return;

    uint8_t bytes[2];

    if (input.read(bytes, 2) != 2)
        return;

    flags = bytes[0];
    format = bytes[1];
    const int n = input.readInt();
    const auto remaining = input.getTotalLength() >= 0 ? input.getNumBytesRemaining() : int64_t(-1);

    // a count the table or the stream cannot hold marks a broken header
    if (n < 0 || n > RunaLosslessAudioFormat::offsetTableSize || (remaining >= 0 && 4 * int64_t(n) > remaining))
        return;

    std::vector<int32_t> table(static_cast<size_t>(n));
    const auto tableStart = input.getPosition();

    for (auto& o : table)
        o = input.readInt();

    if (input.getPosition() != tableStart + 4 * int64_t(n))
        return;

    offsets = std::move(table);
    numBlocks = n;
    valid = true;
    headerSize = input.getPosition();
}

int RlacFileHeader::getNumChannels() const
{
    if (!valid)
        return 0;

    if (oldLayout)
        return version == 0 ? 2 : 1;

    return (format >> 2) & 0xF;
}

double RlacFileHeader::getSampleRate() const
{
    return valid && !oldLayout ? headerSampleRates[(format >> 6) & 3] : 44100.0;
}

int RlacFileHeader::getBitsPerSample() const
{
    return valid && !oldLayout && (format & 2) != 0 ? 24 : 16;
}

int RlacFileHeader::getSampleRateIndex(double sampleRate)
{
    for (int i = 0; i < 4; ++i)
    {
        if (sampleRate == headerSampleRates[i])
            return i;
    }

    return 0;
}

} // namespace rlac

RunaLosslessAudioFormatReader::RunaLosslessAudioFormatReader(juce::InputStream* in)
    : juce::AudioFormatReader(in, "RLAC")
{
    header.read(*input);
    decoder.setVersion(header.version);
    sampleRate = header.getSampleRate();
    bitsPerSample = static_cast<unsigned int>(header.getBitsPerSample());
    usesFloatingPointData = true;

    // only one or two channels are decodable; other counts read as empty
    const int channels = header.getNumChannels();
    numChannels = channels == 1 || channels == 2 ? static_cast<unsigned int>(channels) : 0;

    if (header.oldLayout)
    {
        const auto total = input->getTotalLength();
        lengthInSamples = numChannels > 0 && total > 1 ? (total - 1) / numChannels / 2 : 0;
    }
    else
    {
        lengthInSamples =
            numChannels > 0 ? static_cast<juce::int64>(header.numBlocks) * rlac::BlockDecoder::blockSize : 0;
    }
}

void RunaLosslessAudioFormatReader::setTargetDataFormat(bool deliverFloats)
{
    usesFloatingPointData = deliverFloats;
}

bool RunaLosslessAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels,
                                                int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                                int numSamples)
{
    if (destChannels == nullptr || numSamples <= 0)
        return true;

    // what lies outside the file or a broken block leaves undecoded reads as
    // silence; 16-bit targets hold two bytes a sample
    const size_t sampleBytes = usesFloatingPointData ? sizeof(float) : sizeof(int16_t);

    for (int c = 0; c < numDestChannels; ++c)
    {
        if (destChannels[c] != nullptr)
            juce::zeromem(reinterpret_cast<char*>(destChannels[c]) +
                              sampleBytes * static_cast<size_t>(startOffsetInDestBuffer),
                          static_cast<size_t>(numSamples) * sampleBytes);
    }

    if (startSampleInFile < 0)
    {
        const auto lead = static_cast<int>(std::min<juce::int64>(numSamples, -startSampleInFile));
        startOffsetInDestBuffer += lead;
        numSamples -= lead;
        startSampleInFile = 0;
    }

    numSamples = static_cast<int>(std::min<juce::int64>(numSamples, lengthInSamples - startSampleInFile));

    if (numSamples <= 0)
        return true;

    if (header.oldLayout)
        return readOldLayout(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    if (startSampleInFile != decoder.getPosition())
    {
        const auto block = static_cast<int>(startSampleInFile / rlac::BlockDecoder::blockSize);

        if (block >= header.numBlocks ||
            !input->setPosition(header.offsets[static_cast<size_t>(block)] + header.headerSize))
            return false;

        decoder.setPosition(static_cast<int64_t>(block) * rlac::BlockDecoder::blockSize);
    }

    rlac::DecodeTarget target;
    target.isFloat = usesFloatingPointData;
    target.size = numSamples;

    for (int c = 0; c < std::min(numDestChannels, 2); ++c)
    {
        if (destChannels[c] == nullptr)
            continue;

        if (usesFloatingPointData)
            target.floats[c] = reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer;
        else
            target.ints[c] = reinterpret_cast<int16_t*>(destChannels[c]) + startOffsetInDestBuffer;
    }

    if (decoder.decode(target, numChannels == 2, *input, startSampleInFile, numSamples))
        return true;

    // the stream stands somewhere inside a block: the next read seeks again
    decoder.setPosition(-1);
    return false;
}

bool RunaLosslessAudioFormatReader::readOldLayout(int* const* destChannels, int numDestChannels, int startOffset,
                                                  juce::int64 start, int numSamples)
{
    const int channels = static_cast<int>(numChannels);

    if (!input->setPosition(1 + 2 * channels * start))
        return false;

    constexpr int chunkBytes = 5760;
    uint8_t buffer[chunkBytes];
    const int framesPerChunk = chunkBytes / (2 * channels);
    int done = 0;

    while (done < numSamples)
    {
        const int frames = std::min(framesPerChunk, numSamples - done);
        const int got = input->read(buffer, frames * 2 * channels) / (2 * channels);

        for (int c = 0; c < std::min(numDestChannels, channels); ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            for (int i = 0; i < got; ++i)
            {
                const auto* p = buffer + 2 * (i * channels + c);
                const auto v = static_cast<int16_t>(p[0] | (p[1] << 8));

                if (usesFloatingPointData)
                    reinterpret_cast<float*>(destChannels[c])[startOffset + done + i] =
                        static_cast<float>(v) * (1.0f / 32768.0f);
                else
                    reinterpret_cast<int16_t*>(destChannels[c])[startOffset + done + i] = v;
            }
        }

        if (got < frames)
            break;

        done += frames;
    }

    return true;
}

RunaLosslessAudioFormatWriter::RunaLosslessAudioFormatWriter(juce::OutputStream* output, double rate, int channels,
                                                             OffsetTable table, int mode)
    : juce::AudioFormatWriter(output, "RLAC", rate, static_cast<unsigned int>(channels), 16),
      offsetTable(std::move(table)), encoder(offsetTable->data(), static_cast<int>(offsetTable->size())),
      encodeMode(mode)
{
    usesFloatingPointData = true;
    tempStream = std::make_unique<juce::MemoryOutputStream>(tempData, false);
    tempData.ensureSize(256);
}

RunaLosslessAudioFormatWriter::~RunaLosslessAudioFormatWriter()
{
    finish();
    tempStream.reset();
    tempFile.reset();
}

bool RunaLosslessAudioFormatWriter::setUseTemporaryFile(bool shouldUseFile)
{
    if (bytesEncoded > 0 || !finished)
        return false;

    if (!shouldUseFile)
    {
        tempStream = std::make_unique<juce::MemoryOutputStream>(tempData, false);
        tempFile.reset();
        usesTempFile = false;
        return true;
    }

    auto* fileOutput = dynamic_cast<juce::FileOutputStream*>(output);

    if (fileOutput == nullptr)
        return false;

    auto temp = std::make_unique<juce::TemporaryFile>(fileOutput->getFile());
    auto stream = std::make_unique<juce::FileOutputStream>(temp->getFile(), 16384);

    if (stream->failedToOpen())
        return false;

    tempStream = std::move(stream);
    tempFile = std::move(temp);
    usesTempFile = true;
    return true;
}

bool RunaLosslessAudioFormatWriter::write(const int** samplesToWrite, int numSamples)
{
    if (samplesToWrite == nullptr || samplesToWrite[0] == nullptr || numSamples <= 0)
        return numSamples == 0;

    finished = false;
    // a stereo file always gets both channel blocks; a missing right channel repeats the left
    const auto* left = reinterpret_cast<const float*>(samplesToWrite[0]);
    const auto* right =
        numChannels > 1 && samplesToWrite[1] != nullptr ? reinterpret_cast<const float*>(samplesToWrite[1]) : left;
    const float* channels[2] = {left, right};
    const bool ok = encoder.encodeBuffer(channels, numChannels > 1 ? 2 : 1, numSamples, *tempStream);
    bytesEncoded = tempStream->getPosition();
    return ok;
}

bool RunaLosslessAudioFormatWriter::flush()
{
    return finish();
}

bool RunaLosslessAudioFormatWriter::finish()
{
    if (finished)
        return true;

    if (output == nullptr)
        return false;

    const int blocks = encoder.getNumBlocksWritten();
    const auto formatByte = static_cast<uint8_t>((rlac::RlacFileHeader::getSampleRateIndex(sampleRate) << 6) |
                                                 ((numChannels & 0xF) << 2) | (bitsPerSample == 24 ? 2 : 0) | 1);
    bool ok = output->writeByte(3) && output->writeInt(static_cast<int>(rlac::BlockEncoder::makeCheckWord())) &&
              output->writeByte(0) && output->writeByte(static_cast<char>(formatByte)) && output->writeInt(blocks);

    for (int i = 0; ok && i < blocks; ++i)
        ok = output->writeInt((*offsetTable)[static_cast<size_t>(i)]);

    if (!ok)
        return false;

    tempStream->flush();
    int64_t copied = 0;

    if (usesTempFile)
    {
        juce::FileInputStream in(tempFile->getFile());

        if (in.openedOk())
            copied = output->writeFromInputStream(in, -1);
    }
    else
    {
        copied = output->write(tempData.getData(), static_cast<size_t>(bytesEncoded)) ? bytesEncoded : 0;
    }

    if (copied != bytesEncoded)
        return false;

    finished = true;
    output->flush();
    tempStream.reset();
    tempFile.reset();
    return true;
}

RunaLosslessAudioFormat::RunaLosslessAudioFormat()
    : juce::AudioFormat("RLAC", juce::StringArray{".rlac", ".ch1", ".ch2", ".ch3", ".ch4", ".ch5"})
{
}

juce::Array<int> RunaLosslessAudioFormat::getPossibleSampleRates()
{
    return {11025, 22050, 32000, 44100, 48000, 88200, 96000};
}

juce::Array<int> RunaLosslessAudioFormat::getPossibleBitDepths()
{
    return {16};
}

juce::StringArray RunaLosslessAudioFormat::getQualityOptions()
{
    return {"EncodeMode"};
}

bool RunaLosslessAudioFormat::canHandleFile(const juce::File& file)
{
    const auto ext = file.getFileExtension();
    return ext == ".rlac" || ext.contains("ch");
}

juce::AudioFormatReader* RunaLosslessAudioFormat::createReaderFor(juce::InputStream* sourceStream, bool)
{
    return sourceStream != nullptr ? new RunaLosslessAudioFormatReader(sourceStream) : nullptr;
}

juce::AudioFormatWriter* RunaLosslessAudioFormat::createWriterFor(juce::OutputStream* streamToWriteTo,
                                                                  double sampleRateToUse, unsigned int numberOfChannels,
                                                                  int, const juce::StringPairArray& metadataValues, int)
{
    if (streamToWriteTo == nullptr || numberOfChannels < 1 || numberOfChannels > 2)
        return nullptr;

    const int mode = metadataValues.getValue("EncodeMode", "Diff") == "Block" ? 0 : 2;

    if (offsetTable == nullptr || offsetTable.use_count() > 1)
        offsetTable = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(offsetTableSize), 0);

    return new RunaLosslessAudioFormatWriter(streamToWriteTo, sampleRateToUse, static_cast<int>(numberOfChannels),
                                             offsetTable, mode);
}

} // namespace runa

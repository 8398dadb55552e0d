/*
 * Reads and writes the RLAC container: a header with a table of block offsets, followed by encoded
 * blocks, or in the old layout one version byte followed by raw 16-bit frames. ReaderState turns a
 * frame request into silence, raw copies or block decoding, and asks the concrete reader for the
 * stream, block positions and raw bytes. The writer encodes into temporary storage and puts the
 * header in front when it finishes. Decoder position, scratch memory and buffer views live on
 * between reads, so reads on one reader must not overlap.
 */
#include "modules/sampler/RunaLosslessAudioFormat.h"

#include "modules/sampler/RlacMemoryMappedAudioFormatReader.h"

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

// Parses from the stream's current position, which must be the start of the file. Fields are reset
// first and valid is set only once a layout has been read completely, so the getters can rely on
// valid alone after any early return.
void RlacFileHeader::read(juce::InputStream& input)
{
    *this = RlacFileHeader();
    uint8_t v = 0;

    if (input.read(&v, 1) != 1)
        return;

    version = v;

    if (version < 2)
    {
        // The old layout has just the version byte, so the sample data starts at byte 1 and there
        // is no offset table.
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
    // A stream of unknown length gives -1, which skips the size check below. That check multiplies
    // in 64 bits, so a huge count cannot wrap round and pass.
    const auto remaining = input.getTotalLength() >= 0 ? input.getNumBytesRemaining() : int64_t(-1);

    // a count the table or the stream cannot hold marks a broken header
    if (n < 0 || n > RunaLosslessAudioFormat::offsetTableSize || (remaining >= 0 && 4 * int64_t(n) > remaining))
        return;

    std::vector<int32_t> table(static_cast<size_t>(n));
    const auto tableStart = input.getPosition();

    for (auto& o : table)
        o = input.readInt();

    // readInt returns 0 at the end of a stream, which looks like a real offset, so only the
    // position shows that the table was cut short.
    if (input.getPosition() != tableStart + 4 * int64_t(n))
        return;

    offsets = std::move(table);
    numBlocks = n;
    valid = true;
    // Block offsets count from here. The fields take 1 + 4 + 1 + 1 + 4 bytes and the table 4 per
    // block, so two blocks give 19.
    headerSize = input.getPosition();
}

int RlacFileHeader::getNumChannels() const
{
    if (!valid)
        return 0;

    // In the old layout the version itself tells the channel count: 0 is stereo, 1 is mono.
    if (oldLayout)
        return version == 0 ? 2 : 1;

    // Bits 2 to 5 hold the count. Format byte 73 (binary 01001001) gives 18 & 15 = 2 channels,
    // rate index 1 for 48000, and 16 bits because bit 1 is clear.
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

// The comparison is exact, and a rate outside the table gives index 0, the entry for 44100.
int RlacFileHeader::getSampleRateIndex(double sampleRate)
{
    for (int i = 0; i < 4; ++i)
    {
        if (sampleRate == headerSampleRates[i])
            return i;
    }

    return 0;
}

//==============================================================================
ReaderState::~ReaderState() = default;

// Must run before any read, since it sets the decoder's version and numFrames.
void ReaderState::readHeader(juce::InputStream& input)
{
    header.read(input);
    decoder.setVersion(header.version);
    const int channels = getNumFileChannels();

    // An unreadable header ends up here too, which also keeps zero out of the division below.
    if (channels == 0)
        numFrames = 0;
    else if (header.oldLayout)
        numFrames = std::max<int64_t>(0, (input.getTotalLength() - 1) / channels / 2);
    else
        numFrames = static_cast<int64_t>(header.numBlocks) * BlockDecoder::blockSize;
}

int ReaderState::getNumFileChannels() const noexcept
{
    // only one or two channels are decodable; other counts read as empty
    const int channels = header.getNumChannels();
    return channels == 1 || channels == 2 ? channels : 0;
}

// Zeroes the whole request first, then narrows it to the frames the file holds. Whatever lies
// before the start, past the end or in channels the file lacks is therefore already silent, and
// such requests succeed.
bool ReaderState::readIntoDestination(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      int64_t startSampleInFile, int numSamples)
{
    if (destChannels == nullptr || numSamples <= 0)
        return true;

    // 16-bit targets hold two bytes a sample
    const size_t sampleBytes = deliverFloats ? sizeof(float) : sizeof(int16_t);
    const auto destAt = [&](int c, int frame)
    { return reinterpret_cast<char*>(destChannels[c]) + sampleBytes * static_cast<size_t>(frame); };

    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            juce::zeromem(destAt(c, startOffsetInDestBuffer), static_cast<size_t>(numSamples) * sampleBytes);

    if (startSampleInFile < 0)
    {
        // A start of -100 with 512 samples moves the destination on by 100 and leaves 412 to read
        // from frame 0.
        const auto lead = static_cast<int>(std::min<int64_t>(numSamples, -startSampleInFile));
        startOffsetInDestBuffer += lead;
        numSamples -= lead;
        startSampleInFile = 0;
    }

    numSamples = static_cast<int>(std::min<int64_t>(numSamples, numFrames - startSampleInFile));
    const int channels = std::min({numDestChannels, 2, getNumFileChannels()});

    if (numSamples <= 0 || channels <= 0)
        return true;

    // a channel nobody wants is decoded into scratch memory
    void* pointers[2] = {};

    for (int c = 0; c < channels; ++c)
    {
        if (destChannels[c] != nullptr)
        {
            pointers[c] = destAt(c, startOffsetInDestBuffer);
            continue;
        }

        const auto needed = static_cast<size_t>(numSamples) * sampleBytes;

        // The scratch memory only grows and is kept for later reads. Two unwanted channels can
        // share it because nobody reads the result.
        if (discardedSize < needed)
        {
            discarded.allocate(needed, false);
            discardedSize = needed;
        }

        pointers[c] = discarded.get();
    }

    // the destination's maps and ranges are kept from read to read
    if (deliverFloats)
        destination.referTo(reinterpret_cast<float* const*>(pointers), channels, numSamples);
    else
        destination.referTo(reinterpret_cast<int16_t* const*>(pointers), channels, numSamples);

    if (header.oldLayout)
        return readRawFrames(destination, 0, startSampleInFile, numSamples);

    return decodeFrames(destination, 0, startSampleInFile, numSamples);
}

// Decodes into target from targetStart on; start must not be negative. The loop goes round only
// for blocks that cannot be reached, and the first reachable one hands all remaining frames to the
// decoder in a single call.
bool ReaderState::decodeFrames(RlacSampleBuffer& target, int targetStart, int64_t start, int frames)
{
    auto* in = getBlockStream();
    frames = std::min(frames, target.getNumSamples() - targetStart);

    if (in == nullptr || frames <= 0 || targetStart < 0)
        return frames <= 0;

    const bool stereo = getNumFileChannels() == 2;

    for (int done = 0; done < frames;)
    {
        const int64_t at = start + done;

        // Frame 10000 lies in block 2 when blocks hold 4096 frames. The stream goes to that
        // block's start, the decoder's position becomes 8192, and decode is still given 10000 as
        // the wanted frame.
        if (at != decoder.getPosition())
        {
            const auto block = at / BlockDecoder::blockSize;
            int64_t streamPosition = 0;

            // a read that continues where the last one ended does not seek
            if (block >= header.numBlocks || !getBlockPosition(static_cast<int>(block), streamPosition) ||
                !in->setPosition(streamPosition))
            {
                // the table places this block outside the data: it reads as silence
                const auto n =
                    static_cast<int>(std::min<int64_t>(frames - done, (block + 1) * BlockDecoder::blockSize - at));
                target.clear(targetStart + done, n);
                // No frame of the file has this position, so the next pass or read has to seek
                // instead of continuing from a stale place in the stream.
                decoder.setPosition(-1);
                done += n;
                continue;
            }

            decoder.setPosition(block * BlockDecoder::blockSize);
        }

        const int destination = targetStart + done;

        // At destination 0 the target can be decoded into directly, as its gain maps and ranges
        // already count from its own first sample.
        if (destination == 0)
            return decoder.decode(target, stereo, *in, at, frames - done);

        // the view keeps its maps and ranges from read to read
        view.referTo(target, destination);
        const bool ok = decoder.decode(view, stereo, *in, at, frames - done);

        // The view's ranges count from the view's start, so they are handed over with the offset.
        // Without this step the 16-bit samples in target would lose the shifts they were stored
        // with.
        if (!target.isFloatingPoint())
            target.addGainRangesFrom(view, destination);

        return ok;
    }

    return true;
}

// bytes holds interleaved little-endian 16-bit frames. In a stereo file the right sample of frame
// 3 starts at byte 2 * (3 * 2 + 1) = 14. Float targets get the value divided by 32768, so 16384
// becomes 0.5.
void ReaderState::copyRawFrames(const uint8_t* bytes, int frames, RlacSampleBuffer& target, int targetStart) const
{
    const int fileChannels = getNumFileChannels();

    for (int c = 0; c < target.getNumChannels(); ++c)
    {
        auto* d = target.getWritePointer(c, targetStart);

        if (d == nullptr || fileChannels == 0)
            continue;

        // a mono file fills every target channel
        const int from = fileChannels == 1 ? 0 : c;

        for (int i = 0; i < frames; ++i)
        {
            const auto* p = bytes + 2 * (i * fileChannels + from);
            const auto v = static_cast<int16_t>(p[0] | (p[1] << 8));

            if (target.isFloatingPoint())
                static_cast<float*>(d)[i] = static_cast<float>(v) * (1.0f / 32768.0f);
            else
                static_cast<int16_t*>(d)[i] = v;
        }
    }
}

} // namespace rlac

//==============================================================================
RunaLosslessAudioFormatReader::RunaLosslessAudioFormatReader(juce::InputStream* in)
    : juce::AudioFormatReader(in, "RLAC")
{
    // The fields below come from the parsed header, so this has to be first. A header that could
    // not be read gives 0 channels and length 0.
    readHeader(*input);
    sampleRate = header.getSampleRate();
    bitsPerSample = static_cast<unsigned int>(header.getBitsPerSample());
    usesFloatingPointData = true;
    numChannels = static_cast<unsigned int>(getNumFileChannels());
    lengthInSamples = numFrames;
}

// Both flags change together: deliverFloats sets the sample width that reads write, and
// usesFloatingPointData tells JUCE callers how to interpret it. Destination buffers must match the
// chosen format.
void RunaLosslessAudioFormatReader::setTargetDataFormat(rlac::TargetFormat format)
{
    deliverFloats = format == rlac::TargetFormat::float32;
    usesFloatingPointData = deliverFloats;
}

juce::InputStream* RunaLosslessAudioFormatReader::releaseInput() noexcept
{
    // The base class deletes input in its destructor, so clearing the member passes ownership to
    // the caller.
    auto* in = input;
    input = nullptr;
    return in;
}

bool RunaLosslessAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels,
                                                int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                                int numSamples)
{
    return readIntoDestination(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
}

// block must be below header.numBlocks, which decodeFrames tests first, as the table is indexed
// unchecked. With a header of 19 bytes, offset 500 means stream position 519. A stream of unknown
// length skips the end test.
bool RunaLosslessAudioFormatReader::getBlockPosition(int block, int64_t& streamPosition)
{
    const auto offset = header.offsets[static_cast<size_t>(block)];
    const auto total = input->getTotalLength();
    streamPosition = offset + header.headerSize;
    return offset >= 0 && (total < 0 || streamPosition < total);
}

bool RunaLosslessAudioFormatReader::readRawFrames(rlac::RlacSampleBuffer& target, int targetStart, int64_t start,
                                                  int frames)
{
    const int channels = getNumFileChannels();

    // Skips the version byte and the frames before start: stereo frame 100 begins at byte 1 + 4 *
    // 100 = 401.
    if (channels == 0 || start < 0 || !input->setPosition(1 + 2 * channels * start))
        return false;

    constexpr int chunkBytes = 5760;
    uint8_t buffer[chunkBytes];
    // 5760 bytes hold 1440 stereo or 2880 mono frames, so no frame is split between two chunks.
    const int framesPerChunk = chunkBytes / (2 * channels);

    for (int done = 0; done < frames;)
    {
        const int n = std::min(framesPerChunk, frames - done);
        // A read error of -1 counts as nothing read, and the division drops an incomplete last
        // frame: 7 stereo bytes give one frame.
        const int got = std::max(0, input->read(buffer, n * 2 * channels)) / (2 * channels);
        copyRawFrames(buffer, got, target, targetStart + done);
        done += got;

        // what the file does not hold is silence
        if (got < n)
        {
            target.clear(targetStart + done, frames - done);
            break;
        }
    }

    return true;
}

// table has been moved from when the encoder is built, so the encoder gets its pointer from the
// offsetTable member. It fills that table while encoding, and the shared ownership keeps the
// memory alive for finish.
RunaLosslessAudioFormatWriter::RunaLosslessAudioFormatWriter(juce::OutputStream* output, double rate, int channels,
                                                             OffsetTable table, int mode)
    : juce::AudioFormatWriter(output, "RLAC", rate, static_cast<unsigned int>(channels), 16),
      offsetTable(std::move(table)), encoder(offsetTable->data(), static_cast<int>(offsetTable->size())),
      encodeMode(mode)
{
    // Makes JUCE pass float data through the int pointers of write, which casts them back.
    usesFloatingPointData = true;
    tempStream = std::make_unique<juce::MemoryOutputStream>(tempData, false);
    tempData.ensureSize(256);
}

// finish has to run here because the base class deletes output afterwards. The stream goes before
// the temporary file so that the file is closed when it is deleted.
RunaLosslessAudioFormatWriter::~RunaLosslessAudioFormatWriter()
{
    finish();
    tempStream.reset();
    tempFile.reset();
}

void RunaLosslessAudioFormatWriter::reserveTemporaryMemory(size_t numBytes)
{
    if (!usesTempFile)
        tempData.ensureSize(numBytes);
}

bool RunaLosslessAudioFormatWriter::setUseTemporaryFile(bool shouldUseFile)
{
    // Storage can be changed only before anything is encoded, since blocks already written to the
    // old stream would not be carried over.
    if (bytesEncoded > 0 || !finished)
        return false;

    if (!shouldUseFile)
    {
        tempStream = std::make_unique<juce::MemoryOutputStream>(tempData, false);
        tempFile.reset();
        usesTempFile = false;
        return true;
    }

    // The temporary file is created beside the destination, so this needs an output that is a
    // file.
    auto* fileOutput = dynamic_cast<juce::FileOutputStream*>(output);

    if (fileOutput == nullptr)
        return false;

    auto temp = std::make_unique<juce::TemporaryFile>(fileOutput->getFile());
    auto stream = std::make_unique<juce::FileOutputStream>(temp->getFile(), 16384);

    // The new stream and file are still locals at this point, so a failure leaves the current
    // storage in use.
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
    // This is the total so far, not the size of this call's data; finish compares the copied bytes
    // with it.
    bytesEncoded = tempStream->getPosition();
    return ok;
}

bool RunaLosslessAudioFormatWriter::flush()
{
    // Completes the file and releases the temporary stream, so it belongs after the last write.
    return finish();
}

// The block count and offsets are known only after encoding, which is why the header is written
// now and the encoded data copied behind it. The field order must match RlacFileHeader::read.
bool RunaLosslessAudioFormatWriter::finish()
{
    if (finished)
        return true;

    if (output == nullptr)
        return false;

    const int blocks = encoder.getNumBlocksWritten();
    // 48000 Hz, stereo and 16 bits give 64 + 8 + 0 + 1 = 73.
    const auto formatByte = static_cast<uint8_t>((rlac::RlacFileHeader::getSampleRateIndex(sampleRate) << 6) |
                                                 ((numChannels & 0xF) << 2) | (bitsPerSample == 24 ? 2 : 0) | 1);
    bool ok = output->writeByte(3) && output->writeInt(static_cast<int>(rlac::BlockEncoder::makeCheckWord())) &&
              output->writeByte(0) && output->writeByte(static_cast<char>(formatByte)) && output->writeInt(blocks);

    for (int i = 0; ok && i < blocks; ++i)
        ok = output->writeInt((*offsetTable)[static_cast<size_t>(i)]);

    if (!ok)
        return false;

    // The temporary file is read back through a second stream, so buffered bytes have to reach it
    // first.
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
        // Only the encoded bytes are copied, as the memory block may have been reserved larger
        // than that.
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
    // The second test is wider than the extension list: .ch6 passes as well.
    return ext == ".rlac" || ext.contains("ch");
}

juce::AudioFormatReader* RunaLosslessAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                                  bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    const auto* fileStream = dynamic_cast<juce::FileInputStream*>(sourceStream);
    const bool namedAsRlac = fileStream != nullptr && canHandleFile(fileStream->getFile());
    auto reader = std::make_unique<RunaLosslessAudioFormatReader>(sourceStream);

    // A file with a matching name gets a reader even when its length is 0; other streams need a
    // header that gives frames.
    if (namedAsRlac || reader->lengthInSamples > 0)
        return reader.release();

    // The reader took ownership of the stream, so it is taken back before the reader is destroyed;
    // otherwise a caller who asked to keep it would hold a deleted stream.
    auto* refused = reader->releaseInput();

    if (deleteStreamIfOpeningFails)
        delete refused;

    return nullptr;
}

juce::MemoryMappedAudioFormatReader* RunaLosslessAudioFormat::createMemoryMappedReader(const juce::File& file)
{
    return createMemoryMappedReader(new juce::FileInputStream(file));
}

juce::MemoryMappedAudioFormatReader* RunaLosslessAudioFormat::createMemoryMappedReader(juce::FileInputStream* fin)
{
    if (fin == nullptr)
        return nullptr;

    if (fin->failedToOpen())
    {
        delete fin;
        return nullptr;
    }

    const auto file = fin->getFile();
    // details serves to parse the header and owns fin, which is deleted with it on return. The
    // mapped reader gets the file, not the stream.
    const RunaLosslessAudioFormatReader details(fin);
    return new rlac::RlacMemoryMappedAudioFormatReader(file, details, 0, details.lengthInSamples,
                                                       std::max(1, 2 * static_cast<int>(details.numChannels)));
}

juce::AudioFormatWriter* RunaLosslessAudioFormat::createWriterFor(juce::OutputStream* streamToWriteTo,
                                                                  double sampleRateToUse, unsigned int numberOfChannels,
                                                                  int, const juce::StringPairArray& metadataValues, int)
{
    // A refused stream is not deleted and stays with the caller.
    if (streamToWriteTo == nullptr || numberOfChannels < 1 || numberOfChannels > 2)
        return nullptr;

    const int mode = metadataValues.getValue("EncodeMode", "Diff") == "Block" ? 0 : 2;

    // A count above 1 means an earlier writer still holds the table, so a new one is made rather
    // than overwriting its offsets. Otherwise the table is reused; old entries do no harm, as
    // finish writes only those of the blocks encoded.
    if (offsetTable == nullptr || offsetTable.use_count() > 1)
        offsetTable = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(offsetTableSize), 0);

    return new RunaLosslessAudioFormatWriter(streamToWriteTo, sampleRateToUse, static_cast<int>(numberOfChannels),
                                             offsetTable, mode);
}

} // namespace runa

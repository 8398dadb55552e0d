/*
 * Reads samples from a memory-mapped part of a file. The constructor takes the format from the
 * file's own header; mapSectionOfFile() maps whole blocks and lays mappedStream over them, and
 * getBlockPosition() turns block numbers into positions in that stream. A section must be mapped
 * before samples can be read. Files in the old layout use the base class mapping instead, with a
 * fixed number of bytes per frame.
 */
#include "modules/sampler/RlacMemoryMappedAudioFormatReader.h"

#include <algorithm>

namespace runa
{
namespace rlac
{

RlacMemoryMappedAudioFormatReader::RlacMemoryMappedAudioFormatReader(const juce::File& f,
                                                                     const juce::AudioFormatReader& details,
                                                                     juce::int64 dataStart, juce::int64 dataLength,
                                                                     int frameBytes)
    : juce::MemoryMappedAudioFormatReader(f, details, dataStart, dataLength, frameBytes)
{
    juce::FileInputStream in(file);

    if (in.openedOk())
        readHeader(in);

    // From here on the values found in the header replace those the base class copied from
    // details.
    numChannels = static_cast<unsigned int>(getNumFileChannels());
    lengthInSamples = numFrames;
    sampleRate = header.getSampleRate();
    bitsPerSample = static_cast<unsigned int>(header.getBitsPerSample());
    usesFloatingPointData = true;

    if (header.oldLayout)
    {
        // Old files hold plain 16-bit frames after one leading byte, so a frame is found by
        // arithmetic: in stereo, frame 10 starts at 1 + 10 * 4 = 41. The lower bound of 1 keeps
        // the base class from dividing by zero when there are no channels.
        bytesPerFrame = std::max(1, 2 * static_cast<int>(numChannels));
        dataChunkStart = 1;
        dataLength = std::max<juce::int64>(0, file.getSize() - 1);
    }
}

void RlacMemoryMappedAudioFormatReader::setTargetDataFormat(TargetFormat format)
{
    // JUCE uses usesFloatingPointData to tell whether the int destination buffers really hold
    // floats, so both flags have to change together.
    deliverFloats = format == TargetFormat::float32;
    usesFloatingPointData = deliverFloats;
}

bool RlacMemoryMappedAudioFormatReader::mapSectionOfFile(juce::Range<juce::int64> samplesToMap)
{
    if (header.oldLayout)
        return numChannels > 0 && juce::MemoryMappedAudioFormatReader::mapSectionOfFile(samplesToMap);

    // The stream points into the mapping without owning it, so it is released first. With the
    // section emptied and the position at -1, a failure further down leaves nothing of the
    // previous mapping in use.
    mappedStream.reset();
    map.reset();
    mappedSection = {};
    decoder.setPosition(-1);

    const int n = header.numBlocks;

    if (numChannels == 0 || n == 0)
        return false;

    const auto fileSize = file.getSize();
    const auto& offsets = header.offsets;
    dataChunkStart = offsets[0] + header.headerSize;
    dataLength = fileSize - dataChunkStart;

    const auto blockOf = [n](juce::int64 frame)
    { return static_cast<int>(juce::jlimit<juce::int64>(0, n - 1, frame / BlockDecoder::blockSize)); };

    // from the block of the first frame to the start of the block after the
    // one that holds the end, or to the end of the file
    const int first = blockOf(samplesToMap.getStart());
    const juce::int64 firstByte = offsets[static_cast<size_t>(first)] + header.headerSize;
    int last = n - 1;
    juce::int64 lastByte = fileSize;

    if (samplesToMap.getEnd() < lengthInSamples)
    {
        // The end is exclusive, yet the block it falls into is mapped too: frames 0 to 4096 of a
        // ten-block file map blocks 0 and 1. If no block follows, there is no next offset and the
        // mapping runs to the end of the file.
        const int holding = blockOf(samplesToMap.getEnd());

        if (holding + 1 < n)
        {
            last = holding;
            lastByte = offsets[static_cast<size_t>(holding + 1)] + header.headerSize;
        }
    }

    // The offsets come from the file and may be negative, out of order or past its end; such a
    // range is refused before anything is mapped.
    if (offsets[static_cast<size_t>(first)] < 0 || firstByte >= fileSize || lastByte <= firstByte)
        return false;

    map = std::make_unique<juce::MemoryMappedFile>(file, juce::Range<juce::int64>(firstByte, lastByte),
                                                   juce::MemoryMappedFile::readOnly);
    // The mapping can start earlier than asked: with 4096-byte pages and firstByte = 5000 it
    // starts at 4096, and the stream has to begin 904 bytes in.
    const auto mapped = map->getRange();

    if (map->getData() == nullptr || mapped.getEnd() <= firstByte)
    {
        map.reset();
        return false;
    }

    // The section covers whole blocks and can be wider than the request. Its end is cut at
    // lengthInSamples, as the last block may contain padding.
    mappedSection = {
        static_cast<juce::int64>(first) * BlockDecoder::blockSize,
        std::min<juce::int64>(lengthInSamples, static_cast<juce::int64>(last + 1) * BlockDecoder::blockSize)};

    // the mapping starts at a page boundary at or before the first block
    mappedStream = std::make_unique<juce::MemoryInputStream>(static_cast<const char*>(map->getData()) +
                                                                 (firstByte - mapped.getStart()),
                                                             static_cast<size_t>(mapped.getEnd() - firstByte), false);
    // Position 0 of the stream is now the first mapped block, so block positions are differences:
    // with a first offset of 20000, a block at offset 23000 lies at 3000. The decoder is set to
    // the same block to agree with the stream.
    addHeaderSize = false;
    firstMappedOffset = offsets[static_cast<size_t>(first)];
    decoder.setPosition(mappedSection.getStart());
    return true;
}

bool RlacMemoryMappedAudioFormatReader::getBlockPosition(int block, int64_t& streamPosition)
{
    if (mappedStream == nullptr)
        return false;

    const auto offset = header.offsets[static_cast<size_t>(block)];
    streamPosition = addHeaderSize ? offset + header.headerSize : offset - firstMappedOffset;
    // Blocks ahead of the mapped section give a negative position and blocks behind it one past
    // the stream's length; both are refused.
    return offset >= 0 && streamPosition >= 0 && streamPosition < mappedStream->getTotalLength();
}

bool RlacMemoryMappedAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels,
                                                    int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                                    int numSamples)
{
    if (map == nullptr)
        return false;

    return readIntoDestination(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
}

bool RlacMemoryMappedAudioFormatReader::readRawFrames(RlacSampleBuffer& target, int targetStart, int64_t start,
                                                      int frames)
{
    // The copy works on a bare pointer into the mapping, so the whole range has to lie inside the
    // mapped section, not just its first frame.
    if (map == nullptr || frames <= 0 || !mappedSection.contains(juce::Range<juce::int64>(start, start + frames)))
        return false;

    copyRawFrames(static_cast<const uint8_t*>(sampleToPointer(start)), frames, target, targetStart);
    return true;
}

void RlacMemoryMappedAudioFormatReader::getSample(juce::int64, float* result) const noexcept
{
    result[0] = 0.0f;
}

} // namespace rlac
} // namespace runa

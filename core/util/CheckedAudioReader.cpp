#include "core/util/CheckedAudioReader.h"

#include "core/util/Utf8.h"
#include "core/util/XmlNestingCheck.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace runa
{

namespace checked_audio_reader_cpp
{
std::uint32_t bigEndian32(const std::uint8_t* b)
{
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

int bigEndian16(const std::uint8_t* b)
{
    return (b[0] << 8) | b[1];
}

std::uint32_t littleEndian32(const std::uint8_t* b)
{
    return (static_cast<std::uint32_t>(b[3]) << 24) | (static_cast<std::uint32_t>(b[2]) << 16) |
           (static_cast<std::uint32_t>(b[1]) << 8) | static_cast<std::uint32_t>(b[0]);
}

/** Whether the markers of a "MARK" chunk's body fit in it: each takes an
    identifier, a position and a padded name. */
bool marksFitInChunk(juce::InputStream& in, std::int64_t chunkSize)
{
    std::uint8_t count[2];

    if (chunkSize < 2 || in.read(count, 2) != 2)
        return false;

    std::int64_t used = 2;

    for (int i = bigEndian16(count); i > 0; --i)
    {
        std::uint8_t head[7];

        if (used + 7 > chunkSize || in.read(head, 7) != 7)
            return false;

        // the name: a count byte and the text, padded to an even length
        const auto nameLength = static_cast<std::int64_t>(head[6]);
        const auto skipped = nameLength + ((nameLength + 1) % 2);
        used += 7 + skipped;

        if (used > chunkSize || !in.setPosition(in.getPosition() + skipped))
            return false;
    }

    return true;
}

/** Whether the toolkit's XML parser, which its WAV reader hands an iXML or
    axml chunk to, can take the chunk's bytes: the text up to the first zero
    byte passes the nesting check (no document type, no processing
    instruction after the root's start, no reference the parser reads past
    the text on, no nesting deeper than 256 levels), and holds no element of
    more attributes, no more distinct names and no value of more references
    than the parser reads in time that grows with their number. */
bool isSafeXmlChunk(const std::uint8_t* bytes, std::size_t size)
{
    constexpr int maxDepth = 256, maxAttributes = 1 << 11, maxNames = 1 << 16, maxReferences = 32;

    size = static_cast<std::size_t>(std::find(bytes, bytes + size, 0) - bytes);

    if (size > static_cast<std::size_t>(CheckedAudioReader::maxXmlChunkBytes) || !Utf8::isWellFormed(bytes, size))
        return false;

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    std::vector<XmlNestingCheck::ValueWithReferences> values;
    XmlNestingCheck::Names names;

    if (XmlNestingCheck::isUnsafeToParse(text, maxDepth, values, names) || names.mostAttributes > maxAttributes ||
        names.numDistinct > maxNames)
        return false;

    for (const auto& v : values)
        if (v.numReferences > maxReferences)
            return false;

    return true;
}

/** The places of the chunk names of a WAV stream's iXML and axml chunks that
    fail isSafeXmlChunk, walking the chunks as the toolkit's reader does (an
    RF64 file's audio by the length of its "ds64" chunk). The position is
    reset. */
std::vector<std::int64_t> unsafeXmlChunks(juce::InputStream& in)
{
    std::vector<std::int64_t> places;
    const auto start = in.getPosition();
    const auto total = in.getTotalLength();
    std::uint8_t header[12];

    if (total < 12 || in.read(header, 12) != 12 || std::memcmp(header + 8, "WAVE", 4) != 0 ||
        (std::memcmp(header, "RIFF", 4) != 0 && std::memcmp(header, "RF64", 4) != 0))
    {
        in.setPosition(start);
        return places;
    }

    const bool isRF64 = std::memcmp(header, "RF64", 4) == 0;
    std::int64_t rf64DataLength = 0;
    bool first = true;

    while (in.getPosition() + 8 <= total)
    {
        std::uint8_t chunk[8];
        const auto at = in.getPosition();

        if (in.read(chunk, 8) != 8)
            break;

        const auto body = in.getPosition();
        auto size = static_cast<std::int64_t>(littleEndian32(chunk + 4));

        if (isRF64 && first)
        {
            // without it the toolkit reads no chunk of an RF64 file
            std::uint8_t lengths[16];

            if (std::memcmp(chunk, "ds64", 4) != 0 || size < 28 || in.read(lengths, 16) != 16)
                break;

            std::uint64_t length = 0;

            for (int i = 8; --i >= 0;)
                length = (length << 8) | lengths[8 + i];

            rf64DataLength = static_cast<std::int64_t>(length);
        }
        else if (isRF64 && std::memcmp(chunk, "data", 4) == 0 && rf64DataLength > 0)
        {
            size = rf64DataLength;
        }
        else if (std::memcmp(chunk, "iXML", 4) == 0 || std::memcmp(chunk, "axml", 4) == 0)
        {
            juce::MemoryBlock bytes;
            const bool fits = size <= CheckedAudioReader::maxXmlChunkBytes && body + size <= total &&
                              in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(size)) == static_cast<size_t>(size);

            if (!fits || !isSafeXmlChunk(static_cast<const std::uint8_t*>(bytes.getData()), bytes.getSize()))
                places.push_back(at);
        }

        first = false;

        if (size < 0 || !in.setPosition(body + size + (size & 1)))
            break;
    }

    in.setPosition(start);
    return places;
}

/** A stream read as another, except that the chunks whose names lie at the
    given places are named "JUNK", which the toolkit's readers pass by. */
class ChunkHidingStream final : public juce::InputStream
{
public:
    ChunkHidingStream(std::unique_ptr<juce::InputStream> s, std::vector<std::int64_t> places)
        : source(std::move(s)), hidden(std::move(places))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 p) override { return source->setPosition(p); }

    int read(void* destination, int numBytes) override
    {
        const auto start = source->getPosition();
        const auto numRead = source->read(destination, numBytes);
        auto* bytes = static_cast<char*>(destination);

        // the places are in order: only those whose name meets what was read
        for (auto it = std::lower_bound(hidden.begin(), hidden.end(), start - 3);
             it != hidden.end() && *it < start + numRead; ++it)
            for (int k = 0; k < 4; ++k)
                if (*it + k >= start && *it + k < start + numRead)
                    bytes[*it + k - start] = "JUNK"[k];

        return numRead;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<std::int64_t> hidden;
};

/** The stream, or a stream that hides its iXML and axml chunks the toolkit's
    XML parser cannot take. */
std::unique_ptr<juce::InputStream> withUnsafeXmlChunksHidden(std::unique_ptr<juce::InputStream> stream)
{
    auto places = unsafeXmlChunks(*stream);

    if (places.empty())
        return stream;

    return std::make_unique<ChunkHidingStream>(std::move(stream), std::move(places));
}

/** The frames the reader's stream can hold at most. */
std::int64_t plausibleLength(const juce::AudioFormatReader& reader)
{
    const auto length = juce::jmax<std::int64_t>(0, reader.lengthInSamples);
    const std::int64_t total = reader.input != nullptr ? reader.input->getTotalLength() : -1;

    if (total < 0)
        return length;

    const auto& name = reader.getFormatName();

    if (name == "WAV file" || name == "AIFF file")
        return std::min(length, total / (static_cast<std::int64_t>(reader.numChannels) * (reader.bitsPerSample / 8)));

    return std::min(length, total * CheckedAudioReader::maxFramesPerByte);
}

/** The frames of a WAV stream's "data" chunk when it comes before its
    "fmt " chunk (a legal order the toolkit's reader counts as no frames);
    -1 for any other stream. The position is reset. */
std::int64_t framesOfDataBeforeFormat(juce::InputStream& in, int frameBytes)
{
    const auto start = in.getPosition();
    const auto total = in.getTotalLength();
    std::uint8_t header[12];
    std::int64_t frames = -1;

    if (frameBytes > 0 && in.setPosition(0) && in.read(header, 12) == 12 && std::memcmp(header + 8, "WAVE", 4) == 0 &&
        (std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "RF64", 4) == 0))
    {
        std::int64_t rf64DataSize = -1;

        while (in.getPosition() + 8 <= total)
        {
            std::uint8_t chunk[8];

            if (in.read(chunk, 8) != 8)
                break;

            const auto body = in.getPosition();
            const auto size = static_cast<std::int64_t>(littleEndian32(chunk + 4));

            if (std::memcmp(chunk, "fmt ", 4) == 0)
                break;

            if (std::memcmp(chunk, "ds64", 4) == 0 && size >= 28)
            {
                std::uint8_t sizes[16];

                if (in.read(sizes, 16) == 16)
                    rf64DataSize = static_cast<std::int64_t>(littleEndian32(sizes + 8)) |
                                   (static_cast<std::int64_t>(littleEndian32(sizes + 12)) << 32);
            }

            if (std::memcmp(chunk, "data", 4) == 0)
            {
                const auto dataSize = std::memcmp(header, "RF64", 4) == 0 && rf64DataSize >= 0 ? rf64DataSize : size;
                frames = dataSize / frameBytes;
                break;
            }

            if (!in.setPosition(body + size + (size & 1)))
                break;
        }
    }

    in.setPosition(start);
    return frames;
}

/** A WAV reader that found its "data" chunk before its "fmt " chunk gets
    the frames of that chunk. */
void countDataBeforeFormat(juce::AudioFormatReader& reader)
{
    if (reader.lengthInSamples != 0 || reader.input == nullptr || reader.getFormatName() != "WAV file")
        return;

    const auto frameBytes = static_cast<int>(reader.numChannels * (reader.bitsPerSample / 8));

    if (const auto frames = framesOfDataBeforeFormat(*reader.input, frameBytes); frames > 0)
        reader.lengthInSamples = frames;
}

std::unique_ptr<juce::AudioFormatReader> checked(juce::AudioFormatReader* opened)
{
    std::unique_ptr<juce::AudioFormatReader> reader(opened);

    if (reader == nullptr || reader->bitsPerSample < 8 || reader->numChannels == 0 ||
        reader->numChannels > static_cast<unsigned int>(CheckedAudioReader::maxChannels))
        return nullptr;

    countDataBeforeFormat(*reader);
    reader->lengthInSamples = plausibleLength(*reader);
    return reader;
}
} // namespace checked_audio_reader_cpp

bool CheckedAudioReader::isReadable(juce::InputStream& in)
{
    using namespace checked_audio_reader_cpp;

    const auto start = in.getPosition();
    const auto total = in.getTotalLength();
    std::uint8_t header[12];

    if (total < 12 || in.read(header, 12) != 12)
    {
        in.setPosition(start);
        return true;
    }

    const bool isAiff = std::memcmp(header, "FORM", 4) == 0 &&
                        (std::memcmp(header + 8, "AIFF", 4) == 0 || std::memcmp(header + 8, "AIFC", 4) == 0);
    const bool isWav = (std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "RF64", 4) == 0) &&
                       std::memcmp(header + 8, "WAVE", 4) == 0;
    bool readable = true;

    while ((isAiff || isWav) && readable && in.getPosition() + 8 <= total)
    {
        std::uint8_t chunk[8];

        if (in.read(chunk, 8) != 8)
            break;

        const auto body = in.getPosition();
        const auto size = static_cast<std::int64_t>(isAiff ? bigEndian32(chunk + 4) : littleEndian32(chunk + 4));
        const bool isAudio = std::memcmp(chunk, isAiff ? "SSND" : "data", 4) == 0;

        if (!isAudio && body + size > total)
            readable = false;
        else if (isAiff && std::memcmp(chunk, "COMM", 4) == 0)
        {
            std::uint8_t comm[8];
            readable = size >= 18 && in.read(comm, 8) == 8 && bigEndian16(comm) > 0 && bigEndian16(comm + 6) >= 8;
        }
        else if (isAiff && std::memcmp(chunk, "MARK", 4) == 0)
        {
            readable = marksFitInChunk(in, size);
        }

        if (!in.setPosition(body + size + (size & 1)))
            break;
    }

    in.setPosition(start);
    return readable;
}

std::unique_ptr<juce::AudioFormatReader> CheckedAudioReader::open(juce::AudioFormatManager& formats,
                                                                  std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr || !isReadable(*stream))
        return nullptr;

    stream = checked_audio_reader_cpp::withUnsafeXmlChunksHidden(std::move(stream));
    return checked_audio_reader_cpp::checked(formats.createReaderFor(std::move(stream)));
}

std::unique_ptr<juce::AudioFormatReader> CheckedAudioReader::open(juce::AudioFormatManager& formats,
                                                                  const juce::File& file)
{
    for (auto* format : formats)
        if (format->canHandleFile(file))
            if (auto reader = open(*format, file.createInputStream()))
                return reader;

    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> CheckedAudioReader::open(juce::AudioFormat& format,
                                                                  std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr || !isReadable(*stream))
        return nullptr;

    stream = checked_audio_reader_cpp::withUnsafeXmlChunksHidden(std::move(stream));

    // the format takes the stream only when it opens it
    auto* reader = format.createReaderFor(stream.get(), false);

    if (reader != nullptr)
        stream.release();

    return checked_audio_reader_cpp::checked(reader);
}

std::unique_ptr<juce::MemoryMappedAudioFormatReader> CheckedAudioReader::openMemoryMapped(juce::AudioFormat& format,
                                                                                          const juce::File& file)
{
    // the mapped reader reads the header from a stream of its own
    if (auto in = file.createInputStream();
        in == nullptr || !isReadable(*in) || !checked_audio_reader_cpp::unsafeXmlChunks(*in).empty())
        return nullptr;

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader(format.createMemoryMappedReader(file));

    if (reader == nullptr || reader->bitsPerSample < 8 || reader->numChannels == 0 ||
        reader->numChannels > static_cast<unsigned int>(maxChannels))
        return nullptr;

    return reader;
}

bool CheckedAudioReader::readWhole(juce::AudioFormatReader& reader, juce::AudioSampleBuffer& buffer, std::int64_t limit)
{
    const auto numChannels = static_cast<int>(reader.numChannels);
    const auto length = juce::jmax<std::int64_t>(0, reader.lengthInSamples);

    if (length * numChannels > limit || length > std::numeric_limits<int>::max())
        return false;

    try
    {
        buffer.setSize(numChannels, static_cast<int>(length));
        buffer.clear();

        if (length == 0 || reader.read(&buffer, 0, static_cast<int>(length), 0, true, true))
            return true;
    }
    catch (const std::bad_alloc&)
    {
    }

    buffer.setSize(0, 0);
    return false;
}

} // namespace runa

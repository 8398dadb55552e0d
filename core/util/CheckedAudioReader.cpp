#include "core/util/CheckedAudioReader.h"

#include "core/util/Utf8.h"
#include "core/util/XmlNestingCheck.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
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

/** Bytes that stand for the stream's own at a place, when the toolkit's
    readers read it. */
struct Patch
{
    std::int64_t at;
    std::string bytes;
};

std::string littleEndianBytes(std::uint32_t v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
            static_cast<char>(v >> 24)};
}

std::string bigEndian16Bytes(int v)
{
    return {static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
}

bool readAt(juce::InputStream& in, std::int64_t at, void* bytes, int numBytes)
{
    return in.setPosition(at) && in.read(bytes, numBytes) == numBytes;
}

/** Patches of a WAV stream, walking its chunks as the toolkit's reader does
    (an RF64 file's audio by the length of its "ds64" chunk): iXML and axml
    chunks that fail isSafeXmlChunk are named "JUNK"; "smpl" loops and
    "cue " points past maxMarkers are not counted; "labl", "note" and "ltxt"
    texts of "adtl" lists past maxMarkers, and those whose length the
    toolkit would read as all the rest of the stream, are named "JUNK". */
std::vector<Patch> wavPatches(juce::InputStream& in, std::int64_t total, bool isRF64)
{
    constexpr auto maxMarkers = static_cast<std::uint32_t>(CheckedAudioReader::maxMarkers);
    std::vector<Patch> patches;
    std::int64_t rf64DataLength = 0;
    std::uint32_t numTexts = 0;
    bool first = true;

    while (in.getPosition() + 8 <= total)
    {
        std::uint8_t chunk[8];
        const auto at = in.getPosition();

        if (in.read(chunk, 8) != 8)
            break;

        const auto body = in.getPosition();
        auto size = static_cast<std::int64_t>(littleEndian32(chunk + 4));
        std::uint8_t field[8];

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
                patches.push_back({at, "JUNK"});
        }
        else if (std::memcmp(chunk, "smpl", 4) == 0 && size >= 32 && readAt(in, body + 28, field, 4) &&
                 littleEndian32(field) > maxMarkers)
        {
            patches.push_back({body + 28, littleEndianBytes(maxMarkers)});
        }
        else if (std::memcmp(chunk, "cue ", 4) == 0 && size >= 4 && readAt(in, body, field, 4) &&
                 littleEndian32(field) > maxMarkers)
        {
            patches.push_back({body, littleEndianBytes(maxMarkers)});
        }
        else if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4 && readAt(in, body, field, 4) &&
                 std::memcmp(field, "adtl", 4) == 0)
        {
            // the toolkit walks the list to its padded end, and never ends
            // where that lies past the stream's
            const auto listEnd = body + size + (size & 1);

            if (numTexts >= maxMarkers || listEnd > total)
            {
                patches.push_back({body, "JUNK"});
            }
            else
            {
                for (auto p = body + 4; p < listEnd && readAt(in, p, field, 8);)
                {
                    if (p + 8 > listEnd)
                    {
                        // a chunk header across the list's end
                        patches.push_back({body, "JUNK"});
                        break;
                    }

                    const auto length = littleEndian32(field + 4);
                    const std::uint32_t step = length + (length & 1);
                    const bool isText = std::memcmp(field, "labl", 4) == 0 || std::memcmp(field, "note", 4) == 0;
                    const bool isRegion = std::memcmp(field, "ltxt", 4) == 0;

                    if ((isText || isRegion) && numTexts == maxMarkers)
                    {
                        // a chunk to the list's end, which the toolkit passes by
                        patches.push_back({p, "JUNK" + littleEndianBytes(static_cast<std::uint32_t>(listEnd - p - 8))});
                        break;
                    }

                    if ((isText && length < 4) || (isRegion && length < 20) || p + 8 + length > listEnd)
                        patches.push_back({p, "JUNK"});
                    else if (isText || isRegion)
                        ++numTexts;

                    p += 8 + static_cast<std::int64_t>(step);
                }
            }
        }

        first = false;

        if (size < 0 || !in.setPosition(body + size + (size & 1)))
            break;
    }

    return patches;
}

/** The bytes of an AIFF "MARK" chunk's body of no more than maxMarkers
    markers: those the loops name and the first of the others, in the
    chunk's order; empty where the chunk holds no more than that. */
std::string boundedMarks(juce::InputStream& in, std::int64_t body, std::int64_t size,
                         const std::vector<int>& loopMarkers)
{
    juce::MemoryBlock block;

    if (size < 2 || !in.setPosition(body) ||
        in.readIntoMemoryBlock(block, static_cast<ssize_t>(size)) != static_cast<size_t>(size))
        return {};

    const auto* bytes = static_cast<const std::uint8_t*>(block.getData());
    const auto count = bigEndian16(bytes);

    if (count <= CheckedAudioReader::maxMarkers)
        return {};

    // the records' places, as the toolkit's reader steps over them
    std::vector<std::pair<std::int64_t, std::int64_t>> records;
    int numNamed = 0;

    for (std::int64_t p = 2; static_cast<int>(records.size()) < count && p + 7 <= size;)
    {
        const auto nameLength = static_cast<std::int64_t>(bytes[p + 6]);
        const auto length = 7 + nameLength + ((nameLength + 1) % 2);
        records.emplace_back(p, std::min(length, size - p));

        if (std::find(loopMarkers.begin(), loopMarkers.end(), bigEndian16(bytes + p)) != loopMarkers.end())
            ++numNamed;

        p += length;
    }

    std::string kept = bigEndian16Bytes(0);
    int numKept = 0, numOthers = 0;
    const auto maxOthers = CheckedAudioReader::maxMarkers - std::min(numNamed, CheckedAudioReader::maxMarkers);

    for (const auto& [p, length] : records)
    {
        const bool named =
            std::find(loopMarkers.begin(), loopMarkers.end(), bigEndian16(bytes + p)) != loopMarkers.end();

        if ((named || numOthers++ < maxOthers) && numKept < CheckedAudioReader::maxMarkers)
        {
            kept.append(reinterpret_cast<const char*>(bytes + p), static_cast<size_t>(length));
            ++numKept;
        }
    }

    kept.replace(0, 2, bigEndian16Bytes(numKept));
    return kept;
}

/** Patches of an AIFF stream, walking its chunks as the toolkit's reader
    does: a "MARK" chunk keeps no more than maxMarkers markers (those its
    loops name first), a "COMT" chunk counts no more than maxMarkers
    comments. */
std::vector<Patch> aiffPatches(juce::InputStream& in, std::int64_t total, std::int64_t end)
{
    std::vector<Patch> patches;
    std::vector<std::pair<std::int64_t, std::int64_t>> marks;
    std::vector<int> loopMarkers;
    bool hasInstrument = false;

    for (std::int64_t p = in.getPosition(); p + 8 <= std::min(end, total);)
    {
        std::uint8_t chunk[8];

        if (!readAt(in, p, chunk, 8))
            break;

        const auto body = p + 8;
        const auto size = static_cast<std::int64_t>(bigEndian32(chunk + 4));
        std::uint8_t field[20];

        if (std::memcmp(chunk, "MARK", 4) == 0)
        {
            marks.emplace_back(body, std::min(size, total - body));
        }
        else if (std::memcmp(chunk, "COMT", 4) == 0 && size >= 2 && readAt(in, body, field, 2) &&
                 bigEndian16(field) > CheckedAudioReader::maxMarkers)
        {
            patches.push_back({body, bigEndian16Bytes(CheckedAudioReader::maxMarkers)});
        }
        else if (std::memcmp(chunk, "INST", 4) == 0 && !hasInstrument && size >= 20 && readAt(in, body, field, 20))
        {
            // the first one is the toolkit's: its sustain and release loops' markers
            hasInstrument = true;
            loopMarkers = {bigEndian16(field + 10), bigEndian16(field + 12), bigEndian16(field + 16),
                           bigEndian16(field + 18)};
        }

        const auto chunkEnd = body + size;
        p = chunkEnd + (chunkEnd & 1);
    }

    for (const auto& [body, size] : marks)
        if (auto kept = boundedMarks(in, body, size, loopMarkers); !kept.empty())
            patches.push_back({body, std::move(kept)});

    return patches;
}

/** What the toolkit's readers should read otherwise in a WAV or AIFF
    stream: metadata they cannot take or that would cost far more than its
    bytes. The position is reset. */
std::vector<Patch> metadataPatches(juce::InputStream& in)
{
    const auto start = in.getPosition();
    const auto total = in.getTotalLength();
    std::uint8_t header[12];
    std::vector<Patch> patches;

    if (total >= 12 && in.read(header, 12) == 12)
    {
        if (std::memcmp(header + 8, "WAVE", 4) == 0 &&
            (std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "RF64", 4) == 0))
            patches = wavPatches(in, total, std::memcmp(header, "RF64", 4) == 0);
        else if (std::memcmp(header, "FORM", 4) == 0 &&
                 (std::memcmp(header + 8, "AIFF", 4) == 0 || std::memcmp(header + 8, "AIFC", 4) == 0))
            patches = aiffPatches(in, total, 8 + static_cast<std::int64_t>(bigEndian32(header + 4)));
    }

    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
    in.setPosition(start);
    return patches;
}

/** A stream read as another, with its patches over the bytes they stand for. */
class PatchedStream final : public juce::InputStream
{
public:
    PatchedStream(std::unique_ptr<juce::InputStream> s, std::vector<Patch> p)
        : source(std::move(s)), patches(std::move(p))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 p) override { return source->setPosition(p); }

    int read(void* destination, int numBytes) override
    {
        const std::int64_t start = source->getPosition();
        const auto numRead = source->read(destination, numBytes);
        auto* bytes = static_cast<char*>(destination);

        // in order and apart: only those that meet what was read
        auto it = std::partition_point(patches.begin(), patches.end(),
                                       [start](const Patch& p)
                                       { return p.at + static_cast<std::int64_t>(p.bytes.size()) <= start; });

        for (; it != patches.end() && it->at < start + numRead; ++it)
        {
            const auto from = std::max(it->at, start);
            const auto to = std::min(it->at + static_cast<std::int64_t>(it->bytes.size()), start + numRead);
            std::memcpy(bytes + (from - start), it->bytes.data() + (from - it->at), static_cast<size_t>(to - from));
        }

        return numRead;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<Patch> patches;
};

/** The stream, or the stream with its metadata patches. */
std::unique_ptr<juce::InputStream> withMetadataPatched(std::unique_ptr<juce::InputStream> stream)
{
    auto patches = metadataPatches(*stream);

    if (patches.empty())
        return stream;

    return std::make_unique<PatchedStream>(std::move(stream), std::move(patches));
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

    stream = checked_audio_reader_cpp::withMetadataPatched(std::move(stream));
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

    stream = checked_audio_reader_cpp::withMetadataPatched(std::move(stream));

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
        in == nullptr || !isReadable(*in) || !checked_audio_reader_cpp::metadataPatches(*in).empty())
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

#include "modules/sampler/RlacArchiver.h"

#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "core/util/Utf8.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace runa
{
namespace rlac
{

RlacArchiver::Listener::~Listener() = default;

RlacArchiver::RlacArchiver(juce::Thread* threadToCheck) : thread(threadToCheck) {}

juce::String RlacArchiver::getFlagName(int flag)
{
    static const char* const names[] = {"BeginMetadata", "EndMetadata", "BeginName",           "EndName",
                                        "BeginTime",     "EndTime",     "BeginMonolithLength", "EndMonolithLength",
                                        "BeginMonolith", "EndMonolith", "SplitMonolith",       "ResumeMonolith",
                                        "EndOfArchive"};

    if (flag >= 0 && flag < static_cast<int>(std::size(names)))
        return names[flag];

    return "Undefined";
}

//==============================================================================
namespace archiver_detail
{

/** Reads a zero-terminated UTF-8 string of at most maxBytes; false at the end
    of the stream, without terminator or for text that is not UTF-8 (which
    sets notUtf8 when given). */
bool readZeroTerminatedString(juce::InputStream& in, int maxBytes, juce::String& result, bool* notUtf8 = nullptr)
{
    juce::MemoryOutputStream bytes;

    for (int i = 0; i <= maxBytes; ++i)
    {
        char c = 0;

        if (in.read(&c, 1) != 1)
            return false;

        if (c == 0)
        {
            const auto size = static_cast<int>(bytes.getDataSize());
            const auto* data = static_cast<const char*>(bytes.getData());

            if (!Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)))
            {
                if (notUtf8 != nullptr)
                    *notUtf8 = true;

                return false;
            }

            result = juce::String::fromUTF8(data, size);
            return true;
        }

        bytes.writeByte(c);
    }

    return false;
}

/** The largest whole value of a sample depth: the scale between floats and
    the FLAC data of an archive, both ways. */
double fullScaleOf(int bits)
{
    return std::ldexp(1.0, bits - 1) - 1.0;
}

bool isReservedCharacter(juce::juce_wchar c)
{
    return c < 0x20 || c == 0x7f || juce::String(":*?\"<>|").containsChar(c);
}

} // namespace archiver_detail

bool RlacArchiver::isSafeEntryName(const juce::String& entryName)
{
    // the bytes first: the string walks below step past a broken sequence's end
    if (!Utf8::isWellFormed(entryName) || entryName.isEmpty() || entryName.getNumBytesAsUTF8() > maxNameBytes)
        return false;

    if (Platform::isAbsolutePath(entryName) || entryName.startsWithChar('~') || entryName.startsWithChar('\\'))
        return false;

    for (auto p = entryName.getCharPointer(); !p.isEmpty(); ++p)
        if (archiver_detail::isReservedCharacter(*p))
            return false;

    for (const auto& part : juce::StringArray::fromTokens(entryName.replaceCharacter('\\', '/'), "/", {}))
        if (part.isEmpty() || part == "." || part == ".." || part.endsWithChar('.') || part.endsWithChar(' ') ||
            part.getNumBytesAsUTF8() > maxNameComponentBytes)
            return false;

    return true;
}

juce::File RlacArchiver::getSafeTargetFile(const juce::File& folder, const juce::String& entryName)
{
    if (!isSafeEntryName(entryName))
        return {};

    return getTargetFileBelow(folder, entryName);
}

juce::File RlacArchiver::getTargetFileBelow(const juce::File& folder, const juce::String& safeName)
{
    if (folder == juce::File() || safeName.isEmpty())
        return {};

    const auto result = Platform::getChildFile(folder, safeName.replaceCharacter('\\', '/'));

    // Below the folder: its path and a separator begin the result's. The
    // path is built and compared once; a step a level at a time makes and
    // scans a path per level, a cost growing with the square of the depth.
    const auto base = folder.getFullPathName();
    const auto path = result.getFullPathName();
    const auto* bytes = path.toRawUTF8();
    const auto numBytes = path.getNumBytesAsUTF8();
    const auto numBaseBytes = base.getNumBytesAsUTF8();
    const auto separator = static_cast<char>(juce::File::getSeparatorChar());
    auto start = numBaseBytes;

    if (numBaseBytes > 0 && base.toRawUTF8()[numBaseBytes - 1] != separator)
        ++start;

    if (numBytes <= start || std::memcmp(bytes, base.toRawUTF8(), numBaseBytes) != 0 || bytes[start - 1] != separator)
        return {};

    // a link below the folder could point anywhere
    if (Platform::hasLinkBelow(folder, result))
        return {};

    return result;
}

//==============================================================================
/** One run of extractSampleData: the open part and the reading helpers. */
class RlacArchiver::Extraction
{
public:
    Extraction(RlacArchiver& a, const DecompressData& d) : archiver(a), data(d) {}

    bool run();

private:
    bool fail(const juce::String& message)
    {
        critical(message);
        return false;
    }

    bool readError() { return fail("Read error"); }

    void status(const juce::String& m)
    {
        if (archiver.listener != nullptr)
            archiver.listener->onStatusMessage(m);
    }

    void verbose(const juce::String& m)
    {
        if (archiver.listener != nullptr)
            archiver.listener->onVerboseMessage(m);
    }

    void critical(const juce::String& m)
    {
        if (archiver.listener != nullptr)
            archiver.listener->onCriticalError(m);
    }

    bool shouldExit() const { return archiver.thread != nullptr && archiver.thread->threadShouldExit(); }

    bool openPart(int index)
    {
        const auto first = data.sourceFile;
        const auto file = index == 1
                              ? first
                              : first.getSiblingFile(first.getFileNameWithoutExtension() + ".rr" + juce::String(index));

        if (index != 1)
            verbose("New Part " + file.getFileName());

        auto in = std::make_unique<juce::FileInputStream>(file);

        if (!in->openedOk())
            return false;

        stream = std::make_unique<juce::BufferedInputStream>(in.release(), 65536, true);
        partIndex = index;
        partLength = juce::jmax<juce::int64>(1, stream->getTotalLength());
        return true;
    }

    bool readFlag(int& flag)
    {
        if (stream->getNumBytesRemaining() < 4)
            return false;

        flag = stream->readInt();
        archiver.lastFlag = flag;
        verbose("    R " + getFlagName(flag));
        return true;
    }

    bool expect(int expected)
    {
        int flag = -1;
        return readFlag(flag) && flag == expected;
    }

    /** A size that the current part can hold. */
    bool readSize(juce::int64& size)
    {
        if (stream->getNumBytesRemaining() < 8)
            return false;

        size = stream->readInt64();
        return size >= 0 && size <= stream->getNumBytesRemaining();
    }

    bool readString(juce::String& s, int maxBytes)
    {
        return archiver_detail::readZeroTerminatedString(*stream, maxBytes, s);
    }

    /** An entry name: false after a read error or a name that is not UTF-8,
        each reported. */
    bool readName(juce::String& s)
    {
        bool notUtf8 = false;

        if (archiver_detail::readZeroTerminatedString(*stream, maxNameBytes, s, &notUtf8))
            return true;

        return notUtf8 ? fail("Invalid file name in archive " + data.sourceFile.getFileName() + ": not UTF-8")
                       : readError();
    }

    /** Other threads (progress bars) read these with atomic loads. */
    static void storeProgress(double* target, double value)
    {
        if (target != nullptr)
            __atomic_store(target, &value, __ATOMIC_RELAXED);
    }

    void updateProgress()
    {
        const auto part = static_cast<double>(stream->getPosition()) / static_cast<double>(partLength);

        storeProgress(data.partProgress, part);
        storeProgress(data.totalProgress, (static_cast<double>(partIndex - 1) + part) / static_cast<double>(numParts));
    }

    /** The target of an entry name, or a critical error. */
    bool resolve(const juce::String& name, juce::File& target)
    {
        target = getSafeTargetFile(data.targetDirectory, name);

        if (target == juce::File())
        {
            critical("Invalid file name in archive: " + name.substring(0, 256));
            return false;
        }

        return true;
    }

    /** Copies size bytes of the current part into out; false after a read
        or write error (reported) or an exit request. */
    bool copyBytes(juce::OutputStream& out, juce::int64 size, const juce::File& target)
    {
        juce::HeapBlock<char> buffer(65536);

        for (auto left = size; left > 0;)
        {
            if (shouldExit())
                return false;

            const auto chunk = static_cast<int>(juce::jmin<juce::int64>(left, 65536));

            if (stream->read(buffer.get(), chunk) != chunk)
                return readError();

            if (!out.write(buffer.get(), static_cast<size_t>(chunk)))
                return writeError(target);

            left -= chunk;

            storeProgress(data.progress, 1.0 - static_cast<double>(left) / static_cast<double>(size));
        }

        return true;
    }

    bool writeError(const juce::File& target) { return fail("File write error for " + target.getFileName()); }

    /** Copies size bytes of the current part into a new file at target. */
    bool copyToFile(const juce::File& target, juce::int64 size)
    {
        if (target.isDirectory() || !target.getParentDirectory().createDirectory() ||
            (target.existsAsFile() && !target.deleteFile()))
            return writeError(target);

        juce::FileOutputStream out(target, 16384);

        if (!out.openedOk())
            return writeError(target);

        if (!copyBytes(out, size, target))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return writeError(target);

        return true;
    }

    /** The FLAC pieces of an entry, from its length flag on, into out. */
    bool copyMonolithPieces(juce::OutputStream& out, const juce::File& target, juce::int64& entryBytes);

    /** Turns the entry's FLAC data into the RLAC file at target. */
    bool extractMonolith(const juce::String& path, const juce::File& target);

    bool skipMonolith();
    bool readEntries();

    RlacArchiver& archiver;
    const DecompressData& data;

    std::unique_ptr<juce::BufferedInputStream> stream;
    int partIndex = 1;
    int numParts = 1;
    juce::int64 partLength = 1;
};

bool RlacArchiver::Extraction::run()
{
    const auto folder = data.targetDirectory;

    if (folder == juce::File() || (!folder.isDirectory() && !folder.createDirectory().wasOk()))
        return fail("Can't create target directory");

    const auto first = data.sourceFile;
    numParts = juce::jmax(1, first.getParentDirectory().getNumberOfChildFiles(
                                 juce::File::findFiles, first.getFileNameWithoutExtension() + ".*"));

    if (!first.existsAsFile() || !openPart(1))
        return readError();

    juce::String metadata;

    if (!expect(BeginMetadata) || !readString(metadata, maxMetadataBytes) || !expect(EndMetadata))
        return readError();

    verbose(metadata);

    int flag = -1;

    if (!readFlag(flag))
        return readError();

    if (flag == BeginHeaderFile)
    {
        verbose("    Read Header file");

        juce::int64 size = 0;

        if (!readSize(size))
            return readError();

        verbose(juce::String(size) + " bytes");

        juce::File header;

        if (!resolve("header.dat", header) || !copyToFile(header, size))
            return false;

        if (!expect(EndHeaderFile) || !readFlag(flag))
            return readError();
    }

    while (flag == BeginAdditionalFile)
    {
        verbose("    Read Additional file");

        juce::int64 size = 0;
        juce::String path;

        if (!readSize(size))
            return readError();

        verbose(juce::String(size) + " bytes");

        if (!readName(path))
            return false;

        if (size > stream->getNumBytesRemaining())
            return readError();

        juce::File target;

        if (!resolve(path, target) || !copyToFile(target, size))
            return false;

        if (!expect(EndAdditionalFile) || !readFlag(flag))
            return readError();
    }

    if (flag != BeginName)
        return true;

    return readEntries();
}

bool RlacArchiver::Extraction::readEntries()
{
    for (;;)
    {
        juce::String path;

        if (!readName(path))
            return false;

        if (!expect(EndName))
            return readError();

        verbose("  Reading Monolith " + path);
        status("Extracting " + path);
        updateProgress();

        juce::String timeText;

        if (!expect(BeginTime) || !readString(timeText, 64) || !expect(EndTime))
            return readError();

        if (shouldExit())
            return false;

        juce::File target;

        if (!resolve(path, target))
            return false;

        bool extract = data.readOnly || !target.exists();

        if (!extract)
        {
            switch (data.option)
            {
            case ForceOverwrite:
                extract = true;
                break;
            case LeaveExisting:
                extract = false;
                break;
            default:
                extract = juce::Time::fromISO8601(timeText) > target.getLastModificationTime();
                break;
            }
        }

        if (extract)
        {
            if (!extractMonolith(path, target))
                return false;

            int flag = -1;

            if (!readFlag(flag))
                return readError();

            if (flag != BeginName)
                return true;

            continue;
        }

        verbose("  Skipping File " + path);

        if (!skipMonolith())
            return readError();

        int flag = -1;

        if (!readFlag(flag))
            return readError();

        if (flag != BeginName)
            return true;
    }
}

bool RlacArchiver::Extraction::copyMonolithPieces(juce::OutputStream& out, const juce::File& target,
                                                  juce::int64& entryBytes)
{
    juce::int64 length = 0;

    if (!expect(BeginMonolithLength) || !readSize(length) || !expect(EndMonolithLength))
        return readError();

    status("Creating temp file");

    if (!expect(BeginMonolith))
        return readError();

    if (!copyBytes(out, length, target))
        return false;

    entryBytes = length;
    int flag = -1;

    if (!readFlag(flag))
        return readError();

    while (flag == SplitMonolith)
    {
        if (shouldExit())
            return false;

        if (!openPart(partIndex + 1) || !expect(BeginMonolithLength) || !readSize(length) ||
            !expect(EndMonolithLength) || !expect(ResumeMonolith))
            return readError();

        if (!copyBytes(out, length, target))
            return false;

        entryBytes += length;
        updateProgress();

        if (!readFlag(flag))
            return readError();
    }

    return flag == EndMonolith || readError();
}

bool RlacArchiver::Extraction::extractMonolith(const juce::String& path, const juce::File& target)
{
    verbose("  Overwriting File " + path);

    const auto folder = target.getParentDirectory();
    const auto tmpFlac = target.getSiblingFile("TmpFlac.flac");

    if (target.isDirectory() || !folder.createDirectory())
        return writeError(target);

    // the joined FLAC pieces; gone on every way out
    struct Removal
    {
        ~Removal() { file.deleteFile(); }
        juce::File file;
    } removal{tmpFlac};

    juce::int64 entryBytes = 0;

    {
        tmpFlac.deleteFile();
        juce::FileOutputStream out(tmpFlac, 16384);

        if (!out.openedOk())
            return writeError(tmpFlac);

        if (!copyMonolithPieces(out, target, entryBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return writeError(tmpFlac);
    }

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader(flac.createReaderFor(new juce::FileInputStream(tmpFlac), true));

    if (reader == nullptr)
        return fail("Can't decode " + target.getFileName() + ": the entry holds no FLAC data");

    const auto channels = static_cast<int>(reader->numChannels);
    const auto length = reader->lengthInSamples;
    verbose("    Samplerate: " + juce::String(reader->sampleRate));
    verbose("    Channels: " + juce::String(channels));
    verbose("    Length: " + juce::String(length));

    // checked before anything is reserved for the RLAC data
    if (channels < 1 || channels > 2)
        return fail("Can't decode " + target.getFileName() + ": " + juce::String(channels) +
                    " channels (one or two can be stored)");

    if (reader->bitsPerSample < 4 || reader->bitsPerSample > 32)
        return fail("Can't decode " + target.getFileName() + ": " + juce::String(reader->bitsPerSample) +
                    "-bit samples");

    if (length < 0 || length > maxMonolithFrames || length > entryBytes * maxFramesPerFlacByte ||
        !(reader->sampleRate > 0.0))
        return fail("Can't decode " + target.getFileName() + ": the FLAC data claims a length it cannot hold");

    if (data.readOnly)
        return true;

    // written beside the target and moved into place once complete
    juce::TemporaryFile rlacFile(target);
    auto fileStream = std::make_unique<juce::FileOutputStream>(rlacFile.getFile(), 16384);

    if (!fileStream->openedOk())
        return writeError(target);

    RunaLosslessAudioFormat rlac;
    std::unique_ptr<RunaLosslessAudioFormatWriter> writer(dynamic_cast<RunaLosslessAudioFormatWriter*>(
        rlac.createWriterFor(fileStream.get(), reader->sampleRate, static_cast<unsigned int>(channels), 16, {}, 0)));

    if (writer == nullptr)
        return writeError(target);

    fileStream.release();

    BlockEncoder::Options options;
    options.normalisationMode = data.normalise ? 2 : 0;
    writer->setEncoderOptions(options);

    const auto rawBytes = static_cast<juce::int64>(channels) * length * 4;

    if (rawBytes >= 4831838211LL)
        writer->setUseTemporaryFile(true);
    else
        writer->reserveTemporaryMemory(static_cast<size_t>(juce::jmin(rawBytes / 3, 2 * entryBytes + 65536)));

    status("Decompressing " + path);

    // whole values of the FLAC's depth become floats of the same full scale
    // the export used, so that 16-bit data returns unchanged
    constexpr int chunkFrames = 262144;
    const auto frames = static_cast<int>(juce::jmin<juce::int64>(chunkFrames, length));
    juce::AudioBuffer<float> buffer(channels, frames);
    juce::HeapBlock<int> ints(static_cast<size_t>(channels * frames) + 1);
    int* intChannels[2] = {ints.get(), ints.get() + (channels > 1 ? frames : 0)};
    const auto bits = static_cast<int>(reader->bitsPerSample);
    const double scale = 1.0 / archiver_detail::fullScaleOf(bits);
    const int shift = 32 - bits;

    for (juce::int64 offset = 0; offset < length;)
    {
        if (shouldExit())
            return false;

        const auto n = static_cast<int>(juce::jmin<juce::int64>(chunkFrames, length - offset));

        if (!reader->read(intChannels, channels, offset, n, false))
            return fail("File write error for " + target.getFileName());

        for (int c = 0; c < channels; ++c)
        {
            auto* d = buffer.getWritePointer(c);

            for (int i = 0; i < n; ++i)
                d[i] = static_cast<float>(static_cast<double>(intChannels[c][i] >> shift) * scale);
        }

        if (!writer->writeFromAudioSampleBuffer(buffer, 0, n))
            return fail("File write error for " + target.getFileName());

        offset += n;
        storeProgress(data.progress, static_cast<double>(offset) / static_cast<double>(length));
    }

    if (!writer->flush())
        return fail("File write error: Flushing file " + target.getFileName());

    writer.reset();
    reader.reset();

    if (!rlacFile.overwriteTargetFileWithTemporary())
        return writeError(target);

    return true;
}

bool RlacArchiver::Extraction::skipMonolith()
{
    juce::int64 length = 0;

    if (!expect(BeginMonolithLength) || !readSize(length) || !expect(EndMonolithLength) || !expect(BeginMonolith))
        return false;

    stream->skipNextBytes(length);

    int flag = -1;

    if (!readFlag(flag))
        return false;

    while (flag == SplitMonolith)
    {
        if (shouldExit() || !openPart(partIndex + 1))
            return false;

        if (!expect(BeginMonolithLength) || !readSize(length) || !expect(EndMonolithLength) || !expect(ResumeMonolith))
            return false;

        stream->skipNextBytes(length);
        updateProgress();

        if (!readFlag(flag))
            return false;
    }

    return flag == EndMonolith;
}

bool RlacArchiver::extractSampleData(const DecompressData& data)
{
    lastFlag = -1;
    Extraction extraction(*this, data);
    return extraction.run();
}

juce::String RlacArchiver::getMetadataJSON(const juce::File& archive)
{
    auto* file = new juce::FileInputStream(archive);

    if (!file->openedOk())
    {
        delete file;
        return {};
    }

    juce::BufferedInputStream in(file, 65536, true);

    if (in.getNumBytesRemaining() < 4 || in.readInt() != BeginMetadata)
        return {};

    juce::String metadata;

    if (!archiver_detail::readZeroTerminatedString(in, maxMetadataBytes, metadata))
        return {};

    if (in.getNumBytesRemaining() < 4 || in.readInt() != EndMetadata)
        return {};

    return metadata;
}

juce::var RlacArchiver::getMetadata(const juce::File& archive)
{
    const auto text = getMetadataJSON(archive);

    if (text.isEmpty())
        return {};

    juce::var result;
    return juce::JSON::parse(text, result).wasOk() ? result : juce::var();
}

juce::String RlacArchiver::readLeadingString(const juce::File& file)
{
    juce::FileInputStream in(file);
    juce::String text;

    if (!in.openedOk() || !archiver_detail::readZeroTerminatedString(in, maxMetadataBytes, text))
        return {};

    return text;
}

//==============================================================================
/** One run of compressSampleData: the part being written and the entries. */
class RlacArchiver::Compression
{
public:
    Compression(RlacArchiver& a, const CompressData& d) : archiver(a), data(d) {}

    bool run();

private:
    bool fail(const juce::String& message)
    {
        if (archiver.listener != nullptr)
            archiver.listener->onCriticalError(message);

        return false;
    }

    void status(const juce::String& m)
    {
        if (archiver.listener != nullptr)
            archiver.listener->onStatusMessage(m);
    }

    bool shouldExit() const { return archiver.thread != nullptr && archiver.thread->threadShouldExit(); }

    juce::File getPartFile(int index) const
    {
        const auto& first = data.targetFile;
        return index == 1 ? first
                          : first.getSiblingFile(first.getFileNameWithoutExtension() + ".rr" + juce::String(index));
    }

    /** Parts are written as temporary files and replace their targets at the end. */
    bool openNextPart()
    {
        if (!closePart())
            return false;

        parts.push_back(std::make_unique<juce::TemporaryFile>(getPartFile(static_cast<int>(parts.size()) + 1)));
        out = std::make_unique<juce::FileOutputStream>(parts.back()->getFile(), 65536);
        return out->openedOk() || writeError();
    }

    bool closePart()
    {
        if (out == nullptr)
            return true;

        out->flush();
        const bool ok = out->getStatus().wasOk();
        out.reset();
        return ok || writeError();
    }

    bool writeError()
    {
        return fail("Can't write " + getPartFile(juce::jmax(1, static_cast<int>(parts.size()))).getFullPathName());
    }

    bool flag(int f) { return out->writeInt(f) || writeError(); }
    bool size(juce::int64 n) { return out->writeInt64(n) || writeError(); }

    bool text(const juce::String& t)
    {
        return (out->write(t.toRawUTF8(), t.getNumBytesAsUTF8()) && out->writeByte(0)) || writeError();
    }

    bool copyFrom(juce::InputStream& in, juce::int64 numBytes)
    {
        return out->writeFromInputStream(in, numBytes) == numBytes || writeError();
    }

    bool writeFile(int beginFlag, int endFlag, const juce::File& f, bool withName);
    bool encodeMonolith(const juce::File& monolith, const juce::File& flacFile);
    bool writeMonolith(const juce::File& monolith);

    static void storeProgress(double* target, double value)
    {
        if (target != nullptr)
            __atomic_store(target, &value, __ATOMIC_RELAXED);
    }

    RlacArchiver& archiver;
    const CompressData& data;
    int bitDepth = 16;
    std::vector<std::unique_ptr<juce::TemporaryFile>> parts;
    std::unique_ptr<juce::FileOutputStream> out;
};

bool RlacArchiver::Compression::writeFile(int beginFlag, int endFlag, const juce::File& f, bool withName)
{
    juce::FileInputStream in(f);

    if (!in.openedOk())
        return fail("Can't read " + f.getFullPathName());

    const auto numBytes = in.getTotalLength();
    return flag(beginFlag) && size(numBytes) && (!withName || text(f.getFileName())) && copyFrom(in, numBytes) &&
           flag(endFlag);
}

bool RlacArchiver::Compression::encodeMonolith(const juce::File& monolith, const juce::File& flacFile)
{
    RunaLosslessAudioFormat rlac;
    std::unique_ptr<juce::AudioFormatReader> reader(rlac.createReaderFor(new juce::FileInputStream(monolith), true));

    if (reader == nullptr || reader->numChannels == 0)
        return fail("Can't read the monolith " + monolith.getFullPathName());

    const auto channels = static_cast<int>(reader->numChannels);
    auto fileStream = std::make_unique<juce::FileOutputStream>(flacFile, 65536);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        fileStream->openedOk() ? flac.createWriterFor(fileStream.get(), reader->sampleRate,
                                                      static_cast<unsigned int>(channels), bitDepth, {}, 5)
                               : nullptr);

    if (writer == nullptr)
        return fail("Can't write " + flacFile.getFullPathName());

    fileStream.release();

    // whole values at the FLAC's depth, placed in the top bits of an int
    constexpr int chunkFrames = 65536;
    const double scale = archiver_detail::fullScaleOf(bitDepth);
    const int toTop = 1 << (32 - bitDepth);
    juce::AudioBuffer<float> buffer(channels, chunkFrames);
    juce::HeapBlock<int> ints(static_cast<size_t>(channels) * chunkFrames);
    const int* channelInts[2] = {ints.get(), ints.get() + (channels > 1 ? chunkFrames : 0)};
    const auto length = reader->lengthInSamples;

    for (juce::int64 offset = 0; offset < length;)
    {
        if (shouldExit())
            return false;

        const auto n = static_cast<int>(juce::jmin<juce::int64>(chunkFrames, length - offset));

        if (!reader->read(&buffer, 0, n, offset, true, channels > 1))
            return fail("Can't read the monolith " + monolith.getFullPathName());

        for (int c = 0; c < channels; ++c)
        {
            const auto* src = buffer.getReadPointer(c);
            auto* dst = ints.get() + c * chunkFrames;

            for (int i = 0; i < n; ++i)
                dst[i] = juce::roundToInt(juce::jlimit(-scale, scale, scale * static_cast<double>(src[i]))) * toTop;
        }

        if (!writer->write(channelInts, n))
            return fail("Can't write " + flacFile.getFullPathName());

        offset += n;
        storeProgress(data.progress, static_cast<double>(offset) / static_cast<double>(length));
    }

    writer.reset();
    return true;
}

bool RlacArchiver::Compression::writeMonolith(const juce::File& monolith)
{
    status("Compressing " + monolith.getFileName());

    // the FLAC data must be complete before its length can be written
    juce::TemporaryFile flacFile(data.targetFile.getSiblingFile("TmpFlac.flac"));

    if (!encodeMonolith(monolith, flacFile.getFile()))
        return false;

    juce::FileInputStream in(flacFile.getFile());

    if (!in.openedOk())
        return fail("Can't read " + flacFile.getFile().getFullPathName());

    if (!flag(BeginName) || !text(monolith.getFileName()) || !flag(EndName) || !flag(BeginTime) ||
        !text(monolith.getLastModificationTime().toISO8601(true)) || !flag(EndTime))
        return false;

    // as much as fits into this part, the rest in the parts after it
    auto remaining = in.getTotalLength();
    bool first = true;

    for (;;)
    {
        constexpr juce::int64 pieceHeader = 4 + 8 + 4 + 4;
        const auto room = data.partSize > 0 ? data.partSize - out->getPosition() - pieceHeader - 4 : remaining;
        const auto piece = juce::jlimit<juce::int64>(juce::jmin<juce::int64>(1, remaining), remaining, room);

        if (!flag(BeginMonolithLength) || !size(piece) || !flag(EndMonolithLength) ||
            !flag(first ? BeginMonolith : ResumeMonolith) || !copyFrom(in, piece))
            return false;

        remaining -= piece;
        first = false;

        if (remaining <= 0)
            return flag(EndMonolith);

        if (shouldExit() || !flag(SplitMonolith) || !openNextPart())
            return false;
    }
}

bool RlacArchiver::Compression::run()
{
    if (data.targetFile == juce::File() || !data.targetFile.getParentDirectory().isDirectory())
        return fail("Can't write " + data.targetFile.getFullPathName());

    const auto metadata = juce::JSON::parse(data.metadataJSON);
    bitDepth = StoredNumber::toInt(metadata.getProperty("BitDepth", 16)) == 24 ? 24 : 16;

    if (!openNextPart() || !flag(BeginMetadata) || !text(data.metadataJSON) || !flag(EndMetadata))
        return false;

    if (data.optionalHeaderFile.existsAsFile() &&
        !writeFile(BeginHeaderFile, EndHeaderFile, data.optionalHeaderFile, false))
        return false;

    for (const auto& f : data.additionalFiles)
        if (!writeFile(BeginAdditionalFile, EndAdditionalFile, f, true))
            return false;

    for (int i = 0; i < data.fileList.size(); ++i)
    {
        if (shouldExit() || !writeMonolith(data.fileList[i]))
            return false;

        storeProgress(data.totalProgress, static_cast<double>(i + 1) / static_cast<double>(data.fileList.size()));
    }

    if (!flag(EndOfArchive) || !closePart())
        return false;

    for (auto& p : parts)
        if (!p->overwriteTargetFileWithTemporary())
            return fail("Can't replace " + p->getTargetFile().getFullPathName());

    // parts of an earlier, longer archive of this name would be counted as ours
    const auto stem = data.targetFile.getFileNameWithoutExtension() + ".rr";

    for (const auto& f : data.targetFile.getParentDirectory().findChildFiles(juce::File::findFiles, false, stem + "*"))
    {
        const auto number = f.getFileName().fromFirstOccurrenceOf(stem, false, false);

        if (number.containsOnly("0123456789") && StoredNumber::toInt(number) > static_cast<int>(parts.size()))
            f.deleteFile();
    }

    return true;
}

bool RlacArchiver::compressSampleData(const CompressData& data)
{
    Compression compression(*this, data);
    return compression.run();
}

} // namespace rlac
} // namespace runa

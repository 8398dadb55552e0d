#include "modules/sampler/RlacArchiver.h"

#include "core/platform/Platform.h"
#include "core/util/Utf8.h"

#include <iterator>
#include <memory>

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

bool RlacArchiver::compressSampleData(const CompressData&)
{
    return false;
}

//==============================================================================
namespace archiver_detail
{

/** Reads a zero-terminated UTF-8 string of at most maxBytes; false at the end
    of the stream, without terminator or for text that is not UTF-8. */
bool readZeroTerminatedString(juce::InputStream& in, int maxBytes, juce::String& result)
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
                return false;

            result = juce::String::fromUTF8(data, size);
            return true;
        }

        bytes.writeByte(c);
    }

    return false;
}

bool isReservedCharacter(juce::juce_wchar c)
{
    return c < 0x20 || c == 0x7f || juce::String(":*?\"<>|").containsChar(c);
}

} // namespace archiver_detail

juce::File RlacArchiver::getSafeTargetFile(const juce::File& folder, const juce::String& entryName)
{
    if (folder == juce::File() || entryName.isEmpty() || entryName.getNumBytesAsUTF8() > maxNameBytes)
        return {};

    if (Platform::isAbsolutePath(entryName) || entryName.startsWithChar('~') || entryName.startsWithChar('\\'))
        return {};

    for (auto p = entryName.getCharPointer(); !p.isEmpty(); ++p)
        if (archiver_detail::isReservedCharacter(*p))
            return {};

    const auto parts = juce::StringArray::fromTokens(entryName.replaceCharacter('\\', '/'), "/", {});
    auto result = folder;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == "." || part == ".." || part.endsWithChar('.') || part.endsWithChar(' ') ||
            part.getNumBytesAsUTF8() > maxNameComponentBytes)
            return {};

        result = Platform::getChildFile(result, part);

        // a link below the folder could point anywhere
        if (result.isSymbolicLink())
            return {};
    }

    if (!result.isAChildOf(folder))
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

    /** Copies size bytes of the current part into a new file at target. */
    bool copyToFile(const juce::File& target, juce::int64 size)
    {
        const auto writeError = [&] { return fail("File write error for " + target.getFileName()); };

        if (target.isDirectory() || !target.getParentDirectory().createDirectory() ||
            (target.existsAsFile() && !target.deleteFile()))
            return writeError();

        juce::FileOutputStream out(target, 16384);

        if (!out.openedOk())
            return writeError();

        juce::HeapBlock<char> buffer(65536);

        for (auto left = size; left > 0;)
        {
            if (shouldExit())
                return false;

            const auto chunk = static_cast<int>(juce::jmin<juce::int64>(left, 65536));

            if (stream->read(buffer.get(), chunk) != chunk)
                return readError();

            if (!out.write(buffer.get(), static_cast<size_t>(chunk)))
                return writeError();

            left -= chunk;

            storeProgress(data.progress, 1.0 - static_cast<double>(left) / static_cast<double>(size));
        }

        out.flush();

        if (out.getStatus().failed())
            return writeError();

        return true;
    }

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

        if (!readString(path, maxNameBytes) || size > stream->getNumBytesRemaining())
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

        if (!readString(path, maxNameBytes) || !expect(EndName))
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

        bool extract = !target.exists();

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
            // the archived FLAC data must become an RLAC monolith, and this
            // build has no RLAC encoder
            verbose("  Overwriting File " + path);
            return fail("Can't decode " + target.getFileName() + ": RLAC encoding is not available in this build");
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

} // namespace rlac
} // namespace runa

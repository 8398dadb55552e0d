#pragma once

// Builds sample archives byte by byte, including broken and hostile ones.

#include "modules/sampler/RlacArchiver.h"

#include <juce_core/juce_core.h>

namespace runa
{
namespace test
{

class ArchiveBuilder
{
public:
    using A = rlac::RlacArchiver;

    ArchiveBuilder& flag(int f)
    {
        out.writeInt(f);
        return *this;
    }

    ArchiveBuilder& text(const juce::String& s)
    {
        out.write(s.toRawUTF8(), s.getNumBytesAsUTF8());
        out.writeByte(0);
        return *this;
    }

    ArchiveBuilder& size(juce::int64 n)
    {
        out.writeInt64(n);
        return *this;
    }

    ArchiveBuilder& bytes(const juce::String& content)
    {
        out.write(content.toRawUTF8(), content.getNumBytesAsUTF8());
        return *this;
    }

    ArchiveBuilder& raw(const char* data, size_t numBytes)
    {
        out.write(data, numBytes);
        return *this;
    }

    ArchiveBuilder& metadata(const juce::String& json)
    {
        return flag(A::BeginMetadata).text(json).flag(A::EndMetadata);
    }

    ArchiveBuilder& header(const juce::String& content)
    {
        return flag(A::BeginHeaderFile).size(content.getNumBytesAsUTF8()).bytes(content).flag(A::EndHeaderFile);
    }

    ArchiveBuilder& additional(const juce::String& path, const juce::String& content)
    {
        return flag(A::BeginAdditionalFile)
            .size(content.getNumBytesAsUTF8())
            .text(path)
            .bytes(content)
            .flag(A::EndAdditionalFile);
    }

    /** A monolith entry whose data lies in this part; continuesInNextPart
        ends it with the split flag instead. */
    ArchiveBuilder& monolith(const juce::String& path, const juce::String& isoTime, const juce::String& data,
                             bool continuesInNextPart = false)
    {
        flag(A::BeginName).text(path).flag(A::EndName);
        flag(A::BeginTime).text(isoTime).flag(A::EndTime);
        flag(A::BeginMonolithLength).size(data.getNumBytesAsUTF8()).flag(A::EndMonolithLength);
        flag(A::BeginMonolith).bytes(data);
        return flag(continuesInNextPart ? A::SplitMonolith : A::EndMonolith);
    }

    /** The start of a further part that continues an entry. */
    ArchiveBuilder& continuation(const juce::String& data, bool continuesAgain = false)
    {
        flag(A::BeginMonolithLength).size(data.getNumBytesAsUTF8()).flag(A::EndMonolithLength);
        flag(A::ResumeMonolith).bytes(data);
        return flag(continuesAgain ? A::SplitMonolith : A::EndMonolith);
    }

    ArchiveBuilder& end() { return flag(A::EndOfArchive); }

    juce::MemoryBlock getData() const { return out.getMemoryBlock(); }

    bool writeTo(const juce::File& f) const { return f.replaceWithData(out.getData(), out.getDataSize()); }

private:
    juce::MemoryOutputStream out;
};

/** Records what the archiver reports. */
struct RecordingArchiveListener : public rlac::RlacArchiver::Listener
{
    void onStatusMessage(const juce::String& m) override { statuses.add(m); }
    void onVerboseMessage(const juce::String& m) override { verbose.add(m); }
    void onCriticalError(const juce::String& m) override { errors.add(m); }

    juce::StringArray statuses, verbose, errors;
};

/** Every file and folder below root, as paths relative to it. */
inline juce::StringArray listTree(const juce::File& root)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator(root, true, "*", juce::File::findFilesAndDirectories))
        paths.add(entry.getFile().getRelativePathFrom(root));

    paths.sort(false);
    return paths;
}

} // namespace test
} // namespace runa

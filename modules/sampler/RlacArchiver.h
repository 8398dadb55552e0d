#pragma once

#include <juce_core/juce_core.h>

namespace runa
{
namespace rlac
{

/** Writes and reads sample archives (".rr1" and the parts ".rr2", ".rr3",
    ... beside it): a metadata text, an optional header file, additional
    files and the sample monoliths as FLAC data that may continue from part
    to part. Every value is a little-endian int32 flag, a zero-terminated
    UTF-8 string or a little-endian int64 size.

    Extraction writes only below the target folder: an entry whose name is
    absolute, climbs with "..", holds control or reserved characters or leads
    through a symbolic link stops the extraction with a critical error. A
    monolith entry becomes an RLAC file, written beside its target and moved
    into place once complete, so a failed or aborted extraction leaves
    neither a partial monolith nor the temporary FLAC file. */
class RlacArchiver
{
public:
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void onStatusMessage(const juce::String& message) = 0;
        virtual void onVerboseMessage(const juce::String& message) = 0;
        virtual void onCriticalError(const juce::String& message) = 0;
    };

    enum Flag : int
    {
        BeginMetadata = 0,
        EndMetadata,
        BeginName,
        EndName,
        BeginTime,
        EndTime,
        BeginMonolithLength,
        EndMonolithLength,
        BeginMonolith,
        EndMonolith,
        SplitMonolith,
        ResumeMonolith,
        EndOfArchive,
        BeginHeaderFile,
        EndHeaderFile,
        BeginAdditionalFile,
        EndAdditionalFile,
        numFlags
    };

    enum OverwriteMode : int
    {
        OverwriteIfNewer = 0, ///< replace when the archived time is later than the file's
        LeaveExisting = 1,
        ForceOverwrite = 2
    };

    /** The archive writer's job. Entries are named after their files; the
        FLAC data is 24-bit when the metadata's "BitDepth" is 24, else 16-bit. */
    struct CompressData
    {
        juce::Array<juce::File> fileList;
        juce::File optionalHeaderFile;
        juce::Array<juce::File> additionalFiles;
        juce::File targetFile;
        juce::String metadataJSON;
        juce::int64 partSize = 0; ///< bytes per part file; 0 writes one part
        double* progress = nullptr;
        double* totalProgress = nullptr;
    };

    /** The extraction's job. The progress values are written with relaxed
        atomic stores, so other threads read them with atomic loads. */
    struct DecompressData
    {
        int option = OverwriteIfNewer;
        juce::File sourceFile;
        juce::File targetDirectory;
        double* progress = nullptr;
        double* partProgress = nullptr;
        double* totalProgress = nullptr;
        bool normalise = false; ///< re-encode with a gain shift per 1024-sample chunk
        bool readOnly = false;  ///< walk every entry, writing no monolith
    };

    static constexpr int maxNameBytes = 4096;
    static constexpr int maxNameComponentBytes = 255;
    static constexpr int maxMetadataBytes = 1 << 20;

    /** What one monolith can hold: the RLAC offset table's blocks. */
    static constexpr juce::int64 maxMonolithFrames = juce::int64(1) << 32;

    /** A FLAC frame of at most 65,535 samples takes at least 11 bytes, so no
        entry holds more frames than this per byte. */
    static constexpr juce::int64 maxFramesPerFlacByte = 8192;

    /** The thread whose exit request stops an extraction (may be null). */
    explicit RlacArchiver(juce::Thread* threadToCheck = nullptr);

    void setListener(Listener* l) noexcept { listener = l; }

    /** Writes the archive: the parts are complete before they replace files
        of the same names. False, with a critical error, when a monolith
        cannot be read or a part cannot be written. */
    bool compressSampleData(const CompressData& data);

    /** Extracts the archive into the target folder; true when it was read to
        its end. Files written before a failure stay. */
    bool extractSampleData(const DecompressData& data);

    /** The metadata text of an archive (the string between its first two
        flags), or an empty string when the file does not start like an archive. */
    static juce::String getMetadataJSON(const juce::File& archive);

    /** The metadata parsed as JSON; void when the file does not start like an archive. */
    static juce::var getMetadata(const juce::File& archive);

    /** The zero-terminated UTF-8 string at the start of a file; empty when
        there is none within maxMetadataBytes. */
    static juce::String readLeadingString(const juce::File& file);

    /** Whether an entry name can only stand for a file below any folder: its
        bytes are UTF-8, it is relative, and no part of it is empty, ".", ".."
        or a name the file systems refuse. Backslashes count as separators. */
    static bool isSafeEntryName(const juce::String& entryName);

    /** The file an entry name stands for below folder, or a null File when the
        name is not safe (isSafeEntryName) or the path passes a link. */
    static juce::File getSafeTargetFile(const juce::File& folder, const juce::String& entryName);

    /** As getSafeTargetFile for a name already found safe, or a part of one
        (its parts from the second on): only the links on the way are checked. */
    static juce::File getTargetFileBelow(const juce::File& folder, const juce::String& safeName);

    static juce::String getFlagName(int flag);

private:
    class Extraction;
    class Compression;

    Listener* listener = nullptr;
    int lastFlag = -1;
    juce::Thread* thread;

    JUCE_DECLARE_NON_COPYABLE(RlacArchiver)
};

} // namespace rlac
} // namespace runa

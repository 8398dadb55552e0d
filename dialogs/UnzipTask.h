#pragma once

#include "dialogs/BackgroundTask.h"

namespace runa::multipage::factory
{

/** Extracts a zip archive (a file or an archive asset) into the target
    folder, FLAC entries converted to WAV on request. Every entry stays
    inside the target folder; links are neither followed nor created. */
class UnzipTask : public BackgroundTask
{
public:
    UnzipTask(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "Unzip Action"; }

    /** The work on an open archive (named in errors); the job gives the
        stop request, the progress and the log. Every entry name is checked
        first: a name that is not UTF-8 or that leaves the folder fails the
        archive before anything is written. Files are written through
        temporary siblings. A small archive is paced (100 ms an entry) so its
        progress shows. */
    static juce::Result extract(WaitJob& job, juce::ZipFile& zip, const juce::String& archiveName,
                                const juce::File& targetFolder, const juce::var& info, bool paceSmallArchives = true);

    /** The file an entry name lands on inside the folder after the
        "SkipFirstFolder" rename; a null File for a name that would leave the
        folder or pass through a link, and the folder itself for a name that
        became empty. */
    static juce::File getDestination(const juce::File& folder, juce::String entryName, bool skipFirstFolder);

    /** Writes a WAV of the FLAC file next to it (same rate, layout, depth and
        metadata); the WAV file, or a null File when decoding failed. */
    static juce::File convertFlacToWav(const juce::File& flacFile);
};

/** Writes an asset of the dialog into the target folder. */
class CopyAsset : public BackgroundTask
{
public:
    CopyAsset(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "CopyAsset"; }
};

/** Copies a file, or a folder with its tree, into the target folder. */
class CopySiblingFile : public BackgroundTask
{
public:
    CopySiblingFile(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "CopySiblingFile"; }
};

/** Extracts a sample archive of the framework's lossless codec. */
class RlacDecoder : public BackgroundTask
{
public:
    RlacDecoder(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "RLAC Decoder"; }
};

/** Replaces the target with the bytes of the stream only once all of them
    are written (through a temporary sibling); false leaves the old file. */
bool replaceFileFromStream(const juce::File& target, juce::InputStream& in, const std::function<bool()>& shouldStop);

} // namespace runa::multipage::factory

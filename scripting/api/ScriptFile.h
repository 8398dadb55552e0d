#pragma once

#include "modules/midi/RunaMidiSequence.h"
#include "scripting/api/ScriptingObjects.h"

#include <atomic>
#include <functional>

namespace runa
{

/** The script's handle of one path ("File"). It holds the path and nothing
    else; every call works on the file system when it is made and blocks.

    Text is written as UTF-8 without byte-order mark, with line feeds only,
    into a hidden temporary file beside the target that then replaces it.
    Text read from files must be well-formed UTF-8, else it reads as "".
*/
class ScriptingObjects::ScriptFile : public ConstScriptingObject
{
public:
    enum Format
    {
        FullPath = 0,
        NoExtension,
        Extension,
        Filename
    };

    ScriptFile(ProcessorWithScriptingContent* p, const juce::File& f);
    ~ScriptFile() override;

    juce::Identifier objectTypeId() const override { return "File"; }
    bool wrappedObjectExists() const override { return true; }

    const juce::File& getFile() const noexcept { return file; }

    /** A text as it is, a File's full path, else "". */
    static juce::String pathFromVar(const juce::var& v);

    juce::String toString(int format) const;

    /** The value as multi-line JSON; a script object without a JSON form
        (a File, a handle) is written as null. */
    bool writeObject(const juce::var& value) const;
    bool writeString(const juce::String& text) const;
    juce::String loadAsString() const;

    /** An object or array; void for a missing, empty, broken or too deeply
        nested file. */
    juce::var loadAsObject() const;

    /** The XML text as a script value (varFromValueTree() of its tree);
        void for text that is no complete, safely nested XML document. */
    juce::var loadFromXmlFile() const;

    /** The target is replaced only once the new file is complete; on a
        failure it stays as it was. */
    bool move(const juce::var& target) const;
    bool copy(const juce::var& target) const;

    juce::String getHash() const;
    juce::String getRelativePathFrom(const juce::var& other) const;

    /** The text replaces the file through a temporary sibling. */
    static bool replaceWithText(const juce::File& target, const juce::String& text);

    /** Moves the file to the sibling of the new name with this file's
        extension; the object keeps its path. */
    bool rename(const juce::String& newName) const;

    /** Single-line JSON, zero-terminated, padded and enciphered with
        Blowfish block by block, written in the memory-block text form. */
    bool writeEncryptedObject(const juce::var& value, const juce::String& key) const;

    /** Void for a missing file, another key or broken data. */
    juce::var loadEncryptedObject(const juce::String& key) const;

    /** The value as a tree of that type, written as XML. */
    bool writeAsXmlFile(const juce::var& value, const juce::String& tagName) const;

    /** Starts an executable with the parameters as its arguments, or opens
        another file with the desktop's default application. No shell sees
        the path or the parameters. */
    bool startAsProcess(const juce::String& parameters) const;

    /** The pool reference text for the path in the project sub-folder of
        that name ("AudioFiles" or "AudioFiles/" ...); "" for another name. */
    juce::String toReferenceString(const juce::String& folderType) const;

    /** Values nested deeper than this are written as null and not read. */
    static constexpr int MaximumJsonDepth = 512;

    //==========================================================================
    // Audio, MIDI and zip files

    /** Writes a buffer, an array of numbers (one channel) or an array of
        channels in the format of the path's extension, through a temporary
        sibling: the old file stays unless the new one is complete. False for
        an unknown extension, data of no usable shape or unequal channels, or
        a format without a writer for the rate, channels and depth. */
    bool writeAudioFile(const juce::var& data, double sampleRate, int bitDepth) const;

    /** One buffer for a one-channel file, else an array of buffers. Throws
        "File <path> does not exist" and "File <name> can not be opened". */
    juce::var loadAsAudioFile() const;

    juce::var loadAudioMetadata() const;
    juce::var loadMidiMetadata() const;

    /** "TimeSignature" and "Events" (message holders in ticks) of one track
        of a ".mid" file; void for another path. */
    juce::var loadAsMidiFile(int trackIndex) const;

    /** The message holders of the list as one track of a type-1 file of 960
        ticks per quarter note. */
    bool writeMidiFile(const juce::var& eventList, const juce::var& timeSignature) const;

    /** Unpacks the zip archive at the path into the target on the
        sample-loading thread, reporting progress objects to the callback. */
    void extractZipFile(const juce::var& target, bool overwrite, const juce::var& callback);

    int getNumZippedItems() const;

    /** The sequence of a Standard MIDI File's bytes, in ticks, with the track
        selected (an index outside the tracks keeps the first); an empty
        sequence for bytes that do not parse or exceed MaxMidiFileBytes. */
    static RunaMidiSequence::Ptr readMidiSequence(const void* data, size_t numBytes, int trackIndex);

    static constexpr size_t MaxMidiFileBytes = 16 * 1024 * 1024;

    /** Zip entries up to this size, in archives of fewer entries than the
        count, are reported one by one; larger entries through a 200 ms
        timer. Tests may lower both. */
    static std::atomic<juce::int64> zipDirectReportBytes;
    static std::atomic<int> zipDirectReportEntries;

    /** What unpacking an entry would write: the file or folder below the
        target, or an empty file for a refused entry (an absolute name, a
        ".." step, a link, a name the archive-install check refuses). */
    static juce::File getZipEntryTarget(const juce::File& targetFolder, const juce::String& entryName,
                                        bool isSymbolicLink);

    /** Unpacks one entry below the target folder: a folder entry makes the
        folder, an existing file stays without overwrite. Never writes more
        than the entry claims; onBytesWritten hears the bytes done so far.
        The failure text, empty on success. */
    static juce::String unpackZipEntry(juce::ZipFile& zip, int index, const juce::File& targetFolder, bool overwrite,
                                       const std::function<void(juce::int64)>& onBytesWritten = {});

    class ZipExtraction;

private:
    void addMediaMethods();

    const juce::File file;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptFile)
    JUCE_DECLARE_NON_COPYABLE(ScriptFile)
};

} // namespace runa

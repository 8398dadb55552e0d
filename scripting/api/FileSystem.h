#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script namespace "FileSystem": folder locations as constants and
    file objects for them. */
class ScriptingApi::FileSystem : public ScriptingObject, public ApiClass
{
public:
    enum SpecialLocations
    {
        AudioFiles = 0,
        Expansions,
        Samples,
        UserPresets,
        AppData,
        UserHome,
        Documents,
        Desktop,
        Downloads,
        Applications,
        Temp,
        numSpecialLocations
    };

    explicit FileSystem(ProcessorWithScriptingContent* p);
    ~FileSystem() override;

    juce::Identifier objectTypeId() const override { return "FileSystem"; }

    /** The folder of a location (AppData and AudioFiles are created when
        missing); an empty file for any other number. */
    juce::File getFile(int location) const;

    /** A file object for an existing folder, else void. */
    juce::var getFolder(int location) const;

    /** A file object for an absolute path, else void. */
    juce::var fromAbsolutePath(const juce::String& path) const;

    /** A location number resolved without the existence test, a file
        object's file, else the empty file. */
    juce::File getFileFromVar(const juce::var& folder) const;

    /** File objects of the entries of an existing folder that match the
        wildcard, hidden ones and ".DS_Store" left out. */
    juce::var findFiles(const juce::var& directory, const juce::String& wildcard, bool recursive) const;

    juce::var findFileSystemRoots() const;

    /** A file object for a pool reference of the audio-file, sample or
        user-preset pool; void for anything else. */
    juce::var fromReferenceString(const juce::String& reference, const juce::var& location) const;

    /** Posts a chooser to the message thread; a confirmed choice reaches
        the callback as a file object, a cancelled one calls nothing. */
    void browse(const juce::var& startFolder, bool forSaving, bool directory, const juce::String& wildcard,
                const juce::var& callback);

    /** The UTF-8 bytes as one little-endian number through the key, as
        lowercase hex; empty for an invalid key. */
    static juce::String encryptWithRSA(const juce::String& text, const juce::String& key);

    /** The reverse; empty for an invalid key or bytes that are no UTF-8. */
    static juce::String decryptWithRSA(const juce::String& hex, const juce::String& key);

    /** The first machine identifier, or "". */
    static juce::String getSystemId();

private:
    JUCE_DECLARE_NON_COPYABLE(FileSystem)
};

} // namespace runa

#pragma once

#include "scripting/api/ScriptingObjects.h"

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

private:
    const juce::File file;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptFile)
    JUCE_DECLARE_NON_COPYABLE(ScriptFile)
};

} // namespace runa

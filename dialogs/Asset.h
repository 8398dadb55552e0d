#pragma once

#include "dialogs/State.h"

namespace runa::multipage
{

/** A file that travels with a dialog document, referred to as "${" + id +
    "}". It points at a file on disk, or carries its bytes (embedded in the
    document as one zstd frame). An asset for another system keeps its place
    in the list but cannot be read. */
class Asset : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Asset>;
    using List = juce::ReferenceCountedArray<Asset>;

    enum class TargetOS
    {
        All = 0,
        Windows = 1,
        MacOS = 2,
        Linux = 3,
        LeftOut = 4
    };

    enum class Type
    {
        Image = 0,
        File,
        Font,
        Text,
        CSS,
        Archive
    };

    static Type getTypeForFile(const juce::File& f);
    static juce::String getTypeName(int type);
    static juce::String getOSName(int os);

    /** An asset of the file, its bytes loaded, its id from the path's hash. */
    static Ptr fromFile(const juce::File& f);

    /** An asset object of a document. An object with "Data" is embedded; a
        "Filename" names a file below the root folder with "RelativePath",
        else only as an absolute path. */
    static Ptr fromJSON(const juce::var& obj, const juce::File& rootFolder);

    juce::var toJSON(bool embedData, const juce::File& rootFolder) const;

    juce::String getRelativeFileName(const juce::File& rootFolder) const;

    /** Whether the bytes may be read on the running system (all systems, or
        the running one). */
    bool isAvailableOnCurrentOS() const;

    /** Reads the file named by filename; a file that cannot be read changes nothing. */
    void loadFromFile();

    /** The bytes as UTF-8 for Text and CSS assets, else empty. */
    juce::String toText(bool reload) const;

    juce::Font toFont() const;
    juce::Image toImage() const;
    simple_css::StyleSheet::Collection toStyleSheet(const juce::String& extraCode) const;

    /** Writes the bytes in 8 kB chunks, reporting progress to the job.
        Throws a failed juce::Result on every failure. */
    bool writeToFile(const juce::File& target, State::Job& job) const;

    /** Writes the asset as C++ arrays and constants. */
    void writeCppData(juce::OutputStream& out, const juce::String& separator, State::Job& job) const;

    /** One zstd frame at level 19 without a dictionary; the expansion needs
        the frame to state its size. */
    static juce::Result compressBlock(const juce::MemoryBlock& input, juce::MemoryBlock& output);
    static juce::Result expandBlock(const juce::MemoryBlock& input, juce::MemoryBlock& output);

    int os = 0;
    int type = 0;
    juce::MemoryBlock data;
    juce::String id;
    juce::String filename;
    bool useRelativePath = false;

private:
    juce::File getFile() const;
};

} // namespace runa::multipage

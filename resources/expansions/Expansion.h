#pragma once

#include "resources/files/FileHandlerBase.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolItemRef.h"
#include "resources/pools/SharedFileReference.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace runa
{

/** An add-on content pack: a folder below the expansions folder with its own
    images, audio files, sample maps, MIDI files, user presets, samples and
    additional data, described by an info file.

    This is the plain, file-based kind. Each expansion is a file handler with
    its own pools, so that references carrying "{EXP::" + name + "}" resolve
    into its folders instead of the project's.
*/
class Expansion : public FileHandlerBase
{
public:
    /** The kinds, told apart by the info file in the root folder. */
    enum ExpansionType : int
    {
        FileBased = 0, ///< "expansion_info.xml"
        Intermediate,  ///< "info.rxi"
        Encrypted,     ///< "info.rxp"
        numExpansionType
    };

    /** The info tree "ExpansionInfo" with the five cached standard
        properties. Building it writes the defaults of missing ones. */
    class Data
    {
    public:
        /** Takes the tree (a new "ExpansionInfo" when it is invalid) and writes
            the missing properties: "Name" (the folder's name), "Version"
            "1.0.0", "ProjectName", "ProjectVersion" (the product's) and
            "Tags" (empty), in that order. */
        Data(const juce::File& root, const juce::ValueTree& infoTree);
        virtual ~Data();

        juce::ValueTree tree;

        juce::CachedValue<juce::String> name;
        juce::CachedValue<juce::String> projectName;
        juce::CachedValue<juce::String> version;
        juce::CachedValue<juce::String> projectVersion;
        juce::CachedValue<juce::String> tags;

        JUCE_DECLARE_NON_COPYABLE(Data)
    };

    /** Orders expansions by their "Name" (case-sensitive code-point order);
        an expansion without data counts as the empty name. */
    struct Sorter
    {
        static int compareElements(const Expansion* a, const Expansion* b);
        bool operator()(const Expansion* a, const Expansion* b) const { return compareElements(a, b) < 0; }
    };

    /** Builds the file handler and the format manager; touches no file. */
    Expansion(MainController* mc, const juce::File& expansionFolder);

    /** Writes the info file once more when the folder still holds one. */
    ~Expansion() override;

    //==========================================================================
    // File handler.

    juce::File getSubDirectory(SubDirectory type) const override;

    /** Forwards to the project's front-end file handler. */
    juce::ValueTree getEmbeddedNetwork(const juce::String& id) override;

    juce::File getRootFolder() const override;

    /** AdditionalSourceCode, Images, AudioFiles, SampleMaps, MidiFiles,
        Samples, UserPresets. */
    juce::Array<SubDirectory> getSubDirectoryIds() const override;

    juce::String getDefaultUserPreset() const override;

    //==========================================================================
    // Expansion operations.

    /** Reads the info file into new data, writes it back, creates the
        sub-folders, resolves them and loads the sample maps and MIDI files. */
    virtual juce::Result initialise();

    /** A plain expansion cannot be encrypted: always fails. */
    virtual juce::Result encodeExpansion();

    virtual ExpansionType getExpansionType() const;

    /** The data tree of the package the expansion was installed from; a
        plain expansion has none and fails. */
    virtual juce::Result loadPackageDataTree(juce::ValueTree& tree) const;

    /** The reference of the file at that path below this expansion's
        sub-folder of the kind. */
    virtual PoolReference createReferenceForFile(const juce::String& relativePath, SubDirectory type);

    //==========================================================================
    // Static helpers.

    /** "info.rxp" for Encrypted, "info.rxi" for Intermediate,
        "expansion_info.xml" for anything else. */
    static juce::File getExpansionInfoFile(const juce::File& folder, int type);

    /** Encrypted, Intermediate, FileBased (checked in that order) or
        numExpansionType when the folder holds none of the info files. */
    static ExpansionType getExpansionTypeFromFolder(const juce::File& folder);

    /** The name in "{EXP::name}..." (greedy: up to the last "}"); empty for
        any other text. */
    static juce::String getExpansionNameFromWildcard(const juce::String& reference);

    /** "FileBased", "Intermediate", "Encrypted", or the empty string. */
    static juce::String getExpansionTypeName(int type);

    /** The info tree of a folder as initialise() builds it: the parsed
        "expansion_info.xml" or a new "ExpansionInfo", with the defaults. */
    static juce::ValueTree loadInfoTree(const juce::File& folder);

    /** Whether the file's first character is "<". */
    static bool isXmlFile(const juce::File& file);

    /** The pools that packaged expansions carry, in their storage order:
        AdditionalSourceCode, AudioFiles, Images, MidiFiles, SampleMaps. */
    static juce::Array<SubDirectory> getPooledSubDirectoryIds();

    /** Whether a is ordered before b by name. */
    static bool compareByName(const Expansion* a, const Expansion* b) { return Sorter()(a, b); }

    //==========================================================================
    // Info data.

    /** The info property as text; empty without data. */
    juce::String getProperty(const juce::Identifier& id) const;

    /** The "Name" property. */
    juce::String getName() const { return getProperty("Name"); }

    /** "{EXP::" + name + "}". */
    juce::String getWildcardReference() const;
    using FileHandlerBase::getWildcardReference;

    /** The info tree as an object of its properties. */
    juce::var getPropertyObject() const;

    /** A copy of the info tree (invalid without data). */
    juce::ValueTree getInfoTree() const;

    /** Replaces "expansion_info.xml" with the info tree, unless the folder is
        packaged ("info.rxi" or "info.rxp"), not a directory, or its info file
        had text that could not be read at the last initialise(). */
    void saveExpansionInfoFile();

    /** Records the root's child folder of the kind and creates it. */
    void addSubDirectory(SubDirectory type);

    /** Samples, and for a file-based expansion the other standard folders. */
    void createSubDirectories();

    //==========================================================================
    // Resources.

    PoolItemRef<juce::AudioSampleBuffer> loadAudioFile(const PoolReference& reference);
    PoolItemRef<juce::Image> loadImageFile(const PoolReference& reference);

    /** The text at that path below "AdditionalSourceCode/"; an empty handle
        when the expansion has no text pool. */
    PoolItemRef<SharedFileReference<juce::String>> loadAdditionalData(const juce::String& relativePath);

    //==========================================================================
    // Use count.

    bool isInUse() const noexcept { return inUseCount != 0; }
    void incrementInUseCount() noexcept { ++inUseCount; }

    /** Never goes below 0; returns the new count. */
    int decrementInUseCount() noexcept;

protected:
    juce::File root;
    std::unique_ptr<Data> data;
    int inUseCount = 0;
    juce::AudioFormatManager formatManager;

private:
    // drops the data of a failed attempt it replaces, so it writes nothing
    friend class ExpansionHandler;

    // set while the info file on disk is unreadable: it is never overwritten
    bool keepInfoFile = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Expansion)
    JUCE_DECLARE_NON_COPYABLE(Expansion)
};

} // namespace runa

#pragma once

#include "core/objects/ControlledObject.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace runa
{

class PoolCollection;

/** Base of the objects that know a root folder and its typed sub-folders.

    Each sub-folder can be moved elsewhere by a "LinkWindows" file inside it
    whose text is the target folder's full path.
*/
class FileHandlerBase : public ControlledObject
{
public:
    /** The resource kinds; they index sub-folders, pools and references. */
    enum SubDirectory : int
    {
        AudioFiles = 0,
        Images,
        SampleMaps,
        MidiFiles,
        UserPresets,
        Samples,
        Scripts,
        Binaries,
        Presets,
        XmlPresetBackups,
        AdditionalSourceCode,
        Documentation,
        DspNetworks,
        numSubDirectories
    };

    /** One resolved sub-folder. */
    struct SubDirectoryEntry
    {
        SubDirectory type = numSubDirectories;
        bool isRedirected = false;
        juce::File folder;
    };

    explicit FileHandlerBase(MainController* mc);
    ~FileHandlerBase() override;

    /** The folder of the first resolved sub-folder of that kind; an empty
        File when there is none. */
    virtual juce::File getSubDirectory(SubDirectory type) const;

    /** An embedded network by its id; this handler has none. */
    virtual juce::ValueTree getEmbeddedNetwork(const juce::String& id);

    virtual juce::File getRootFolder() const = 0;

    /** The kinds this handler resolves, in value order. */
    virtual juce::Array<SubDirectory> getSubDirectoryIds() const;

    /** The user preset loaded when there is no stored state; none here. */
    virtual juce::String getDefaultUserPreset() const { return {}; }

    //==========================================================================

    /** "AudioFiles/", "Images/" ... "DspNetworks" (no trailing slash); empty
        for values outside the kinds. */
    static juce::String getSubDirectoryName(SubDirectory type);

    /** The first kind whose folder name equals the id; numSubDirectories
        when none does. */
    static SubDirectory getSubDirectoryType(const juce::Identifier& id);

    /** The ";"-separated file patterns of a kind; "*.*" outside the kinds. */
    static juce::String getWildcardForFiles(SubDirectory type);

    /** Rebuilds the resolved sub-folders (empty when the root is missing). */
    void checkSubDirectories();

    /** Resolves one sub-folder, following its redirect file or symbolic link. */
    juce::File checkSubDirectory(SubDirectory type);

    /** Writes or replaces the redirect file of a folder. A target that is not
        a directory removes an existing redirect and writes nothing. */
    void createLinkFile(const juce::File& folder, const juce::File& target);

    /** The same for the sub-folder of a kind below the root. */
    void createLinkFile(SubDirectory type, const juce::File& target);

    /** Makes the "Samples/" redirect name the global sample folder, with a
        suffix, and resolves the sub-folders again. */
    void createLinkFileToGlobalSampleFolder(const juce::String& suffix);

    static juce::File getLinkFile(const juce::File& folder);

    /** The folder the redirect file of a folder names when that is a
        directory, else the folder itself. */
    static juce::File getFolderOrRedirect(const juce::File& folder);

    /** Whether the resolved sub-folder at that position has a redirect file. */
    bool isRedirected(int index) const;

    /** The files of a kind (never names starting with "."), optionally with
        those of sub-folders, and sorted by last access, most recent first. */
    juce::Array<juce::File> getFileList(SubDirectory type, bool sorted = false, bool searchInSubfolders = false) const;

    /** An absolute text unchanged; otherwise the full path of the file the
        reference resolves to. */
    juce::String getFilePath(const juce::String& text, SubDirectory type) const;

    /** The reference text of a path. */
    juce::String getWildcardReference(const juce::String& path, SubDirectory type) const;

    const juce::Array<SubDirectoryEntry>& getResolvedSubDirectories() const noexcept { return subDirectories; }

    //==========================================================================
    // Project checks

    /** Checks every sample map below the sample-map folder: its ID must be the
        one updateSampleMapIds() gives ("Name", or "Sub/Name" in a sub-folder)
        and its samples must be present. Tells the user the first problem
        found, or that everything is fine. */
    void checkAllSampleMaps();

    /** Gives every sample map below the sample-map folder the ID its path
        there names ("Sub/Name"), writes it back and renames the monolith
        files of the old ID in the samples folder with it. Unless silent each
        change is asked for and each rename told. Fails on a corrupt map and
        on a rename that would replace a file or leave the samples folder;
        a map whose renames cannot be done is left unchanged. */
    juce::Result updateSampleMapIds(bool silent);

    /** Loads the on-screen keyboard images of the controller's handler (or
        of this handler without a controller) into its image pool:
        "keyboard/up_0.png" ... "keyboard/down_11.png" below its Images
        folder, and "about.png" when there is one. */
    void loadImagesFromProjectFolder();

    /** getRootFolder() / "PooledResources". */
    juce::File getPoolCacheFolder() const;

    /** The pool data file of a pool kind in getPoolCacheFolder(); an empty
        File for kinds without one. */
    juce::File getPoolCacheFile(SubDirectory type) const;

    /** The pools of this handler's resources. */
    PoolCollection* getPoolCollection() const noexcept { return pools.get(); }

protected:
    juce::Array<SubDirectoryEntry> subDirectories;

    std::unique_ptr<PoolCollection> pools;

private:
    JUCE_DECLARE_NON_COPYABLE(FileHandlerBase)
};

} // namespace runa

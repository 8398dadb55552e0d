#pragma once

#include "resources/expansions/Expansion.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script's handle of one expansion ("Expansion"). It holds the
    expansion weakly: once the expansion is deleted every method gives its
    empty result.

    Data files are read and written only inside the expansion's
    "AdditionalSourceCode/" folder; paths that leave it (absolute paths,
    "..", links pointing out) are refused. */
class ScriptExpansionReference : public ConstScriptingObject
{
public:
    ScriptExpansionReference(ProcessorWithScriptingContent* p, Expansion* e);
    ~ScriptExpansionReference() override;

    juce::Identifier objectTypeId() const override { return "Expansion"; }
    bool wrappedObjectExists() const override { return expansion != nullptr; }
    bool wrappedObjectDeleted() const override { return expansion == nullptr; }

    Expansion* getExpansion() const noexcept { return expansion.get(); }

    juce::var getSampleMapList() const;
    juce::var getImageList() const;
    juce::var getAudioFileList() const;
    juce::var getMidiFileList() const;
    juce::var getDataFileList() const;
    juce::var getUserPresetList() const;
    juce::var getProperties() const;

    juce::var loadDataFile(const juce::String& relativePath) const;
    bool writeDataFile(const juce::String& relativePath, const juce::var& dataToWrite) const;

    juce::var getRootFolder() const;
    int getExpansionType() const;
    juce::String getWildcardReference(const juce::String& relativePath) const;

    bool setSampleFolder(const juce::var& newSampleFolder);
    juce::var getSampleFolder() const;

    /** Writes the presets a package carries into "UserPresets/" again. */
    bool rebuildUserPresets();

    void setAllowDuplicateSamples(bool shouldAllowDuplicates);
    void unloadExpansion();

    /** The file at the path inside the folder, or an empty File when the path
        is absolute, steps out with "..", or resolves (links followed) to a
        place outside the folder. */
    static juce::File getFileInside(const juce::File& folder, const juce::String& relativePath);

    /** Expands a package's "UserPresets" child (Base64 "Data", zstd with the
        user-preset dictionary) and writes its presets below the folder (only
        entries with one plain name, each file inside the folder). */
    static juce::Result extractUserPresets(const juce::ValueTree& packageTree, const juce::File& userPresetFolder);

private:
    /** The pool's reference strings, reloaded from the folder first when asked. */
    juce::var listPool(FileHandlerBase::SubDirectory type, bool reload) const;

    juce::WeakReference<Expansion> expansion;

    JUCE_DECLARE_NON_COPYABLE(ScriptExpansionReference)
};

} // namespace runa

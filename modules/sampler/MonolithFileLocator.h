#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

class RlacMonolithInfo;

/** The monolith files of a sample map: one file per microphone channel and,
    when the map is split, per split part, named after the map's reference id
    with "/" turned into "_" ("Piano/Soft" with two mics: Piano_Soft.ch1 and
    Piano_Soft.ch2; a split single-mic map: .ch1, .ch2, ...; a split map with
    several mics: .ch1a, .ch1b, ...). Files are looked up in the sample
    folders in the order they were added. */
class MonolithFileLocator
{
public:
    explicit MonolithFileLocator(const juce::ValueTree& sampleMap);

    /** "MonolithReference" when the map has one, else its "ID". */
    static juce::String getIdFromValueTree(const juce::ValueTree& sampleMap);

    /** Appends a folder unless it is listed already. */
    void addSampleDirectory(const juce::File& folder);

    const juce::Array<juce::File>& getSampleDirectories() const noexcept { return directories; }

    /** The map's "SaveMode" is 2. */
    bool isMonolith() const noexcept { return monolith; }

    const juce::String& getReferenceId() const noexcept { return referenceId; }
    int getNumChannels() const noexcept { return numChannels; }

    /** Missing files give an empty file instead of an error. */
    void setAllowMissing(bool shouldAllow) noexcept { allowMissing = shouldAllow; }

    /** The file of the current channel and part: the first folder that has it,
        or the first candidate when checkExists is false. Throws a failed
        juce::Result: "No sample directory specified" without folders, or the
        last candidate's full path followed by " can't be found". */
    juce::File getFile(bool checkExists);

    /** Moves to the next part, or (with includeChannels) to the next channel;
        false when there is none. */
    bool bumpToNext(bool includeChannels);

    /** Every file of the map in file order, each once, starting from the
        current one. Throws like getFile(). */
    juce::Array<juce::File> getAllFiles();

    /** The file name of a channel and part without folder. */
    juce::String getFileName(int channel, int splitIndex) const;

    /** The index's id and the reference are equal once every "/" in both is
        turned into "_". */
    static bool matchesId(const RlacMonolithInfo& info, const juce::String& reference);

private:
    juce::String referenceId;
    int channelIndex = 0;
    int splitIndex = 0;
    bool allowMissing = false;
    juce::Array<juce::File> directories;
    int numSplitParts = 0;
    int numChannels = 1;
    bool monolith = false;
};

/** The former name of the locator. */
using MonolithFileReference = MonolithFileLocator;

} // namespace runa

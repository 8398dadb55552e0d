#pragma once

#include "modules/sampler/ModulatorSamplerSound.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class ModulatorSampler;

/** The script namespace "Sampler" and the handle Synth.getSampler() gives:
    groups, sound selections and properties, mic positions, sample maps and
    playback options of one sampler. Without a sampler every call reports
    "<method>() only works with Samplers." and answers its failure result. */
class ScriptingApi::Sampler : public ConstScriptingObject
{
public:
    using SoundList = juce::ReferenceCountedArray<ModulatorSamplerSound>;

    /** The sampler may be null. */
    Sampler(ProcessorWithScriptingContent* p, ModulatorSampler* sampler);
    ~Sampler() override;

    juce::Identifier objectTypeId() const override { return "Sampler"; }

    bool wrappedObjectExists() const override;
    bool wrappedObjectDeleted() const override { return !wrappedObjectExists(); }

    ModulatorSampler* getSampler() const;

    // groups
    void enableRoundRobin(bool shouldUseRoundRobin);
    void setActiveGroup(int activeGroupIndex);
    void setActiveGroupForEventId(int eventId, int activeGroupIndex);
    int getActiveRRGroup() const;
    int getActiveRRGroupForEventId(int eventId) const;
    void setMultiGroupIndex(const juce::var& groupIndex, bool enabled);
    void setMultiGroupIndexForEventId(int eventId, const juce::var& groupIndex, bool enabled);
    void setRRGroupVolume(int groupIndex, double gainInDecibels);
    int getRRGroupsForMessage(int noteNumber, int velocity) const;
    void refreshRRMap();

    // selections and properties
    void selectSounds(const juce::String& regex);
    int getNumSelectedSounds() const;
    void setSoundPropertyForSelection(int propertyIndex, const juce::var& newValue);
    void setSoundPropertyForAllSamples(int propertyIndex, const juce::var& newValue);
    juce::var getSoundProperty(int propertyIndex, int soundIndex) const;
    void setSoundProperty(int soundIndex, int propertyIndex, const juce::var& newValue);
    juce::var createSelection(const juce::String& regex);
    juce::var createSelectionFromIndexes(const juce::var& indexData);
    juce::var createSelectionWithFilter(const juce::var& filterFunction);
    juce::var createListFromScriptSelection();

    // mic positions
    void purgeMicPosition(const juce::String& micName, bool shouldBePurged);
    void purgeSampleSelection(const juce::var& list);
    juce::String getMicPositionName(int channelIndex) const;
    int getNumMicPositions() const;
    bool isMicPositionPurged(int micIndex) const;

    // sample maps
    void refreshInterface();
    void loadSampleMap(const juce::String& fileName);
    juce::String getCurrentSampleMapId() const;
    juce::var getSampleMapList() const;
    bool clearSampleMap();
    bool saveCurrentSampleMap(const juce::String& relativePathWithoutXml);
    void loadSampleMapFromJSON(const juce::var& jsonSampleMap);
    void loadSampleMapFromBase64(const juce::String& b64);
    juce::String getSampleMapAsBase64() const;
    juce::String getAudioWaveformContentAsBase64(const juce::var& presetObj) const;
    juce::var parseSampleFile(const juce::var& sampleFile) const;
    juce::var loadSfzFile(const juce::var& sfzFile);
    juce::var loadSampleForAnalysis(int indexInSelection) const;

    // attributes and switches
    int getNumAttributes() const;
    juce::var getAttribute(int index) const;
    juce::String getAttributeId(int index) const;
    int getAttributeIndex(const juce::String& id) const;
    void setAttribute(int index, float newValue);
    bool isNoteNumberMapped(int noteNumber) const;
    void setUseStaticMatrix(bool shouldUseStaticMatrix);
    void setSortByRRGroup(bool shouldSort);

    // playback options
    void setTimestretchRatio(double newRatio);
    juce::var getTimestretchOptions() const;
    void setTimestretchOptions(const juce::var& newOptions);
    juce::var getReleaseStartOptions() const;
    void setReleaseStartOptions(const juce::var& newOptions);

    /** A "samplemap" tree of an array of sample objects with the missing
        mapping keys filled in; invalid for anything but an array. */
    static juce::ValueTree convertJSONListToValueTree(const juce::var& list);

private:
    struct Wrapper;

    /** The sampler, or a report "<method>() only works with Samplers." and null. */
    ModulatorSampler* samplerFor(const char* methodName) const;

    /** The sampler looked up again for the calls that report "Invalid sampler call". */
    ModulatorSampler* samplerCall() const;

    /** Reports and answers true while the sampler's own round robin runs. */
    bool refuseWhileRoundRobin(ModulatorSampler* s) const;

    void report(const juce::String& message) const;
    void setMultiGroup(ModulatorSampler* s, int eventId, const juce::var& groupIndex, bool enabled);
    juce::var makeHandles(const SoundList& sounds);
    static juce::String compressToBase64(const juce::ValueTree& v);

    juce::WeakReference<Processor> sampler;
    SoundList selection;

    JUCE_DECLARE_NON_COPYABLE(Sampler)
};

} // namespace runa

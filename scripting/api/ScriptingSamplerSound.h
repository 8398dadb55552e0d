#pragma once

#include "modules/sampler/ModulatorSamplerSound.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class ModulatorSampler;

/** The script handle of one sound of a sampler ("Sample"). It holds the
    sound, so the sound outlives its removal from the sampler while a script
    keeps it. Scripts read and assign properties by index or by name with
    sound[key]. */
class ScriptingObjects::ScriptingSamplerSound : public ConstScriptingObject, public AssignableObject
{
public:
    /** The properties scripts address by index, in index order. */
    static constexpr int NumProperties = 23;
    static const juce::Identifier& getPropertyId(int index);

    ScriptingSamplerSound(ProcessorWithScriptingContent* p, ModulatorSampler* sampler,
                          ModulatorSamplerSound::Ptr sound);
    ~ScriptingSamplerSound() override;

    juce::Identifier objectTypeId() const override { return "Sample"; }

    bool wrappedObjectExists() const override { return sound != nullptr; }
    bool wrappedObjectDeleted() const override { return sound == nullptr; }

    /** The property of the index ("FileName" as text, the others as
        integers); undefined without a sound. */
    juce::var get(int propertyIndex) const;

    /** Sets the property of the index, undoable; nothing without a sound. */
    void set(int propertyIndex, const juce::var& newValue);

    void setFromJSON(const juce::var& object);
    juce::var getRange(int propertyIndex) const;

    /** Adds a copy of the sound to the sampler with its voices stopped and
        answers a handle to it; undefined without a sampler or when the
        voices do not stop in time. */
    juce::var duplicateSample();

    /** The audio of every mic position as new buffers, in position order. */
    juce::var loadIntoBufferArray() const;

    /** Writes the buffers into the sound's sample files. */
    bool replaceAudioFile(const juce::var& buffers);

    bool refersToSameSample(const juce::var& other) const;
    juce::var getSampleRate() const;
    juce::var getCustomProperties();

    /** The buffers of every mic position of a sound (left and right of a
        stereo position, the first channel of any other). */
    static juce::var readAllPositions(const ModulatorSamplerSound& sound);

    ModulatorSamplerSound* getSound() const noexcept { return sound.get(); }

    // index access
    void assignByIndex(int index, const juce::var& newValue) override { set(index, newValue); }
    juce::var readByIndex(int index) const override { return get(index); }
    int resolveIndex(const juce::var& key) const override;

    // debugger rows: one per property, then the custom properties
    juce::String debugValueText() const override;
    int debugChildCount() const override;
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

private:
    struct Wrapper;

    juce::var customProperties;
    juce::WeakReference<Processor> sampler;
    ModulatorSamplerSound::Ptr sound;

    JUCE_DECLARE_NON_COPYABLE(ScriptingSamplerSound)
};

} // namespace runa

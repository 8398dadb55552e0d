#pragma once

#include "modules/sampler/ModulatorSamplerSound.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class ModulatorSampler;

/** The script handle of one sound of a sampler. It holds the sound, so the
    sound outlives its removal from the sampler while a script keeps it. */
class ScriptingObjects::ScriptingSamplerSound : public ConstScriptingObject
{
public:
    ScriptingSamplerSound(ProcessorWithScriptingContent* p, ModulatorSampler* sampler,
                          ModulatorSamplerSound::Ptr sound);
    ~ScriptingSamplerSound() override;

    juce::Identifier objectTypeId() const override { return "Sample"; }

    bool wrappedObjectExists() const override { return sound != nullptr; }
    bool wrappedObjectDeleted() const override { return sound == nullptr; }

    /** The property of the index; undefined without a sound. */
    juce::var get(int propertyIndex) const;

    /** Sets the property of the index; nothing without a sound. */
    void set(int propertyIndex, const juce::var& newValue);

    ModulatorSamplerSound* getSound() const noexcept { return sound.get(); }

private:
    struct Wrapper;

    juce::WeakReference<Processor> sampler;
    ModulatorSamplerSound::Ptr sound;

    JUCE_DECLARE_NON_COPYABLE(ScriptingSamplerSound)
};

} // namespace runa

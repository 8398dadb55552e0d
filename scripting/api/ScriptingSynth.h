#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class ModulatorSynth;

/** The script handle of a sound generator, containers included.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame.
    The shared calls it lacks come from ModuleHandleFrame::addModuleFunctions.
*/
class ScriptingObjects::ScriptingSynth : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingSynth(ProcessorWithScriptingContent* p, ModulatorSynth* module);
    ~ScriptingSynth() override;

    juce::Identifier objectTypeId() const override { return "ChildSynth"; }

    /** The active voices, "0 voices" once the module is gone. */
    juce::String debugValueText() const override;

    using ModuleHandleFrame::restoreState;

    /** A new handle on child index of a container, made only during onInit;
        empty otherwise or out of range. */
    ScriptingSynth* getChildSynthByIndex(int index) const;

    /** The left or right output display value. */
    float getCurrentLevel(bool leftChannel) const;

    /** A Sampler namespace object bound to the module when it is a sampler,
        bound to nothing once the module is gone, else undefined. */
    juce::var asSampler() const;

    /** A routing-matrix handle, made also once the module is gone. */
    juce::var getRoutingMatrix() const;

private:
    struct Wrapper;

    JUCE_DECLARE_NON_COPYABLE(ScriptingSynth)
};

} // namespace runa

#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class ModulatorSynth;

/** The script handle of a sound generator, containers included.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame. Script calls: setAttribute, restoreState,
    addModulator, getChildSynthByIndex and the shared ones
    (ModuleHandleFrame::addModuleFunctions).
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

private:
    static juce::var callGetChildSynthByIndex(ApiClass* handle, juce::var index);

    JUCE_DECLARE_NON_COPYABLE(ScriptingSynth)
};

} // namespace runa

#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class Modulator;

/** The script handle of a modulator or a modulator chain.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame. Script calls: setAttribute, restoreState,
    addModulator and the shared ones (ModuleHandleFrame::addModuleFunctions).
*/
class ScriptingObjects::ScriptingModulator : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* module);
    ~ScriptingModulator() override;

    juce::Identifier objectTypeId() const override { return "Modulator"; }

    /** The intensity with two decimals; "0.0" once the module is gone. */
    juce::String debugValueText() const override;

    using ModuleHandleFrame::restoreState;

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptingModulator)
};

} // namespace runa

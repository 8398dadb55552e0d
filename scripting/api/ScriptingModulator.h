#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class Modulator;

/** The script handle of a modulator or a modulator chain.

    Object name: the module's ID, or "Invalid Modulator" without a module.
    Constants: see ModuleHandleFrame. Script calls: setAttribute and restoreState.
*/
class ScriptingObjects::ScriptingModulator : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* module);
    ~ScriptingModulator() override;

    juce::Identifier objectTypeId() const override { return "Modulator"; }

    using ModuleHandleFrame::restoreState;

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptingModulator)
};

} // namespace runa

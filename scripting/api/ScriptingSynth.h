#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class ModulatorSynth;

/** The script handle of a sound generator, containers included.

    Object name: the module's ID, or "Invalid Effect" without a module.
    Constants: see ModuleHandleFrame. Script calls: setAttribute and restoreState.
*/
class ScriptingObjects::ScriptingSynth : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingSynth(ProcessorWithScriptingContent* p, ModulatorSynth* module);
    ~ScriptingSynth() override;

    juce::Identifier objectTypeId() const override { return "ChildSynth"; }

    using ModuleHandleFrame::restoreState;

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptingSynth)
};

} // namespace runa

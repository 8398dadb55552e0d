#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

/** The script handle of an effect module.

    Object name: the module's ID, or "Invalid Effect" without a module.
    Constants: see ModuleHandleFrame. Script calls: setAttribute.
*/
class ScriptingObjects::ScriptingEffect : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingEffect(ProcessorWithScriptingContent* p, Processor* module);
    ~ScriptingEffect() override;

    juce::Identifier objectTypeId() const override { return "Effect"; }

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptingEffect)
};

} // namespace runa

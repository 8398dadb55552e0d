#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

/** The script handle of an effect module.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame. Restoring a state silences the audio
    and waits for the voices to stop first.
*/
class ScriptingObjects::ScriptingEffect : public ModuleHandleFrame
{
public:
    /** The eighteen filter modes as constants ("FilterModes"). */
    class FilterModeObject : public ConstScriptingObject
    {
    public:
        explicit FilterModeObject(ProcessorWithScriptingContent* p);
        juce::Identifier objectTypeId() const override { return "FilterModes"; }
    };

    /** The module may be null. */
    ScriptingEffect(ProcessorWithScriptingContent* p, Processor* module);
    ~ScriptingEffect() override;

    juce::Identifier objectTypeId() const override { return "Effect"; }

    /** Holds a suspension ticket and waits for the audio to stop. */
    void restoreState(const juce::String& base64State) override;

    /** Suspended on silence now; false for effects that never suspend. */
    bool isSuspended() const;

    /** The left or right output display value. */
    float getCurrentLevel(bool leftChannel) const;

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptingEffect)
};

} // namespace runa

#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class HotswappableProcessor;

/** The script handle of a module whose effect is replaced by name.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame. A module that is gone or cannot swap
    its effect answers as an invalid slot, without an error.
*/
class ScriptingObjects::ScriptingSlotFX : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingSlotFX(ProcessorWithScriptingContent* p, Processor* module);
    ~ScriptingSlotFX() override;

    juce::Identifier objectTypeId() const override { return "SlotFX"; }

    /** Loads the effect with the audio suspended and hands out a handle on
        what the slot holds afterwards. */
    juce::var setEffect(const juce::String& effectName);

    /** A handle on the current effect; a null object without one. */
    juce::var getCurrentEffect();

    void clear();

    /** Exchanges the effects with the slot of another slot handle. */
    bool swap(const juce::var& otherSlot);

    juce::var getModuleList() const;
    juce::var getParameterProperties() const;
    juce::String getCurrentEffectId() const;

private:
    struct Wrapper;

    HotswappableProcessor* getSlot() const;

    JUCE_DECLARE_NON_COPYABLE(ScriptingSlotFX)
};

} // namespace runa

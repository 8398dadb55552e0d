#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class MidiProcessor;

/** The script handle of a MIDI processor.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame. Script calls: setAttribute, restoreState,
    asMidiPlayer and the shared ones (ModuleHandleFrame::addModuleFunctions).
*/
class ScriptingObjects::ScriptingMidiProcessor : public ModuleHandleFrame
{
public:
    /** The module may be null. */
    ScriptingMidiProcessor(ProcessorWithScriptingContent* p, MidiProcessor* module);
    ~ScriptingMidiProcessor() override;

    juce::Identifier objectTypeId() const override { return "MidiProcessor"; }

    using ModuleHandleFrame::restoreState;

    /** void: the module is never a MIDI player. */
    juce::var asMidiPlayer() const;

private:
    static juce::var callAsMidiPlayer(ApiClass* handle);

    JUCE_DECLARE_NON_COPYABLE(ScriptingMidiProcessor)
};

} // namespace runa

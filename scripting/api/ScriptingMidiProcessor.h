#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class MidiProcessor;

/** The script handle of a MIDI processor.

    Debugger name: the module's current ID, "Invalid" once it is gone.
    Constants: see ModuleHandleFrame; for a script processor the attributes
    are its interface components. Element writes set the attribute of that
    index; element reads always give 1.0. A text key names an attribute by
    its ID.
    The shared calls it lacks come from ModuleHandleFrame::addModuleFunctions.
*/
class ScriptingObjects::ScriptingMidiProcessor : public ModuleHandleFrame, public AssignableObject
{
public:
    /** The module may be null. */
    ScriptingMidiProcessor(ProcessorWithScriptingContent* p, MidiProcessor* module);
    ~ScriptingMidiProcessor() override;

    juce::Identifier objectTypeId() const override { return "MidiProcessor"; }

    using ModuleHandleFrame::restoreState;

    /** A MIDI player handle on the same module; undefined for any other kind. */
    juce::var asMidiPlayer() const;

    void assignByIndex(int index, const juce::var& newValue) override;
    juce::var readByIndex(int index) const override;

    /** Numbers are indices; a text is looked up among the attribute IDs (-1
        when none matches or the module is gone). */
    int resolveIndex(const juce::var& key) const override;

private:
    static juce::var callAsMidiPlayer(ApiClass* handle);

    JUCE_DECLARE_NON_COPYABLE(ScriptingMidiProcessor)
};

} // namespace runa

#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class MidiProcessor;

/** The script handle of a MIDI processor.

    Object name: the module's ID, or "Invalid MidiProcessor" without a module. Constants:
    "ScriptParameters" and one per attribute (see ModuleHandleFrame). Every
    call does nothing once the module is gone.
*/
class ScriptingObjects::ScriptingMidiProcessor : public ConstScriptingObject
{
public:
    /** The module may be null. */
    ScriptingMidiProcessor(ProcessorWithScriptingContent* p, MidiProcessor* module);
    ~ScriptingMidiProcessor() override;

    juce::Identifier objectTypeId() const override { return "MidiProcessor"; }

    bool wrappedObjectExists() const override { return moduleWasGiven; }
    bool wrappedObjectDeleted() const override { return module.get() == nullptr; }

    /** The module's attribute, its listeners told asynchronously. */
    void setAttribute(int index, float newValue);

    /** Restores the module from state text; text that does not decode
        changes nothing. The module keeps its own ID. */
    void restoreState(const juce::String& base64State);

    /** The module, null once it is gone. */
    Processor* getModule() const { return module.get(); }

private:
    const bool moduleWasGiven;
    juce::WeakReference<Processor> module;

    JUCE_DECLARE_NON_COPYABLE(ScriptingMidiProcessor)
};

} // namespace runa

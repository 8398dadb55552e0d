#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class ModulatorSynth;

/** The script handle of a sound generator, containers included.

    Object name: the module's ID, or "Invalid Effect" without a module. Constants:
    "ScriptParameters" and one per attribute (see ModuleHandleFrame). Every
    call does nothing once the module is gone.
*/
class ScriptingObjects::ScriptingSynth : public ConstScriptingObject
{
public:
    /** The module may be null. */
    ScriptingSynth(ProcessorWithScriptingContent* p, ModulatorSynth* module);
    ~ScriptingSynth() override;

    juce::Identifier objectTypeId() const override { return "ChildSynth"; }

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

    JUCE_DECLARE_NON_COPYABLE(ScriptingSynth)
};

} // namespace runa

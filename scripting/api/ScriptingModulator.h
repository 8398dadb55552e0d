#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class Modulator;

/** The script handle of a modulator or a modulator chain.

    Object name: the module's ID, or "Invalid Modulator" without a module. Constants:
    "ScriptParameters" and one per attribute (see ModuleHandleFrame). Every
    call does nothing once the module is gone.
*/
class ScriptingObjects::ScriptingModulator : public ConstScriptingObject
{
public:
    /** The module may be null. */
    ScriptingModulator(ProcessorWithScriptingContent* p, Modulator* module);
    ~ScriptingModulator() override;

    juce::Identifier objectTypeId() const override { return "Modulator"; }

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

    JUCE_DECLARE_NON_COPYABLE(ScriptingModulator)
};

} // namespace runa

#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class Processor;

/** The script handle of an effect module.

    Object name: the module's ID, or "Invalid Effect" without a module. Constants:
    "ScriptParameters" and one per attribute (see ModuleHandleFrame). Every
    call does nothing once the module is gone.
*/
class ScriptingObjects::ScriptingEffect : public ConstScriptingObject
{
public:
    /** The module may be null. */
    ScriptingEffect(ProcessorWithScriptingContent* p, Processor* module);
    ~ScriptingEffect() override;

    juce::Identifier objectTypeId() const override { return "Effect"; }

    bool wrappedObjectExists() const override { return moduleWasGiven; }
    bool wrappedObjectDeleted() const override { return module.get() == nullptr; }

    /** The module's attribute, its listeners told asynchronously. */
    void setAttribute(int index, float newValue);

    /** The module, null once it is gone. */
    Processor* getModule() const { return module.get(); }

private:
    const bool moduleWasGiven;
    juce::WeakReference<Processor> module;

    JUCE_DECLARE_NON_COPYABLE(ScriptingEffect)
};

} // namespace runa

#pragma once

#include "core/dispatch/DispatchTypes.h"
#include "scripting/objects/ScriptingObject.h"

#include <juce_core/juce_core.h>

namespace runa
{

class Processor;

/** The script objects that stand for engine objects. Each handle class lives
    in its own header of this folder. */
struct ScriptingObjects
{
    class ModuleHandleFrame;

    class ScriptingEffect;
    class ScriptingModulator;
    class ScriptingSynth;
    class ScriptingMidiProcessor;

    class GlobalCableReference;
    class GraphicsObject;

    // script drawing: scripting/graphics/
    class PathObject;
    class ScriptedLookAndFeel;
};

/** What every module handle shares: its object name and constants, and the
    calls that only reach into the module base. A handle never owns its
    module; it holds it by weak reference and tests it before each call
    (ConstScriptingObject::checkValidObject()), so every call does nothing
    once the module is gone.

    A handle class registers, in its own order, the script calls it carries
    (callSetAttribute, callRestoreState).
*/
class ScriptingObjects::ModuleHandleFrame : public ConstScriptingObject
{
public:
    ~ModuleHandleFrame() override;

    bool wrappedObjectExists() const override { return moduleWasGiven; }
    bool wrappedObjectDeleted() const override { return module.get() == nullptr; }

    /** The module's attribute, its listeners told asynchronously. */
    void setAttribute(int index, float newValue);

    /** The module, null once it is gone. */
    Processor* getModule() const { return module.get(); }

protected:
    /** The module may be null. With a module: its ID as the object name,
        "ScriptParameters" (an empty object: no module has interface
        components yet) and one constant per attribute, named by its
        identifier, valued by its index. Without one: invalidName and no
        constants. */
    ModuleHandleFrame(ProcessorWithScriptingContent* p, Processor* module, const juce::String& invalidName);

    /** Restores the module from state text; text that does not decode
        changes nothing. The module keeps its own ID. Handles that carry
        the call make it public. */
    void restoreState(const juce::String& base64State);

    static juce::var callSetAttribute(ApiClass* handle, juce::var index, juce::var value);
    static juce::var callRestoreState(ApiClass* handle, juce::var base64State);

private:
    /** One constant per attribute plus "ScriptParameters"; one without a
        module. */
    static int numConstantsFor(const Processor* module);

    const bool moduleWasGiven;
    juce::WeakReference<Processor> module;

    JUCE_DECLARE_NON_COPYABLE(ModuleHandleFrame)
};

} // namespace runa

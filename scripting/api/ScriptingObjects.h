#pragma once

#include "core/dispatch/DispatchTypes.h"

#include <juce_core/juce_core.h>

namespace runa
{

class ConstScriptingObject;
class Processor;

/** The script objects that stand for engine objects. Each handle class lives
    in its own header of this folder. */
struct ScriptingObjects
{
    class ScriptingEffect;
    class ScriptingModulator;
    class ScriptingSynth;
    class ScriptingMidiProcessor;

    /** What every module handle shares: its object name and constants, and the
        calls that only reach into the module base. A handle never owns its
        module; it holds it by weak reference and tests it before each call
        (ConstScriptingObject::checkValidObject()). */
    struct ModuleHandleFrame
    {
        /** One constant per attribute plus "ScriptParameters"; one without a
            module. */
        static int getNumConstants(const Processor* module);

        /** With a module: its ID as the object name, "ScriptParameters" (an
            empty object: no module has interface components yet) and one
            constant per attribute, named by its identifier, valued by its
            index. Without one: invalidName and no constants. */
        static void initialise(ConstScriptingObject& handle, Processor* module, const juce::String& invalidName);

        /** Processor::setAttribute() with the dispatch type. */
        static void setAttribute(Processor* module, int index, float newValue, dispatch::DispatchType n);

        /** Restores the module from a state text, keeping its own ID; a text
            that does not decode changes nothing. */
        static void restoreState(Processor* module, const juce::String& base64State);
    };
};

} // namespace runa

/*
 * Gives scripts the JSON text of a value and raises what goes wrong as a thrown string. The check
 * for a value that contains itself comes before any writing.
 */
#include "scripting/interpreter/JSONClass.h"

#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/ObjectClass.h"
#include "scripting/interpreter/VarGraph.h"

#include <new>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

RootObject::JSONClass::JSONClass()
{
    setMethod("stringify", static_cast<juce::var (*)(const juce::var::NativeFunctionArgs&)>(stringify));
}

juce::var RootObject::JSONClass::stringify(const juce::var::NativeFunctionArgs& args)
{
    return stringify(args.numArguments > 0 ? args.arguments[0] : juce::var());
}

juce::String RootObject::JSONClass::stringify(const juce::var& value)
{
    if (ObjectClass::containsItself(value))
        throw juce::String("Can't stringify an object that contains itself");

    juce::String text;

    try
    {
        if (VarGraph::toJSON(value, false, static_cast<size_t>(MemoryGuard::maximumTextBytes), text))
            return text;
    }
    catch (const std::bad_alloc&)
    {
    }

    // Reached both when toJSON() returns false and when an allocation fails, so a script sees the
    // same message either way.
    throw juce::String(MemoryGuard::errorMessage);
}

} // namespace runa

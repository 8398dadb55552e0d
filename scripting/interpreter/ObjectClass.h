#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa
{

/** "Object": the methods every value can call ("dump", "clone"); a method
    name that the value's own class lacks is looked up here. */
struct RunaJavascriptEngine::RootObject::ObjectClass : public juce::DynamicObject
{
    ObjectClass();

    /** Does nothing; undefined. */
    static juce::var dump(const juce::var::NativeFunctionArgs& args);

    /** A deep copy of the this-value: objects and arrays are copied with
        each of their values cloned, other values are returned as they are.
        A value that contains itself cannot be copied and raises an error. */
    static juce::var clone(const juce::var::NativeFunctionArgs& args);

    /** True when an object or array is reached again from inside itself. */
    static bool containsItself(const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE(ObjectClass)
};

} // namespace runa

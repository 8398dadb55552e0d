#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa
{

/** "JSON": text output of values ("stringify"). Reading JSON text is the
    String method parseAsJSON. */
struct RunaJavascriptEngine::RootObject::JSONClass : public juce::DynamicObject
{
    /** Decimal places written for doubles. */
    static constexpr int MaxDecimalPlaces = 15;

    JSONClass();

    /** The JSON text of the first argument, spread over several lines. A
        value that contains itself has no JSON text and raises an error; a
        text longer than a text can be (MemoryGuard::canHoldText), like one
        the memory cannot hold, raises "Out of memory". */
    static juce::var stringify(const juce::var::NativeFunctionArgs& args);

    static juce::String stringify(const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE(JSONClass)
};

} // namespace runa

#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"

#include <limits>

namespace runa
{

/** "JSON": text output of values ("stringify"). Reading JSON text is the
    String method parseAsJSON. */
struct RunaJavascriptEngine::RootObject::JSONClass : public juce::DynamicObject
{
    /** Decimal places written for doubles. */
    static constexpr int MaxDecimalPlaces = 15;

    /** The longest text a string value can hold (its length is an int):
        a longer JSON text, like one the memory cannot hold, raises "Out of
        memory". */
    static constexpr size_t MaximumTextBytes = static_cast<size_t>(std::numeric_limits<int>::max());

    JSONClass();

    /** The JSON text of the first argument, spread over several lines. A
        value that contains itself has no JSON text and raises an error. */
    static juce::var stringify(const juce::var::NativeFunctionArgs& args);

    static juce::String stringify(const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE(JSONClass)
};

} // namespace runa

#pragma once

#include <functional>

#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa
{

/** "Array": the methods of array values.

    Fifteen native methods are properties of this object (push, indexOf,
    join, ...). The eight methods that call a script function (find,
    findIndex, some, map, filter, forEach, every, sort) are handlers of a
    fixed table instead, which the function-call node consults for array
    values, since they need the calling scope.

    Every method works in place on the array the value shares with its other
    holders; called on a value that is no array it gives its fixed fallback
    result and changes nothing.
*/
struct RunaJavascriptEngine::RootObject::ArrayClass : public juce::DynamicObject
{
    ArrayClass();
    ~ArrayClass() override;

    /** A method that calls a script function: the result (void on entry), the
        arguments with the array as this-value, and the calling scope. */
    using CallbackMethod = void (*)(juce::var& result, const juce::var::NativeFunctionArgs& args,
                                    const EvaluationScope& callingScope);

    /** The handler of the callback method of exactly that name, or none. */
    static CallbackMethod findCallbackMethod(const juce::Identifier& name) noexcept;

    /** The order of the default sort: -1 when a goes before b, else 0 or 1.
        Numbers, bools and undefined compare by value; everything else is
        unordered, except that an array or object as a raises "Can't compare
        arrays or objects". */
    static int compareElements(const juce::var& a, const juce::var& b);

    /** The stable sort of Array.sort: stays inside the array whatever the
        comparison answers; a comparison that throws leaves it unchanged. */
    static void sortBounded(juce::Array<juce::var>& array,
                            const std::function<bool(const juce::var&, const juce::var&)>& less);

    JUCE_DECLARE_NON_COPYABLE(ArrayClass)
};

} // namespace runa

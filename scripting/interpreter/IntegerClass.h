#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa
{

/** "Integer": number parsing ("parseInt", "parseFloat"); the root's global
    functions of the same names are these natives too. */
struct RunaJavascriptEngine::RootObject::IntegerClass : public juce::DynamicObject
{
    IntegerClass();

    /** A double gives its integer part as int. Text (after trimming) is read
        as a decimal number with an optional sign, as hexadecimal after "0x"
        or as octal after any other leading 0, each as a 64-bit int;
        characters that cannot be read end a decimal number and are skipped
        in the other two forms. Unreadable text gives 0. */
    static juce::var parseInt(const juce::var::NativeFunctionArgs& args);

    /** Numbers as double; text (after trimming) by the number at its start,
        0.0 when there is none. */
    static juce::var parseFloat(const juce::var::NativeFunctionArgs& args);

    static juce::var parseInt(const juce::var& value);
    static juce::var parseFloat(const juce::var& value);

    /** The integer part of a double; NaN gives 0 and values beyond the int
        range the nearest int, where a plain conversion is undefined. */
    static int truncateToInt(double v) noexcept;

    /** A double rounded as juce::roundToInt() rounds it (halves to the even
        neighbour); NaN gives 0 and values beyond the int range the nearest
        int, where roundToInt() wraps. */
    static int roundToNearestInt(double v) noexcept;

    JUCE_DECLARE_NON_COPYABLE(IntegerClass)
};

} // namespace runa

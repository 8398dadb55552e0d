#pragma once

#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** Conversions between script values and the toolkit's value types. */
struct ScriptConversions
{
    /** An integer as it is, a text starting with "0x" as hexadecimal, other
        text as a decimal number, anything else 0 (transparent black). */
    static juce::Colour colourFromVar(const juce::var& v);

    /** The ARGB value as the signed 32-bit integer scripts see. */
    static juce::var colourToVar(juce::Colour c);
};

} // namespace runa

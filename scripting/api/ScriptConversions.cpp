/*
 * Colours travel as ARGB numbers. Input passes through 64 bits before it is cut to 32, so -1 and
 * 4294967295 both give opaque white, which colourToVar() returns as -1.
 */
#include "scripting/api/ScriptConversions.h"

namespace runa
{

juce::Colour ScriptConversions::colourFromVar(const juce::var& v)
{
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        return juce::Colour(static_cast<juce::uint32>(static_cast<juce::int64>(v)));

    if (v.isString())
    {
        const auto text = v.toString();

        if (text.startsWith("0x"))
            return juce::Colour(static_cast<juce::uint32>(text.getHexValue64()));

        return juce::Colour(static_cast<juce::uint32>(text.getLargeIntValue()));
    }

    return juce::Colour(0u);
}

juce::var ScriptConversions::colourToVar(juce::Colour c)
{
    return static_cast<int>(c.getARGB());
}

} // namespace runa

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace runa
{
namespace simple_css
{

/** Reads CSS colour texts: names, "#" hex forms, rgb(a) and hsl(a). Text
    that is no colour gives transparent black. */
struct ColourParser
{
    static std::pair<bool, juce::Colour> getNamedColour(const juce::String& name);

    static juce::Colour getColour(const juce::String& text);

    /** "0x" and eight upper-case ARGB digits. */
    static juce::String toStoredForm(juce::Colour c);
};

} // namespace simple_css
} // namespace runa

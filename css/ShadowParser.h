#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace runa
{
namespace simple_css
{

/** What a drop or inner shadow is drawn with. */
struct ShadowParameters
{
    juce::Colour colour;
    int radius = 0;
    juce::Point<int> offset;
    int spread = 0;
    bool inner = false;
};

/** The shadow lists of "box-shadow" and "text-shadow": read from value
    tokens, written to the stored form ("t:outer;c:ff000000;p:[ 0px 2px 4px 0px ]|")
    and read back from it against an area. */
struct ShadowParser
{
    struct Data
    {
        bool used = false;
        bool inset = false;
        juce::StringArray sizes;
        int x = 0, y = 0, blur = 0, spread = 0;
        juce::Colour colour;
    };

    ShadowParser() = default;
    explicit ShadowParser(const std::vector<juce::String>& tokens);
    ShadowParser(const juce::String& storedText, juce::Rectangle<float> area);

    juce::String toString() const;

    std::vector<ShadowParameters> getShadowParameters(bool inset) const;

    /** Completes a used shadow to four sizes, appends it and starts an empty one. */
    void flushShadow(Data& current);

    static constexpr size_t maxShadows = 64;

    std::vector<Data> shadows;
};

} // namespace simple_css
} // namespace runa

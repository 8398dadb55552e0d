/*
 * Turns shadow value tokens into a stored text, and that text into parameters to draw with. Sizes
 * stay text at first, since evaluating them takes an area: the token constructor collects them for
 * toString, and the text constructor evaluates them into x, y, blur and spread, which
 * getShadowParameters reads. A parser filled from tokens thus reports zero lengths; its text has
 * to be read back first.
 */
#include "css/ShadowParser.h"

#include "css/ColourParser.h"
#include "css/ExpressionParser.h"
#include "css/Parser.h"

#include <cmath>

namespace runa
{
namespace simple_css
{

void ShadowParser::flushShadow(Data& current)
{
    // Makes a repeated call harmless, such as the final one after a list that ended in a comma.
    if (!current.used)
        return;

    // longer lists from a style sheet are cut here
    if (shadows.size() >= maxShadows)
    {
        current = {};
        return;
    }

    // Missing blur and spread are filled in: "1px 2px" becomes "1px 2px 0px 0px", while three
    // sizes gain just the spread below.
    if (current.sizes.size() < 3)
        current.sizes.add("0px");

    if (current.sizes.size() < 4)
        current.sizes.add("0px");

    shadows.push_back(current);
    current = {};
}

ShadowParser::ShadowParser(const std::vector<juce::String>& tokens)
{
    Data current;
    auto flush = [&]() { flushShadow(current); };

    for (auto token : tokens)
    {
        // A comma may cling to either end of a token: a leading one closes the previous shadow
        // before the token is read, a trailing one closes the current shadow after it.
        if (token.startsWithChar(','))
        {
            token = token.substring(1);
            flush();
        }

        const auto flushAfter = token.endsWithChar(',');

        if (flushAfter)
            token = token.dropLastCharacters(1);

        const auto type = getValueType(token);

        if (type == ValueType::Colour)
            current.colour = ColourParser::getColour(token);
        else if (type == ValueType::Size || type == ValueType::Number)
            current.sizes.add(token);
        else if (token == "inset")
            current.inset = true;

        current.used = true;

        if (flushAfter)
            flush();
    }

    flush();
}

ShadowParser::ShadowParser(const juce::String& storedText, juce::Rectangle<float> area)
{
    if (storedText == "none")
        return;

    const ExpressionParser::Context c{false, area, 16.0f};

    for (const auto& piece : juce::StringArray::fromTokens(storedText, "|", ""))
    {
        if (piece.isEmpty() || piece.startsWith("none"))
            continue;

        if (shadows.size() >= maxShadows)
            break;

        const auto parts = juce::StringArray::fromTokens(piece, ";", "");
        Data d;
        d.used = true;
        d.inset = parts[0].contains("inset");
        // Parsed as 64 bits and then narrowed, since an opaque ARGB value exceeds a signed 32-bit
        // int.
        d.colour = juce::Colour(static_cast<juce::uint32>(parts[1].trim().substring(2).getHexValue64()));

        auto sizes = juce::StringArray::fromTokens(parts[2].substring(2), " ", "");
        sizes.removeEmptyStrings();

        // sizes from a sheet stay finite and within what a length may be
        auto size = [&](int i)
        {
            const auto v = ExpressionParser::evaluate(sizes[i], c);
            // NaN has to be caught first: jlimit would let it through, and its conversion to int
            // is undefined.
            return std::isfinite(v) ? juce::roundToInt(juce::jlimit(-100000.0f, 100000.0f, v)) : 0;
        };

        // Index 0 is the bracket: "[ 0px 2px 4px 0px ]" splits into "[", four sizes and "]".
        d.x = size(1);
        d.y = size(2);
        d.blur = size(3);
        d.spread = size(4);
        shadows.push_back(d);
    }
}

juce::String ShadowParser::toString() const
{
    juce::MemoryOutputStream s;

    for (const auto& d : shadows)
    {
        s << "t:" << (d.inset ? "inset;" : "outer;");
        s << "c:" << juce::String::toHexString(static_cast<juce::int64>(d.colour.getARGB())) << ";";
        // The blank makes the bracket a token of its own, as the text constructor's indices
        // require.
        s << "p:[ ";

        for (const auto& size : d.sizes)
            s << size << " ";

        s << "]|";
    }

    return s.toString();
}

// Keeps the list order, which decides the stacking when the shadows are drawn.
std::vector<ShadowParameters> ShadowParser::getShadowParameters(bool inset) const
{
    std::vector<ShadowParameters> list;

    for (const auto& d : shadows)
        if (d.inset == inset)
            list.push_back({d.colour, d.blur, {d.x, d.y}, d.spread, d.inset});

    return list;
}

} // namespace simple_css
} // namespace runa

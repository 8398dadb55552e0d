/*
 * Turns a markdown style into JSON and back, and supplies the bold font, headline factors and a
 * bright preset. One table pairs each colour key with its member, so writing and reading go
 * through the same list and a colour added there takes part in both. Colours leave as numbers or
 * hex text, and the reader accepts either form.
 */
#include "markdown/MarkdownStyle.h"

#include "resources/dialogs/DialogUtilities.h"

#include <algorithm>

namespace runa
{

namespace markdown_style_cpp
{

struct ColourKey
{
    const char* key;
    juce::Colour MarkdownStyle::*colour;
};

using S = MarkdownStyle;

// the order in which they are written
const ColourKey colourKeys[] = {{"bgColour", &S::backgroundColour},
                                {"codeBgColour", &S::codeBackgroundColour},
                                {"linkBgColour", &S::linkBackgroundColour},
                                {"textColour", &S::textColour},
                                {"codeColour", &S::codeColour},
                                {"linkColour", &S::linkColour},
                                {"tableHeaderBgColour", &S::tableHeaderBackgroundColour},
                                {"tableLineColour", &S::tableLineColour},
                                {"tableBgColour", &S::tableBackgroundColour},
                                {"headlineColour", &S::headlineColour}};

// A number is widened to 64 bits, so an opaque colour stays positive: 0xff333333 becomes
// 4281545523. Hex text carries no leading zeros, so 0x008888ff becomes "8888ff".
juce::var colourValue(juce::Colour c, bool asString)
{
    const auto argb = c.getARGB();

    if (asString)
        return juce::String::toHexString((juce::int64)argb);

    return (juce::int64)argb;
}

/** The low 32 bits of a number; text is the hex form toJSON writes. */
juce::Colour colourOf(const juce::var& v)
{
    if (v.isString())
    {
        auto t = v.toString().trim();

        if (t.startsWithIgnoreCase("0x"))
            t = t.substring(2);

        return juce::Colour((juce::uint32)(t.getHexValue64() & 0xffffffff));
    }

    double d = (double)v;

    if (!std::isfinite(d))
        d = 0.0;

    // The limits keep the value within the range of int64, where the cast is defined. Masking also
    // takes signed numbers: -13421773 becomes 0xff333333.
    const auto wide = (juce::int64)juce::jlimit(-9.0e18, 9.0e18, d);
    return juce::Colour((juce::uint32)(wide & 0xffffffff));
}

} // namespace markdown_style_cpp

MarkdownStyle::MarkdownStyle() : f(getCurrentRegularFont(13.0f)), boldFont() {}

juce::Font MarkdownStyle::getBoldFont() const
{
    return useSpecialBoldFont ? boldFont : f.boldened();
}

float MarkdownStyle::getHeadlineFactor(int level) const noexcept
{
    // Level 0 uses the first factor, 2.375, and level 6 the fourth, 1.2.
    return headlineFactors[std::clamp(level, 1, 4) - 1];
}

juce::var MarkdownStyle::toJSON(bool coloursAsStrings) const
{
    using namespace markdown_style_cpp;

    // The var returned below takes shared ownership of the object.
    auto* obj = new juce::DynamicObject();
    obj->setProperty("Font", f.getTypefaceName());
    obj->setProperty("BoldFont", boldFont.getTypefaceName());
    obj->setProperty("FontSize", fontSize);

    for (const auto& k : colourKeys)
        obj->setProperty(k.key, colourValue(this->*(k.colour), coloursAsStrings));

    obj->setProperty("UseSpecialBoldFont", useSpecialBoldFont);
    return juce::var(obj);
}

bool MarkdownStyle::fromJSON(const juce::var& data, const FontLoader& loadFont)
{
    using namespace markdown_style_cpp;

    auto* obj = data.getDynamicObject();

    if (obj == nullptr)
        return true;

    const auto read = [obj](const char* key, const juce::var& fallback)
    { return obj->hasProperty(key) ? obj->getProperty(key) : fallback; };

    // An absent font name reads as "default" and so selects the framework's font rather than
    // keeping the current one.
    const auto fontName = read("Font", "default").toString();
    const auto boldName = read("BoldFont", "default").toString();
    // Read before the bold font is chosen, because a bold name of "default" sets the flag to true
    // whatever the data says.
    useSpecialBoldFont = (bool)read("UseSpecialBoldFont", useSpecialBoldFont);

    const auto size = (double)read("FontSize", fontSize);

    // A size of 0 becomes 1 and 1000 becomes 500; NaN or infinity keeps the current size.
    if (std::isfinite(size))
        fontSize = (float)juce::jlimit(1.0, 500.0, size);

    if (fontName == "default")
        f = getCurrentRegularFont(13.0f);
    else if (loadFont)
        f = loadFont(fontName);

    if (boldName == "default")
    {
        boldFont = getCurrentBoldFont(14.0f);
        useSpecialBoldFont = true;
    }
    else if (loadFont)
    {
        boldFont = loadFont(boldName);
    }

    for (const auto& k : colourKeys)
        if (obj->hasProperty(k.key))
            this->*(k.colour) = colourOf(obj->getProperty(k.key));

    return true;
}

MarkdownStyle MarkdownStyle::createBrightStyle()
{
    // Starts from the defaults, so colours not set here, such as codeBackgroundColour, keep them.
    MarkdownStyle s;
    s.textColour = juce::Colour(0xff333333);
    s.headlineColour = juce::Colour(0xff444444);
    s.backgroundColour = juce::Colour(0xffeeeeee);
    s.linkColour = juce::Colour(0xff000044);
    s.codeColour = juce::Colour(0xff333333);
    s.tableHeaderBackgroundColour = juce::Colours::grey.withAlpha(0.2f);
    s.tableLineColour = juce::Colours::grey.withAlpha(0.2f);
    return s;
}

} // namespace runa

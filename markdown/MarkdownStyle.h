#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace runa
{

/** Fonts, sizes and colours with which markdown text is laid out and drawn. */
class MarkdownStyle
{
public:
    MarkdownStyle();

    /** Turns a font name into a font; the style's readers hand in their own. */
    using FontLoader = std::function<juce::Font(const juce::String&)>;

    /** The style as an object of "Font", "BoldFont", "FontSize", the colours and "UseSpecialBoldFont". A
        colour is its unsigned ARGB value, or its lower-case hex text when coloursAsStrings is set. */
    juce::var toJSON(bool coloursAsStrings = false) const;

    /** Reads what toJSON writes; absent keys keep the current values. A font named "default" is the
        framework's font, other names go to the loader (without one they keep the current font). Colour texts
        are read as hex. A value
        that is not an object changes nothing. Always true. */
    bool fromJSON(const juce::var& data, const FontLoader& loadFont);

    /** The font of bold text and headlines: the bold font when useSpecialBoldFont is set, else the normal
        font made bold. */
    juce::Font getBoldFont() const;

    /** The defaults with dark text on a light background. */
    static MarkdownStyle createBrightStyle();

    /** Size factor of a headline level (1 to 4; deeper levels use the fourth). */
    float getHeadlineFactor(int level) const noexcept;

    /** Spacing that replaces an element's own, keyed by the style-sheet
        element type (13 to 16: the headline levels 1 to 4). */
    struct Margin
    {
        int type = 0;
        float top = 0.0f;
        float bottom = 0.0f;
    };

    juce::Font f;
    juce::Font boldFont;
    float fontSize = 18.0f;
    bool useSpecialBoldFont = false;

    /** Size factors of the headline levels 1 to 4. */
    float headlineFactors[4] = {2.375f, 1.9375f, 1.5f, 1.2f};

    juce::Colour textColour{0xffffffff};
    juce::Colour backgroundColour{0xff333333};
    juce::Colour headlineColour{0xff90ffb1};
    juce::Colour codeColour{0xffffffff};
    juce::Colour codeBackgroundColour{0x33888888};
    juce::Colour linkColour{0xffaaaaff};
    juce::Colour linkBackgroundColour{0x008888ff};
    juce::Colour tableBackgroundColour{0x33808080};
    juce::Colour tableHeaderBackgroundColour{0x33808080};
    juce::Colour tableLineColour{0x33808080};

    Margin margins[8];
};

} // namespace runa

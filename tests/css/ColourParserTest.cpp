/*
 * Checks how written colours become ARGB values and back into stored text. Text that is not
 * recognised gives transparent black, not an error.
 */
#include "css/ColourParser.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

TEST(ColourParserTest, WrittenFormsGiveTheirColours)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };

    // Three digits are doubled, #abc to aabbcc, while other short forms are filled with f from the
    // left: #12345 becomes fff12345. Channels are clamped to 0 to 255 and missing ones are 0.
    // Names must match exactly, in case and blanks.
    const Case cases[] = {
        {"#fff", 0xffffffff},
        {"#ff0000", 0xffff0000},
        {"#80ff0000", 0x80ff0000},
        {"#12345", 0xfff12345},
        {"#abc", 0xffaabbcc},
        {"rgba(255, 0, 0, 0.5)", 0x80ff0000},
        {"rgb(300, -5, 10)", 0xffff000a},
        {"rgba(255, 0, 0, 1e25)", 0xffff0000}, // an alpha beyond an int is clamped, not cast
        {"rgba(255, 0, 0, -1e25)", 0x00ff0000},
        {"rgb(255)", 0xffff0000},
        {"red", 0xffff0000},
        {"rebeccapurple", 0xff663399},
        {"transparent", 0x00000000},
        {"Red", 0x00000000},
        {" red", 0x00000000},
        {"", 0x00000000},
        {"notacolour", 0x00000000},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ColourParser::getColour(c.text).getARGB(), c.argb) << c.text;
}

// Each number is divided by 255, with or without a percent sign: 120 gives about 0.47.
TEST(ColourParserTest, HslReadsFractionsOf255)
{
    EXPECT_EQ(ColourParser::getColour("hsl(255, 255, 128)").getARGB(),
              juce::Colour::fromHSL(1.0f, 1.0f, 128 / 255.0f, 1.0f).getARGB());
    EXPECT_EQ(ColourParser::getColour("hsla(120, 100%, 50%, 1)").getARGB(),
              juce::Colour::fromHSL(120 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f).getARGB());
}

TEST(ColourParserTest, StoredFormIsUpperCaseArgb)
{
    EXPECT_EQ(ColourParser::toStoredForm(juce::Colour(0xffff0000)), "0xFFFF0000");
    EXPECT_EQ(ColourParser::toStoredForm(juce::Colour(0x0000000a)), "0x0000000A");
    // The first of the pair tells whether the name was found; a mere beginning such as "nav" does
    // not count.
    EXPECT_TRUE(ColourParser::getNamedColour("navy").first);
    EXPECT_FALSE(ColourParser::getNamedColour("nav").first);
}

} // namespace
} // namespace runa::simple_css

/*
 * Exercises the JSON form of MarkdownStyle in both directions. Writing is checked for key order
 * and for the two colour notations, numbers and hex text, and reading for round trips, partial
 * objects, fonts fetched through a callback and values of the wrong type. Each case reads into a
 * freshly constructed style, so whatever the JSON leaves out can be compared with the defaults.
 */
#include "markdown/MarkdownStyle.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// juce::JSON::parse gives a void var for malformed text instead of reporting an error, so a typo
// in a literal shows up only through the expectations that follow.
juce::var parse(const juce::String& json)
{
    return juce::JSON::parse(json);
}

TEST(MarkdownStyleTest, WritesKeysInOrderWithColoursAsUnsignedValuesOrHex)
{
    MarkdownStyle s;
    const auto numbers = s.toJSON(false);
    auto* obj = numbers.getDynamicObject();
    ASSERT_NE(obj, nullptr);

    const juce::StringArray order{"Font",
                                  "BoldFont",
                                  "FontSize",
                                  "bgColour",
                                  "codeBgColour",
                                  "linkBgColour",
                                  "textColour",
                                  "codeColour",
                                  "linkColour",
                                  "tableHeaderBgColour",
                                  "tableLineColour",
                                  "tableBgColour",
                                  "headlineColour",
                                  "UseSpecialBoldFont"};
    const auto& props = obj->getProperties();
    // Fatal, so that the loop below does not index past the shorter of the two lists.
    ASSERT_EQ(props.size(), order.size());

    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(props.getName(i).toString(), order[i]);

    // 4281545523 is 0xff333333. Held in a signed 32-bit int the same bits would read as -13421773,
    // which is why the comparison is made in 64 bits.
    EXPECT_EQ((juce::int64)numbers["bgColour"], (juce::int64)4281545523) << "never negative";
    EXPECT_FALSE((bool)numbers["UseSpecialBoldFont"]);

    const auto texts = s.toJSON(true);
    EXPECT_EQ(texts["bgColour"].toString(), "ff333333");
    EXPECT_EQ(texts["linkBgColour"].toString(), "8888ff") << "no leading zeros";
}

TEST(MarkdownStyleTest, ReadsWhatItWritesAndKeepsAbsentKeys)
{
    MarkdownStyle s;
    s.textColour = juce::Colour(0xff102030);
    // The small alpha makes the hex text seven digits long, 1020304, so reading it back also
    // covers text with its leading zero missing.
    s.tableLineColour = juce::Colour(0x01020304);
    s.fontSize = 21.0f;

    MarkdownStyle back;
    EXPECT_TRUE(back.fromJSON(s.toJSON(false), {}));
    EXPECT_EQ(back.textColour, s.textColour);
    EXPECT_EQ(back.tableLineColour, s.tableLineColour);
    EXPECT_EQ(back.fontSize, 21.0f);

    MarkdownStyle fromTexts;
    fromTexts.fromJSON(s.toJSON(true), {});
    EXPECT_EQ(fromTexts.tableLineColour, s.tableLineColour) << "hex text reads back";

    MarkdownStyle partial;
    // 4278190335 is 0xff0000ff, opaque blue; the other keys are absent and have to keep their
    // defaults.
    partial.fromJSON(parse(R"({"textColour": 4278190335})"), {});
    EXPECT_EQ(partial.textColour, juce::Colour(0xff0000ff));
    EXPECT_EQ(partial.headlineColour, MarkdownStyle().headlineColour);
    EXPECT_EQ(partial.fontSize, MarkdownStyle().fontSize);
}

TEST(MarkdownStyleTest, FontsByNameGoThroughTheLoader)
{
    struct Case
    {
        const char* json;
        juce::StringArray loaded;
        bool specialBold;
    };

    // The flag starts out false in a new style, yet reading {} turns it on. Without a named
    // BoldFont it ends up true even where the JSON says false, as in the third row; the fourth row
    // names a bold font and keeps its false.
    const Case cases[] = {
        {R"({})", {}, true},
        {R"({"Font": "default", "BoldFont": "default", "UseSpecialBoldFont": false})", {}, true},
        {R"({"Font": "Mono", "UseSpecialBoldFont": false})", {"Mono"}, true},
        {R"({"Font": "Mono", "BoldFont": "Heavy", "UseSpecialBoldFont": false})", {"Mono", "Heavy"}, false},
        {R"({"BoldFont": "Heavy", "UseSpecialBoldFont": true})", {"Heavy"}, true},
    };

    for (const auto& c : cases)
    {
        juce::StringArray asked;
        MarkdownStyle s;
        s.fromJSON(parse(c.json),
                   [&](const juce::String& name)
                   {
                       asked.add(name);
                       return juce::Font(name, 11.0f, 0);
                   });

        // Compares names and order, and shows that "default" is not passed to the loader.
        EXPECT_EQ(asked, c.loaded) << c.json;
        EXPECT_EQ(s.useSpecialBoldFont, c.specialBold) << c.json;

        // The loader hands out fonts of height 11, so a height of 13 shows that the regular font
        // was left as it was. The last row loads just "Heavy" and must not change it.
        if (c.loaded.contains("Mono"))
            EXPECT_EQ(s.f.getTypefaceName(), "Mono");
        else
            EXPECT_EQ(s.f.getHeight(), 13.0f) << c.json;
    }
}

TEST(MarkdownStyleTest, BadValuesNeverBreakTheStyle)
{
    const juce::var values[] = {juce::var(), juce::var(5), juce::var("text"), parse("[1, 2]"),
                                parse(R"({"FontSize": "huge", "bgColour": "x", "textColour": -1,
                                          "codeColour": 1e300, "linkColour": [1], "Font": 4})")};

    for (const auto& v : values)
    {
        MarkdownStyle s;
        EXPECT_TRUE(s.fromJSON(v, {})) << juce::JSON::toString(v);
        EXPECT_TRUE(std::isfinite(s.fontSize) && s.fontSize >= 1.0f) << juce::JSON::toString(v);
    }

    MarkdownStyle s;
    // 8589934593 is 2 * 4294967296 + 1, so cutting it to 32 bits leaves 1, while -1 becomes all
    // ones.
    s.fromJSON(parse(R"({"textColour": -1, "bgColour": 8589934593})"), {});
    EXPECT_EQ(s.textColour.getARGB(), 0xffffffffu) << "the low 32 bits";
    EXPECT_EQ(s.backgroundColour.getARGB(), 1u);
}

} // namespace
} // namespace runa

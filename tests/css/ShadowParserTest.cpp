/*
 * Follows box-shadow values from CSS tokens to a compact stored text and from there to evaluated
 * shadow parameters. Tokens are turned into text without needing an area, while relative lengths
 * are computed later, when the text is read back together with an area. The last test takes the
 * same path through parsed style sheets, including values that hold variables.
 */
#include "css/ShadowParser.h"
#include "css/Parser.h"
#include "css/StyleSheetCollection.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

TEST(ShadowParserTest, TokensBecomeStoredText)
{
    struct Case
    {
        std::vector<juce::String> tokens;
        const char* stored;
    };

    // Lengths not given are filled up with 0px, and an alpha of 0.5 is stored as 80. A comma
    // starts the next shadow whether it ends one token or begins the next. "inset" applies only to
    // the shadow it stands in, and a shadow without a colour is stored with colour 0.
    const Case cases[] = {
        {{"0px", "2px", "4px", "rgba(0,0,0,0.5)"}, "t:outer;c:80000000;p:[ 0px 2px 4px 0px ]|"},
        {{"inset", "0px", "1px", "red,", "0px", "2px", "blue"},
         "t:inset;c:ffff0000;p:[ 0px 1px 0px 0px ]|t:outer;c:ff0000ff;p:[ 0px 2px 0px 0px ]|"},
        {{"1px", "1px", ",2px", "2px", "red"},
         "t:outer;c:0;p:[ 1px 1px 0px 0px ]|t:outer;c:ffff0000;p:[ 2px 2px 0px 0px ]|"},
        {{}, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ShadowParser(c.tokens).toString(), c.stored);
}

TEST(ShadowParserTest, StoredTextIsEvaluatedAgainstTheArea)
{
    // In this area of 100 by 50, 10% comes out as 5, which is a tenth of 50, and 1em comes out as
    // 16.
    const ShadowParser p("t:inset;c:ffff0000;p:[ 10% 2px 1em 0px ]|t:outer;c:ff0000ff;p:[ 1px 2px 3px 4px ]|",
                         {0.0f, 0.0f, 100.0f, 50.0f});
    ASSERT_EQ(p.shadows.size(), 2u);

    // The flag selects one kind of shadow, so each call returns one of the two parsed entries.
    const auto inner = p.getShadowParameters(true);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].offset, juce::Point<int>(5, 2));
    EXPECT_EQ(inner[0].radius, 16);
    EXPECT_EQ(inner[0].colour, juce::Colours::red);

    const auto outer = p.getShadowParameters(false);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].spread, 4);
    EXPECT_FALSE(outer[0].inner);

    EXPECT_TRUE(ShadowParser("none", {}).shadows.empty());
}

TEST(ShadowParserTest, SheetsStoreAndResolveShadows)
{
    Parser p(".a { box-shadow: 0px 2px 4px rgba(0, 0, 0, 0.5); }\n"
             ".b { --s: 1px 2px 3px red; box-shadow: var(--s) !important; }\n"
             ".c { --s: 1px 2px 3px rgba(0, 0, 255, 1); box-shadow: inset var(--s); }\n"
             ".d { box-shadow: none; }");
    ASSERT_TRUE(p.parse().wasOk());
    auto css = p.getCSSValues();
    ASSERT_EQ(css.size(), 4);

    // A value without variables is already converted to stored text when the sheet is parsed.
    EXPECT_EQ(css[0]->getPropertyValue({"box-shadow", 0}).value, "t:outer;c:80000000;p:[ 0px 2px 4px 0px ]|");
    EXPECT_EQ(css[0]->getShadow({}, {"box-shadow", 0}, false).size(), 1u);
    EXPECT_TRUE(css[0]->getShadow({}, {"box-shadow", 0}, true).empty());

    // A value with a variable stays unresolved in the sheet and is converted only when getShadow
    // is called.
    EXPECT_EQ(css[1]->getPropertyValue({"box-shadow", 0}).value, "var(--s)");
    const auto b = css[1]->getShadow({}, {"box-shadow", 0}, false);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].colour, juce::Colours::red);
    EXPECT_EQ(b[0].radius, 3);

    // Mixed with other tokens, the variable is stored in parts separated by bars, so that "inset"
    // can be joined with the variable's content later.
    EXPECT_EQ(css[2]->getPropertyValue({"box-shadow", 0}).value, "|inset|var(--s)");
    const auto c = css[2]->getShadow({}, {"box-shadow", 0}, true);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].colour, juce::Colours::blue);
    EXPECT_EQ(c[0].offset, juce::Point<int>(1, 2));

    EXPECT_TRUE(css[3]->getShadow({}, {"box-shadow", 0}, false).empty());
}

} // namespace
} // namespace runa::simple_css

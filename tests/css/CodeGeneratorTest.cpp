/*
 * Turns a parsed style sheet into the text of a C++ drawing function and compares it as a whole,
 * so tabs and line ends count too.
 */
#include "css/CodeGenerator.h"
#include "css/Parser.h"
#include "css/StyleSheetCollection.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

TEST(CodeGeneratorTest, WritesTheBackgroundAsCode)
{
    Parser p("div { margin: 10px 2em 50% 0px; background: red; }");
    ASSERT_TRUE(p.parse().wasOk());
    auto css = p.getCSSValues();
    const auto sheet = css.getForSelector(Selector(ElementType::Div));
    ASSERT_NE(sheet, nullptr);

    const auto colour = sheet->getPropertyValueString({"background-color", 0});
    // The four margin values are top, right, bottom and left, but the code removes them as left,
    // top, right, bottom. 2em becomes 32.00 at 16 px to the em, and 50% stays an expression,
    // because the height is known only when the generated code runs.
    const juce::String expected = "drawBackground(Graphics& g, Rectangle<float> fullArea, "
                                  "PseudoElementType type=PseudoElementType::None)\n"
                                  "{\n"
                                  "\t\n"
                                  "\tfullArea.removeFromLeft(0);\n"
                                  "\tfullArea.removeFromTop(10);\n"
                                  "\tfullArea.removeFromRight(32.00);\n"
                                  "\tfullArea.removeFromBottom(( fullArea.getHeight() * 0.5));\n"
                                  "\tg.setColour(Colour(" +
                                  colour +
                                  "));\n"
                                  "\tg.fillRect(fullArea);\n"
                                  "};\n";

    EXPECT_EQ(CodeGenerator(sheet).toString(), expected);
    // A property the sheet does not set yields empty text for colour and area alike.
    EXPECT_EQ(sheet->getCodeGeneratorColour("a", {"border", 0}), "");
    EXPECT_TRUE(sheet->getCodeGeneratorArea("a", {"padding", 0}).isEmpty());
}

} // namespace
} // namespace runa::simple_css

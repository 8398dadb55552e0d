/*
 * Evaluates CSS length expressions against an area and a font size, and checks the errors, the
 * nesting limit, very long tokens and the form written into generated code. parse() reports a
 * problem by throwing a juce::Result, while evaluate() does not throw and falls back to the
 * default size passed last in its context.
 */
#include "css/ExpressionParser.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

TEST(ExpressionParserTest, UnitsAndFunctions)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, 200.0f, 100.0f);

    struct Case
    {
        const char* text;
        bool useWidth;
        float expected;
    };

    // On the 200 by 100 area 50% is 100 or 50, depending on useWidth, and calc(50% + 1em) by
    // height is 50 + 16 = 66. Angles come out in radians. Dividing by zero gives 0, and in
    // clamp(40px, 20px, 30px) the lower bound wins over the upper. Text that cannot be parsed,
    // such as center(1px), gives the default 16.
    const Case cases[] = {
        {"50%", true, 100.0f},
        {"50%", false, 50.0f},
        {"auto", true, 200.0f},
        {"auto", false, 100.0f},
        {"10vh", true, 10.0f},
        {"2em", true, 32.0f},
        {"2rem", false, 32.0f},
        {"12px", true, 12.0f},
        {"7", true, 7.0f},
        {"-3.5px", true, -3.5f},
        {"90deg", true, 1.5707964f},
        {"calc(100% - 10px)", true, 190.0f},
        {"calc(100%-10px)", true, 100.0f},
        {"calc(2px * 3px)", true, 6.0f},
        {"calc(10px / 0px)", true, 0.0f},
        {"calc(10px)", true, 10.0f},
        {"calc(1px + 2px + 3px)", true, 1.0f},
        {"calc(10px", true, 10.0f},
        {"calc(50% + 1em)", false, 66.0f},
        {"min(5px, 20%)", true, 5.0f},
        {"max(5px, 20%)", true, 40.0f},
        {"max(-5px, -10px)", true, 1.17549435e-38f},
        {"clamp(0px, 50px)", true, 0.0f},
        {"clamp(10px, 50px, 30px)", true, 30.0f},
        {"clamp(40px, 20px, 30px)", true, 40.0f},
        {"min(calc(100% - 20px), 150px)", true, 150.0f},
        {"none", true, 0.0f},
        {"calc", true, 0.0f},
        {"center", true, 0.0f},
        {"center(1px)", true, 16.0f},
        {"cos(1px)", true, 16.0f},
        {"calc 1px", true, 16.0f},
        {"", true, 0.0f},
    };

    for (const auto& c : cases)
    {
        const ExpressionParser::Context context{c.useWidth, area, 16.0f};
        EXPECT_FLOAT_EQ(ExpressionParser::evaluate(c.text, context), c.expected) << c.text;
    }
}

TEST(ExpressionParserTest, SyntaxErrorsNameTheProblem)
{
    struct Case
    {
        const char* text;
        const char* message;
    };

    const Case cases[] = {
        {"center(1px)", "Unknown expression type center"},
        {"cos(1px)", "Unknown expression type cos"},
        {"calc 1px", "expected: (, got: 1"},
        {"calc ", "expected: (, got EOF"},
    };

    for (const auto& c : cases)
    {
        const juce::String text(c.text);
        // The pointer refers to the characters of text, so that string has to stay alive during
        // the parse.
        auto p = text.getCharPointer();

        try
        {
            ExpressionParser::parse(p, p.findTerminatingNull());
            // Reached only if nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.text;
        }
        catch (juce::Result& r)
        {
            EXPECT_EQ(r.getErrorMessage(), c.message);
        }
    }
}

TEST(ExpressionParserTest, DeepNestingIsRefusedNotRecursedInto)
{
    juce::String deep;

    for (int i = 0; i < 5000; i++)
        deep << "calc(";

    // The brackets are left open in both texts, which is accepted, as "calc(10px" shows. The 16
    // therefore comes from the depth of 5000, and 20 levels still give the real value, 3.
    EXPECT_FLOAT_EQ(ExpressionParser::evaluate(deep + "1px", {true, {}, 16.0f}), 16.0f);

    juce::String fine;

    for (int i = 0; i < 20; i++)
        fine << "min(";

    EXPECT_FLOAT_EQ(ExpressionParser::evaluate(fine + "3px", {true, {}, 16.0f}), 3.0f);
}

// a token is taken whole: grown a character at a time, a token of 16 MB
// would copy terabytes and the test would not end
TEST(ExpressionParserTest, LongTokensAreReadInOnePass)
{
    const auto longWord = juce::String::repeatedString("x", 16000000);
    EXPECT_FLOAT_EQ(ExpressionParser::evaluate("calc(" + longWord + " + 3px)", {true, {}, 16.0f}),
                    ExpressionParser::evaluate("calc(x + 3px)", {true, {}, 16.0f}));

    const juce::String text = "c" + longWord + "(1px)";
    auto p = text.getCharPointer();

    try
    {
        ExpressionParser::parse(p, p.findTerminatingNull());
        ADD_FAILURE();
    }
    catch (juce::Result& r)
    {
        // The message holds the whole name, so the token was neither cut nor split.
        EXPECT_EQ(r.getErrorMessage(), "Unknown expression type c" + longWord);
    }
}

TEST(ExpressionParserTest, CodeTextRefersToTheParent)
{
    // With true a percentage refers to the width of "parent", while vh takes the height
    // regardless. Font units are worked out at once from the 16, with two decimals.
    const ExpressionParser::CodeContext c{true, "parent", 16.0f};

    auto code = [&c](const char* value)
    {
        ExpressionParser::Expression e;
        e.type = ExpressionParser::ExpressionType::Value;
        e.value = value;
        return e.toCodeString(c);
    };

    EXPECT_EQ(code("12px"), "12");
    EXPECT_EQ(code("2em"), "32.00");
    EXPECT_EQ(code("50%"), "( parent.getWidth() * 0.5)");
    EXPECT_EQ(code("10vh"), "( parent.getHeight() * 0.1)");
}

} // namespace
} // namespace runa::simple_css

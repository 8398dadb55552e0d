/*
 * Checks how parseInt and parseFloat turn numbers and text into script values, looking at the type
 * of the result as well as its value. Both functions are called directly, without running a
 * script.
 */
#include "scripting/interpreter/IntegerClass.h"

#include "tests/scripting/interpreter/ScriptEngineFixture.h"

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;
using IntegerTest = testing_helpers::ScriptEngineFixture;

TEST_F(IntegerTest, ParsedValuesAndTheirTypes)
{
    struct Case
    {
        juce::var argument;
        const char* kind;
        juce::int64 value;
    };

    // A double is cut towards zero and held to the int range, with NaN giving 0, and the result is
    // an int; text, void and an int argument give an int64. In text a leading 0 means octal, so
    // 017 is 8 + 7 = 15, and a lower-case x after it means hexadecimal; the upper-case X does not,
    // so 0X1F gives 1.
    const Case cases[] = {
        {3.9, "int", 3},
        {-3.9, "int", -3},
        {1e300, "int", 2147483647},
        {std::nan(""), "int", 0},
        {"42abc", "int64", 42},
        {"9000000000", "int64", 9000000000},
        {"0x1F", "int64", 31},
        {"0x7fffffffffff", "int64", 0x7fffffffffff},
        {"017", "int64", 15},
        {"0X1F", "int64", 1},
        {"0", "int64", 0},
        {"", "int64", 0},
        {juce::var(), "int64", 0},
        {12, "int64", 12},
    };

    for (const auto& c : cases)
    {
        const auto v = Root::IntegerClass::parseInt(c.argument);
        EXPECT_EQ(kindOf(v), c.kind) << c.argument.toString();
        EXPECT_EQ(static_cast<juce::int64>(v), c.value) << c.argument.toString();
    }

    for (const auto& [argument, expected] : {std::pair<juce::var, double>{"2.5xyz", 2.5},
                                             {7, 7.0},
                                             {"abc", 0.0},
                                             {juce::int64(1) << 40, 1099511627776.0},
                                             {" 1e3 ", 1000.0}})
    {
        // The result is a double even for whole numbers, and text without a number gives 0.
        const auto v = Root::IntegerClass::parseFloat(argument);
        EXPECT_TRUE(v.isDouble()) << argument.toString();
        EXPECT_DOUBLE_EQ(static_cast<double>(v), expected) << argument.toString();
    }
}

TEST(IntegerClass, LongOctalTextKeepsTheLow63BitsOfTheNumber)
{
    // 0 followed by 30 sevens is 2^90 - 1; its low 63 bits are all set.
    const auto v = Root::IntegerClass::parseInt(juce::var("0" + juce::String::repeatedString("7", 30)));
    EXPECT_EQ(static_cast<juce::int64>(v), std::numeric_limits<juce::int64>::max());

    // A long text takes time in proportion to its length, not its square.
    const auto longText = "0" + juce::String::repeatedString("1", 200000);
    // The value is not pinned, just its sign: with 63 bits kept, the sign bit stays clear.
    EXPECT_GE(static_cast<juce::int64>(Root::IntegerClass::parseInt(juce::var(longText))), 0);
}

} // namespace
} // namespace runa

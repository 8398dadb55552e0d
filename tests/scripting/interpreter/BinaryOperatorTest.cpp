/*
 * Evaluates short expressions and checks both the value and the type the operators give for
 * numbers, texts, undefined, objects and sample buffers. Tables hold the cases for plain values
 * and for forbidden combinations. The buffer tests use a fixture of their own that keeps pointers
 * to the buffers of script variables, so samples can be read directly after a script has run.
 * Buffer operators write into one of their operands, which means each statement there starts from
 * the samples the one before it left.
 */
#include "scripting/interpreter/BinaryOperator.h"

#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <limits>

namespace runa
{
namespace
{

using OperatorTest = testing_helpers::ScriptEngineFixture;

// kind is compared with the fixture's kindOf and text with the value's toString, which is why a
// bool is written as "1" or "0" and 3 differs from 3.0.
struct Expected
{
    const char* expression;
    const char* kind;
    const char* text;
};

TEST_F(OperatorTest, ResultsByOperandKind)
{
    // Integer literals are 64 bits wide and stay so under +, & and |, while shifts give 32-bit
    // values. A shift count wraps at 32, so 1 << 33 is 1 << 1 = 2. Division always works in
    // doubles, and a zero divisor gives infinity, for % and for 0 / 0 too. Adding past the largest
    // 64-bit integer wraps to the smallest.
    const Expected cases[] = {
        {"1 + 2", "int64", "3"},
        {"1 + 2.0", "double", "3.0"},
        {"1 / 2", "double", "0.5"},
        {"7 % 2.6", "int", "1"},
        {"-7 % 2", "int64", "-1"},
        {"5 % 0", "double", "inf"},
        {"5 / 0", "double", "inf"},
        {"0 / 0", "double", "inf"},
        {"-5 / 0", "double", "inf"},
        {"5.0 / 0.0", "double", "inf"},
        {"undefined + 1", "int64", "1"},
        {"undefined == 0", "bool", "1"},
        {"undefined == undefined", "bool", "1"},
        {"true + true", "int64", "2"},
        {"'a' + 1", "string", "a1"},
        {"1 + 'a'", "string", "1a"},
        {"'a' + undefined", "string", "aundefined"},
        {"'a' + null", "string", "a"},
        {"'b' > 'a'", "bool", "1"},
        {"'B' < 'a'", "bool", "1"},
        {"-1 >>> 0", "int", "-1"},
        {"1 << 33", "int", "2"},
        {"-8 >> 1", "int", "-4"},
        {"6 & 3", "int64", "2"},
        {"6 | 3", "int64", "7"},
        {"6 ^ 3", "int64", "5"},
        {"0 || 'yes'", "bool", "1"},
        {"1 && 0", "bool", "0"},
        {"1 === 1.0", "bool", "0"},
        {"'1' == 1", "bool", "1"},
        {"'1' === 1", "bool", "0"},
        {"undefined === null", "bool", "0"},
        {"undefined === undefined", "bool", "1"},
        {"1 !== 1", "bool", "0"},
        {"2 < 3 ? 'yes' : 'no'", "string", "yes"},
        {"isDefined(undefined)", "bool", "0"},
        {"isDefined(null)", "bool", "0"},
        {"isDefined(0)", "bool", "1"},
        {"9223372036854775807 + 1", "int64", "-9223372036854775808"},
    };

    for (const auto& c : cases)
    {
        const auto v = eval(c.expression);
        EXPECT_EQ(kindOf(v), c.kind) << c.expression;

        // Infinity is recognised by isinf instead of by its printed form; the row then only has to
        // say "inf".
        if (v.isDouble() && std::isinf(static_cast<double>(v)))
            EXPECT_EQ(juce::String("inf"), c.text) << c.expression;
        else
            EXPECT_EQ(v.toString(), c.text) << c.expression;
    }
}

// The quotient of the smallest integer and -1 does not fit its type, and on common processors the
// division instruction traps even if only the remainder is wanted. The remainder itself is 0.
TEST_F(OperatorTest, SmallestIntegerModuloMinusOneDoesNotTrap)
{
    // Both columns: 64-bit integers and doubles rounded to 32-bit integers.
    EXPECT_EQ(static_cast<juce::int64>(eval("(-9223372036854775807 - 1) % -1")), 0);
    // As a double this operand becomes the smallest 32-bit integer, so the same problem appears at
    // the narrower width.
    EXPECT_EQ(static_cast<int>(eval("(-2147483648.0) % -1")), 0);
    EXPECT_EQ(static_cast<int>(eval("(-2147483648.0) % -1.0")), 0);
    // 1e300 is limited to the largest int, 2147483647, whose remainder by 7 is 1. NaN becomes 0 in
    // the next line.
    EXPECT_EQ(static_cast<int>(eval("1e300 % 7.0")), 2147483647 % 7);
    EXPECT_EQ(static_cast<int>(eval("nan() % 3")), 0);
}

TEST_F(OperatorTest, NotAllowedCombinationsRaiseWithTokenAndKind)
{
    struct Case
    {
        const char* code;
        const char* message;
    };

    // The message names the operator and the operand type that rules it out, whichever side it is
    // on: for 1 + makeBuffer(2) that is the Object on the right. Only the beginning of the error
    // text is compared.
    const Case cases[] = {
        {"var x = 'a' - 1;", "'-' is not allowed on the String type"},
        {"var x = 'a' * 'b';", "'*' is not allowed on the String type"},
        {"var x = 1.5 | 0;", "'|' is not allowed on the Double type"},
        {"var x = 1.5 << 1;", "'<<' is not allowed on the Double type"},
        {"var x = [1] + [2];", "'+' is not allowed on the Array type"},
        {"var x = {} / 2;", "'/' is not allowed on the Object type"},
        {"var x = [1] < [2];", "'<' is not allowed on the Array type"},
        {"var x = 1 + makeBuffer(2);", "'+' is not allowed on the Object type"},
    };

    for (const auto& c : cases)
        EXPECT_TRUE(errorOf(c.code).startsWith(c.message)) << c.code << " -> " << errorOf(c.code);
}

TEST_F(OperatorTest, ObjectsCompareByIdentity)
{
    // Two empty objects with the same content, so only identity can tell o from p.
    run("var o = {}; var p = {};");
    EXPECT_FALSE(static_cast<bool>(eval("o == p")));
    EXPECT_TRUE(static_cast<bool>(eval("o == o")));
    EXPECT_TRUE(static_cast<bool>(eval("o != p")));
}

TEST_F(OperatorTest, ComparisonsAsConditionsAgreeWithTheirValues)
{
    // A comparison tested by if, ?: or a loop gives what its value says, for
    // every pair of operand kinds.
    run("var xs = [1, -2, 5000000000, 2.5, '2', undefined, true];"
        "var mismatches = 0;"
        "function check(value, tested) { if (value != tested) mismatches = mismatches + 1; }"
        "for (i = 0; i < xs.length; i++)"
        "{"
        "    for (j = 0; j < xs.length; j++)"
        "    {"
        "        var a = xs[i]; var b = xs[j];"
        "        check(a < b, a < b ? true : false); check(a <= b, a <= b ? true : false);"
        "        check(a > b, a > b ? true : false); check(a >= b, a >= b ? true : false);"
        "        check(a == b, a == b ? true : false); check(a != b, a != b ? true : false);"
        "        var viaIf = false; if (a < b) { viaIf = true; } check(a < b, viaIf);"
        "        var viaLoop = false; while (a != b && !viaLoop) { viaLoop = true; } check(a != b, viaLoop);"
        "    }"
        "}");
    // Seven values give 49 ordered pairs with eight checks each. In the script, viaLoop ends its
    // loop after one round, as a != b alone would stay true forever.
    EXPECT_EQ(static_cast<int>(eval("mismatches")), 0);
}

TEST_F(OperatorTest, LogicalOperatorsShortCircuit)
{
    run("var n = 0; function bump() { n = n + 1; return true; }");
    run("var a = 0 && bump(); var b = 1 || bump();");
    // bump counts its calls. 0 && and 1 || are settled by the left side, so n stays 0; 1 && and 0
    // || below need the right side and bring n to 2.
    EXPECT_EQ(static_cast<int>(eval("n")), 0);

    run("var c = 1 && bump(); var d = 0 || bump();");
    EXPECT_EQ(static_cast<int>(eval("n")), 2);
}

//==============================================================================
class BufferOperatorTest : public testing_helpers::ScriptEngineFixture
{
protected:
    // a holds 1 in all samples and b holds each sample's index, so an expected value can be worked
    // out from the position read. The assertions stop the test before a missing buffer is used.
    void SetUp() override
    {
        run("var a = makeBuffer(512); var b = makeBuffer(512); var small = makeBuffer(256);");
        a = buffer("a");
        b = buffer("b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);

        for (int i = 0; i < 512; ++i)
        {
            a->setSample(i, 1.0f);
            b->setSample(i, static_cast<float>(i));
        }
    }

    // Borrowed from the script variables of the same names. A script that assigns a new value to a
    // or b would leave these pointing at the former buffer.
    juce::VariantBuffer* a = nullptr;
    juce::VariantBuffer* b = nullptr;
};

TEST_F(BufferOperatorTest, ArithmeticChangesTheLeftBufferInPlaceAndGivesIt)
{
    run("var r = a + b;");
    // The same buffer and not an equal one: r and a are one object. Sample 10 goes from 1 + 10 =
    // 11 to 11 * 0.5 = 5.5 and then to 5.5 - 10 = -4.5.
    EXPECT_EQ(buffer("r"), a);
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(10)), 11.0f);

    run("a * 0.5;");
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(10)), 5.5f);

    run("a - b;");
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(10)), -4.5f);

    // A NaN or infinite operand is sanitised to 0.
    run("a + nan(); a * (1 / 0);");
    // Adding the sanitised NaN leaves -4.5, and multiplying by the sanitised infinity, 0, makes it
    // 0.
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(10)), 0.0f);
}

TEST_F(BufferOperatorTest, SizeMismatchAndShortSourcesRaise)
{
    // The right operand's size comes first in this message. The two copies below name the size
    // that is needed, 512, and small is the source for << but the destination for >>.
    EXPECT_EQ(errorOf("a + small;"), "Buffer size mismatch: 256 vs. 512");
    EXPECT_EQ(errorOf("a << small;"), "second buffer too small: 512");
    EXPECT_EQ(errorOf("a >> small;"), "destination buffer too small: 512");
}

TEST_F(BufferOperatorTest, ShiftsFillAndCopy)
{
    run("a << b;");
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(7)), 7.0f);

    run("a << 0.25;");
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(3)), 0.25f);

    run("a << nan();");
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(3)), 0.0f);

    run("small << 2; small >> a;");
    // small has 256 samples, so the copy reaches sample 0 but not sample 300, which is still 0
    // from the NaN fill.
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(0)), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(a->getSample(300)), 0.0f);

    // With >> the buffer on the right is filled, and the expression gives its left operand, the
    // number 3.
    run("var r = 3 >> b;");
    EXPECT_FLOAT_EQ(static_cast<float>(b->getSample(511)), 3.0f);
    EXPECT_EQ(static_cast<int>(eval("r")), 3);

    // A buffer combined with itself.
    run("b + b; b << b;");
    // b was 3 everywhere, adding it to itself makes 6, and copying it onto itself must change
    // nothing.
    EXPECT_FLOAT_EQ(static_cast<float>(b->getSample(100)), 6.0f);
}

} // namespace
} // namespace runa

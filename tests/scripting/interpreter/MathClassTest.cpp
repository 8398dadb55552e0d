/*
 * Checks the script's Math object, partly through expressions run by the engine and partly by
 * calling its static functions directly. The expressions show which type a result has and how
 * arguments outside the int range are treated; the direct calls pin down rounding, sanitizing,
 * wrapping and random numbers. The last test looks at how Math is registered with the engine and
 * which calls count as constant expressions.
 */
#include "scripting/interpreter/MathClass.h"

#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/UnqualifiedName.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <limits>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;
using MathTest = testing_helpers::ScriptEngineFixture;

TEST_F(MathTest, ResultTypesFollowTheArguments)
{
    struct Case
    {
        const char* expression;
        const char* kind;
    };

    // For abs, sign, min, max and range the type follows the arguments, and one double is enough
    // to make min give a double. round gives an int even for 2.7, while floor, sqr and wrap give a
    // double even for ints.
    const Case cases[] = {
        {"Math.abs(-3)", "int"},
        {"Math.abs(-2.5)", "double"},
        {"Math.round(2.7)", "int"},
        {"Math.round(7)", "int"},
        {"Math.sign(0)", "int"},
        {"Math.sign(-0.1)", "double"},
        {"Math.min(1, 2)", "int"},
        {"Math.min(1, 2.0)", "double"},
        {"Math.max(1, 2)", "int"},
        {"Math.range(5, 0, 3)", "int"},
        {"Math.range(5.0, 0, 3)", "double"},
        {"Math.randInt(0, 9)", "int"},
        {"Math.floor(2)", "double"},
        {"Math.sqr(3)", "double"},
        {"Math.isnan(1)", "bool"},
        {"Math.random()", "double"},
        {"Math.wrap(3, 2)", "double"},
        {"Math.from0To1(0.5, 1)", "double"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(kindOf(eval(c.expression)), c.kind) << c.expression;
}

TEST(MathClass, RoundingSanitizingAndWrapping)
{
    using M = Root::MathClass;

    struct RoundCase
    {
        double x;
        int expected;
    };

    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and 1000000.5 stays at
    // 1000000. 2147483648.0, one past the largest int, comes out as the smallest int rather than
    // being held at the largest.
    for (const auto& c : {RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-2.5, -2}, RoundCase{-0.4, 0},
                          RoundCase{1e6 + 0.5, 1000000}, RoundCase{2147483648.0, std::numeric_limits<int>::min()}})
        EXPECT_EQ(M::roundToInt(c.x), c.expected) << c.x;

    const double inf = std::numeric_limits<double>::infinity();

    for (double x : {0.0, -0.0, 1e-310, inf, -inf, std::nan("")})
    {
        EXPECT_EQ(M::sanitize(x), 0.0) << x;
        // -0.0 compares equal to 0.0, so the check above would let it pass; the sign bit shows
        // that the zero is positive.
        EXPECT_FALSE(std::signbit(M::sanitize(x))) << x;
    }

    EXPECT_EQ(M::sanitize(-1.5), -1.5);
    // The smallest normal double is kept, while 1e-310, which lies below it, becomes 0.
    EXPECT_EQ(M::sanitize(std::numeric_limits<double>::min()), std::numeric_limits<double>::min());

    EXPECT_EQ(M::wrap(-1.0, 4.0), 3.0);
    // A multiple of the limit gives 0, not the limit itself. NaN passes through, where sanitize
    // would make it 0.
    EXPECT_EQ(M::wrap(-4.0, 4.0), 0.0);
    EXPECT_EQ(M::wrap(9.0, 4.0), 1.0);
    EXPECT_TRUE(std::isnan(M::wrap(std::nan(""), 4.0)));
}

TEST(MathClass, RandomValuesStayInTheirRange)
{
    using M = Root::MathClass;

    bool seen[2] = {false, false};

    for (int i = 0; i < 2000; ++i)
    {
        const auto r = M::nextRandom();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);

        const auto n = M::nextRandomInt(0, 2);
        // The upper end is exclusive. Asserted, because n is used as an index into seen just
        // below.
        ASSERT_TRUE(n == 0 || n == 1) << n;
        seen[n] = true;

        // The distance between these ends is 2^32 - 1, which an int cannot hold, so computing it
        // in int would overflow.
        const auto wide = M::nextRandomInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        ASSERT_LT(wide, std::numeric_limits<int>::max());

        const auto negative = M::nextRandomInt(-5, -3);
        ASSERT_TRUE(negative == -5 || negative == -4) << negative;
    }

    // In 2000 draws each of the two values is all but certain to turn up.
    EXPECT_TRUE(seen[0] && seen[1]);
    EXPECT_EQ(M::nextRandomInt(3, 3), 3);
    // With no room between the ends, the first argument comes back, also when the second is
    // smaller.
    EXPECT_EQ(M::nextRandomInt(5, 2), 5);
}

TEST_F(MathTest, IntArgumentsBeyondTheIntRangeAreTheNearestInt)
{
    // a random int between the nearest ints, not the same one every time
    run("var changes = 0; var last = 0; var inRange = true;"
        "for (var i = 0; i < 200; i++) { var r = Math.randInt(-1e300, 1e300); changes += r != last ? 1 : 0;"
        "last = r; inRange = inRange && r >= -2147483648 && r < 2147483647; }");
    EXPECT_TRUE(static_cast<bool>(eval("inRange")));
    // A function giving one fixed number would change at most once, on the first comparison with
    // the initial 0.
    EXPECT_GT(static_cast<int>(eval("changes")), 100);

    struct Case
    {
        const char* expression;
        const char* value;
    };

    // Each argument is brought to the nearest int first, and NaN to 0. Both 4294967296 and
    // 4294967306 become 2147483647, which leaves an empty range, so randInt gives its first
    // argument; range(5, -4294967296, 3) becomes a limit between -2147483648 and 3.
    const Case cases[] = {
        {"Math.randInt(4294967296, 4294967306)", "2147483647"},
        {"Math.randInt(Math.sqrt(-1), 1)", "0"},
        {"Math.range(5, -1e300, 1e300)", "5"},
        {"Math.range(5, 4294967296, 4294967306)", "2147483647"},
        {"Math.range(5, -4294967296, 3)", "3"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression).toString(), c.value) << c.expression;
}

TEST_F(MathTest, IsTheFirstApiClassAndFoldsItsPureFunctions)
{
    auto& data = engine.getRoot()->getSpecialData();
    ASSERT_GE(data.apiClasses.size(), 1);
    EXPECT_EQ(data.apiIds[0].toString(), "Math");
    // Math is found through the list of API classes, not as a property of the root object.
    EXPECT_FALSE(engine.getRoot()->hasProperty("Math"));

    auto* math = data.apiClasses[0].get();

    struct Case
    {
        const char* name;
        int numArgs;
        bool pure;
    };

    // The random functions must not be pure: folding a call with constant arguments would fix one
    // number for every run.
    const Case cases[] = {{"random", 0, false}, {"randInt", 2, false}, {"abs", 1, true},  {"sanitize", 1, true},
                          {"min", 2, true},     {"to0To1", 2, true},   {"skew", 3, true}, {"range", 3, true}};

    for (const auto& c : cases)
    {
        // Started at -1, so a count that findFunction does not fill in cannot pass for 0
        // arguments.
        int index = -1, numArgs = -1;
        EXPECT_TRUE(math->findFunction(c.name, index, numArgs)) << c.name;
        EXPECT_EQ(numArgs, c.numArgs) << c.name;
        EXPECT_EQ(math->isPureFunction(c.name), c.pure) << c.name;
    }

    // A pure call of constant arguments is a constant expression; one with
    // a variable argument is not.
    const Root::SourcePosition position("x", "");
    int index = -1, numArgs = -1;
    math->findFunction("max", index, numArgs);

    // The call is put together by hand, without the parser, so its name and arguments are filled
    // in here before asking whether it folds.
    Root::ApiCall call(position, math, numArgs, index);
    call.functionName = "max";
    call.argumentList[0] = std::make_unique<Root::LiteralValue>(position, 1);
    call.argumentList[1] = std::make_unique<Root::LiteralValue>(position, 2.5);
    EXPECT_TRUE(call.isFoldable());

    call.argumentList[1] = std::make_unique<Root::UnqualifiedName>(position, juce::Identifier("x"), false);
    EXPECT_FALSE(call.isFoldable());

    juce::Array<juce::Identifier> constants;
    math->collectConstantNames(constants);
    EXPECT_EQ(constants.size(), 8);
    EXPECT_EQ(constants.getLast().toString(), "LOG10E");
}

} // namespace
} // namespace runa

/*
 * Exercises the array methods that take callbacks, the default sort order and the index handling
 * of script arrays. Tests mostly run script text and compare the outcome as JSON, while a few call
 * the function pointers from findCallbackMethod, or compareElements, directly to choose the
 * receiver and the scope themselves. Variables made by one run call stay in the fixture's engine,
 * so later run, eval and json calls of the same test build on them. Tables of cases drive the
 * parameterized suites.
 */
#include "scripting/interpreter/ArrayClass.h"
#include "scripting/interpreter/FunctionCall.h"

#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <cmath>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;

class ArrayClassTest : public testing_helpers::ScriptEngineFixture
{
protected:
    /** Runs a script that must fail with a script error and returns it. */
    Root::Error scriptErrorOf(const juce::String& code)
    {
        // Both failure paths use ADD_FAILURE and return an empty error, because the fatal FAIL
        // macro can't be used in a function that returns a value. The caller's comparisons then
        // run against an empty message as well.
        try
        {
            engine.getRoot()->runCode(code, true);
        }
        catch (const Root::Error& e)
        {
            return e;
        }
        catch (const juce::String& s)
        {
            // compareElements throws bare text like this. It has to become an Error with a line
            // and column before it leaves runCode, so text arriving here counts as a failure.
            ADD_FAILURE() << "text instead of a script error: " << s;
            return {};
        }

        ADD_FAILURE() << "no error: " << code;
        return {};
    }

    // The flag puts the whole value on one line, with a blank after each comma, so expected texts
    // have to be written as "[1, 2]" and not "[1,2]".
    juce::String json(const juce::String& expression) { return juce::JSON::toString(eval(expression), true); }
};

//==============================================================================
struct CallbackMethodCase
{
    // Spliced into the script and also used as the test's name, so it has to be unique in the
    // table and made of letters and digits.
    const char* method;
    /** What the callback returns: a value that lets the method visit every element. */
    const char* returned;
};

class CallbackArguments : public ArrayClassTest, public ::testing::WithParamInterface<CallbackMethodCase>
{
};

TEST_P(CallbackArguments, CallbackGetsElementIndexArrayAndThisArgument)
{
    const auto& c = GetParam();

    // The callback logs a.length instead of the array itself, which keeps the expected text short,
    // and this.tag to show that the second argument of the method arrives as this.
    run("var log = []; var list = [7, 8];"
        "list." +
        juce::String(c.method) + "(function(x, i, a) { log.push([x, i, a.length, this.tag]); return " + c.returned +
        "; }, {tag: 't'});");

    // Two entries prove that both elements were visited. If find got true back for the 7, the log
    // would end after [7, 0, 2, "t"].
    EXPECT_EQ(json("log"), "[[7, 0, 2, \"t\"], [8, 1, 2, \"t\"]]");
}

// find, findIndex and some stop at the first true, and every stops at the first false, hence the
// different return values. sort is left out because its callback gets two elements to compare and
// no index.
INSTANTIATE_TEST_SUITE_P(ArrayClass, CallbackArguments,
                         ::testing::Values(CallbackMethodCase{"find", "false"},
                                           CallbackMethodCase{"findIndex", "false"},
                                           CallbackMethodCase{"some", "false"}, CallbackMethodCase{"map", "0"},
                                           CallbackMethodCase{"filter", "true"}, CallbackMethodCase{"forEach", "false"},
                                           CallbackMethodCase{"every", "true"}),
                         [](const ::testing::TestParamInfo<CallbackMethodCase>& info)
                         { return std::string(info.param.method); });

TEST_F(ArrayClassTest, CallbackArrayArgumentIsTheSameArray)
{
    // Writing through the third argument has to reach list itself: 1 becomes 10 and 2 becomes 20.
    // With a copy passed to the callback, list would still be [1, 2].
    run("var list = [1, 2]; list.forEach(function(x, i, a) { a[i] = x * 10; });");
    EXPECT_EQ(json("list"), "[10, 20]");
}

//==============================================================================
struct ErrorCase
{
    // Line breaks in the code matter, since line and column are counted from 1 over this exact
    // text.
    const char* code;
    const char* message;
    int line;
    // Position of the opening parenthesis of the failing call, or 0 where the column is not
    // compared.
    int column;
};

class CallbackErrors : public ArrayClassTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(CallbackErrors, ErrorIsReportedWhereItHappens)
{
    const auto& c = GetParam();
    const auto e = scriptErrorOf(c.code);

    EXPECT_EQ(e.errorMessage, c.message);
    EXPECT_EQ(e.lineNumber, c.line);

    if (c.column > 0)
    {
        EXPECT_EQ(e.columnNumber, c.column);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ArrayClass, CallbackErrors,
    ::testing::Values(
        // inside a script function given to map: at the failing call
        ErrorCase{"var a = [1];\na.map(function(x)\n{\n    return x.nope();\n});", "Unknown function 'nope'", 4, 18},
        // inside a comparator
        ErrorCase{"var a = [2, 1];\na.sort(function(x, y) {\n  return y.nope(); });", "Unknown function 'nope'", 3, 16},
        // inside an inline function given as callback
        ErrorCase{"inline function f(x)\n{\n  return x.nope();\n}\n[1].filter(f);", "Unknown function 'nope'", 3, 16},
        // the method itself: reported at the opening parenthesis of its call
        ErrorCase{"var a = [1];\n\n  a.some({});", "not a function", 3, 9},
        ErrorCase{"var a = [[1], [2]];\n a.sort();", "Can't compare arrays or objects", 2, 8},
        // endless recursion through a callback method: inside the recursing
        // function (whether at its body or at the method call depends on
        // where the stack runs low, so the column is not compared)
        ErrorCase{"\nfunction f(n)\n{\n  return [n].map(f);\n}\nf(0);", "Stack overflow", 4, 0},
        ErrorCase{"\nfunction c(x, y)\n{\n  return [2, 1].sort(c);\n}\n[2, 1].sort(c);", "Stack overflow", 4, 0},
        ErrorCase{"\ninline function g(x)\n{\n  return [x].filter(g);\n}\ng(1);", "Stack overflow", 4, 0}));

TEST_F(ArrayClassTest, ComparatorThatFailsLeavesTheArrayAsItWas)
{
    // The comparator fails on its twentieth call, in the middle of the work and not at the first
    // comparison, so a sort that moved elements within the array itself would be caught half done.
    run("var a = [5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 10, 13, 12]; var calls = 0;");
    EXPECT_TRUE(errorOf("a.sort(function(x, y) { calls++; if (calls == 20) x.nope(); return x - y; });")
                    .contains("Unknown function 'nope'"));

    // The original order, element for element: a sort may put its result into the array only once
    // the last comparison has succeeded.
    EXPECT_EQ(json("a"), "[5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 10, 13, 12]");
}

TEST_F(ArrayClassTest, InconsistentOrdersKeepEveryElement)
{
    // Neither a comparator that contradicts itself nor NaN elements may make
    // the sort read or write outside the array.
    run("var a = []; for (i = 0; i < 300; i++) a.push((i * 7919) % 101);"
        "var sum = 0; for (i = 0; i < a.length; i++) sum += a[i];"
        "a.sort(function(x, y) { return (x * 7 + y * 13) % 3 - 1; });"
        "var after = 0; for (i = 0; i < a.length; i++) after += a[i];");

    // The length alone would not show an element overwritten by a copy of another, so the sum is
    // compared too. The comparator is contradictory even for equal values: with x and y both 1 it
    // gives 20 % 3 - 1 = 1, which puts an element after itself.
    EXPECT_EQ(static_cast<int>(eval("a.length")), 300);
    EXPECT_EQ(static_cast<int>(eval("after")), static_cast<int>(eval("sum")));

    // Every third element is NaN, and the default order answers -1 whichever side the NaN is on,
    // so two elements can each come before the other. Only the length is checked, as no particular
    // order follows from that.
    run("var n = []; for (i = 0; i < 100; i++) n.push(i % 3 == 0 ? nan() : i); n.sort();");
    EXPECT_EQ(static_cast<int>(eval("n.length")), 100);
}

TEST_F(ArrayClassTest, CallbacksWithMoreThanThreeParametersGetUndefined)
{
    // The methods pass element, index and array, so d has no argument. It must read as undefined,
    // which typeof tells apart from "void". Inline and ordinary functions are both tried.
    run("inline function four(a, b, c, d) { return typeof(d); }");
    EXPECT_EQ(json("[1].map(four)"), "[\"undefined\"]");
    EXPECT_EQ(json("[1].map(function(a, b, c, d) { return typeof(d); })"), "[\"undefined\"]");
}

TEST_F(ArrayClassTest, NativeFunctionCallbackIsCalled)
{
    // The lambda below refers to this local while the engine holding the method lives longer, so
    // collect may only be called within this test.
    juce::Array<juce::var> calls;

    engine.getRoot()->setMethod("collect",
                                [&calls](const juce::var::NativeFunctionArgs& a) -> juce::var
                                {
                                    // One record per call: the this value first, then the
                                    // arguments as they came, for instance ["ctx", 4, 0, [4, 5]].
                                    juce::Array<juce::var> call;
                                    call.add(a.thisObject);

                                    for (int i = 0; i < a.numArguments; ++i)
                                        call.add(a.arguments[i]);

                                    calls.add(call);
                                    return static_cast<int>(a.arguments[0]) * 3;
                                });

    // The native function's return values become the new elements: 4 * 3 = 12 and 5 * 3 = 15.
    EXPECT_EQ(json("[4, 5].map(collect, 'ctx')"), "[12, 15]");
    EXPECT_EQ(juce::JSON::toString(calls, true), "[[\"ctx\", 4, 0, [4, 5]], [\"ctx\", 5, 1, [4, 5]]]");
}

//==============================================================================
TEST_F(ArrayClassTest, CallbackTableHasExactlyTheEightMethods)
{
    for (auto name : {"find", "findIndex", "some", "map", "filter", "forEach", "every", "sort"})
        EXPECT_NE(Root::ArrayClass::findCallbackMethod(name), nullptr) << name;

    // The whole name has to match, case included: "Map" is not "map", and "sortNatural" is not
    // found although it begins with "sort".
    for (auto name : {"Map", "push", "sortNatural", "reduce"})
        EXPECT_EQ(Root::ArrayClass::findCallbackMethod(name), nullptr) << name;
}

TEST_F(ArrayClassTest, CallbackMethodsOnOtherValues)
{
    // The scope has no parent, and the root serves as the object holding the variables.
    const Root::EvaluationScope scope(nullptr, engine.getRoot(), engine.getRoot());
    const auto callback = eval("function(x) { return true; }");
    const juce::var notAnArray("text");
    // The arguments refer to the receiver and the callback without copying them, so both locals
    // have to outlive args.
    const juce::var::NativeFunctionArgs args(notAnArray, &callback, 1);

    for (auto name : {"find", "findIndex", "some", "map", "filter", "forEach", "every"})
    {
        juce::var r;
        // The function pointer is called directly with a text as receiver. The callback would
        // return true, so a result other than void would mean that something had been visited.
        Root::ArrayClass::findCallbackMethod(name)(r, args, scope);
        EXPECT_TRUE(r.isVoid()) << name;
    }

    juce::var sorted;
    // sort differs from the other seven: it hands back the receiver, here the unchanged text.
    Root::ArrayClass::findCallbackMethod("sort")(sorted, args, scope);
    EXPECT_EQ(sorted.toString(), "text");
}

TEST_F(ArrayClassTest, CallbackSeesTheCallingScope)
{
    // The callback's scope has the calling scope as parent, so a variable of
    // the caller that the callback does not declare is visible.
    const Root::EvaluationScope rootScope(nullptr, engine.getRoot(), engine.getRoot());
    juce::DynamicObject::Ptr callerVariables(new juce::DynamicObject());
    // k exists only in this object and not in the root, so the callback can find it only by way of
    // the calling scope.
    callerVariables->setProperty("k", 100);
    // The scope is given a plain pointer to the variables; the Ptr above keeps the object alive
    // during the call.
    const Root::EvaluationScope callingScope(&rootScope, engine.getRoot(), callerVariables.get());

    const auto array = eval("[1, 2]");
    const auto callback = eval("function(x) { return x + k; }");
    const juce::var::NativeFunctionArgs args(array, &callback, 1);

    juce::var result;
    Root::ArrayClass::findCallbackMethod("map")(result, args, callingScope);
    EXPECT_EQ(juce::JSON::toString(result, true), "[101, 102]");
}

TEST_F(ArrayClassTest, PlacesAndCountsBeyondTheIntRangeAreTheNearestInt)
{
    // The chosen numbers tell clamping from cutting off high bits. 4294967297 is 2^32 + 1 and
    // would be place 1 if cut to 32 bits, but as the nearest int it lies past the end, so 'x' is
    // appended. 4294967296 would become 0 and remove the first element. NaN, from Math.sqrt(-1),
    // counts as 0.
    struct Case
    {
        const char* statement;
        // For indexOf, a third argument other than 0 asks for the same type as well: 1 then skips
        // the text "1" at place 0 and is found at place 1.
        const char* result; // JSON of a after the statement, or of the value of r
    };

    // a = ["1", 1, 2] before each
    const Case cases[] = {
        {"a.insert(1e300, 'x');", "[\"1\", 1, 2, \"x\"]"},
        {"a.insert(-1e300, 'x');", "[\"1\", 1, 2, \"x\"]"},
        {"a.insert(4294967297, 'x');", "[\"1\", 1, 2, \"x\"]"},
        {"a.insert(Math.sqrt(-1), 'x');", "[\"x\", \"1\", 1, 2]"},
        {"a.removeElement(-1e300);", "[\"1\", 1, 2]"},
        {"a.removeElement(1e300);", "[\"1\", 1, 2]"},
        {"a.removeElement(4294967296);", "[\"1\", 1, 2]"},
        {"a.reserve(1e300); a.reserve(-1e300); a.reserve(4294967296);", "[\"1\", 1, 2]"},
        {"var r = a.indexOf(1, 1e300);", "-1"},
        {"var r = a.indexOf(1, 4294967296);", "-1"},
        {"var r = a.indexOf(1, -1e300);", "0"},
        {"var r = a.indexOf(1, 0, 1e300);", "1"},
        {"var r = a.indexOf(1, 0, 4294967296);", "1"},
        {"var r = a.indexOf(1, 0, Math.sqrt(-1));", "0"},
    };

    for (const auto& c : cases)
    {
        // Both variables are set again for each case, since the statements change a and only some
        // of them assign r.
        run("var a = ['1', 1, 2]; var r = undefined;");
        run(c.statement);
        EXPECT_EQ(json(juce::String(c.statement).startsWith("var r") ? "r" : "a"), c.result) << c.statement;
    }
}

TEST_F(ArrayClassTest, InsertsAndRemovesAtAnyPlaceKeepTheOrderAndTheValues)
{
    // many values at once, objects among them, at the front, inside and past the end
    run("var a = [];"
        "for (var i = 0; i < 200; i++) a.insert(i % 3 == 0 ? 0 : 2 * Math.floor(a.length / 4), i, {k: i});"
        "var b = []; for (var i = 0; i < a.length; i++) b.push(typeof a[i] == 'object' ? a[i].k : a[i]);"
        "var pairs = true; for (var i = 0; i < a.length; i += 2) pairs = pairs && b[i] == b[i + 1];");
    // Each round inserts i and {k: i} side by side at an even place, so no earlier pair is ever
    // split. b replaces the objects by their k, after which neighbours must be equal, and 200
    // rounds of two values give 400.
    EXPECT_TRUE(static_cast<bool>(eval("pairs && a.length == 400")));

    run("var c = [0, 1, 2, 3, 4, 5]; c.insert(2, 'a', 'b', 'c'); c.removeElement(0); c.removeElement(7);"
        "c.removeElement(3); var d = [1, 'x', 1, 2, 1]; d.remove(1); var e = [5]; var p = e.pop();"
        "var f = []; var q = f.pop();");
    // The insert gives [0, 1, a, b, c, 2, 3, 4, 5]. Removing place 0, then place 7 (the 5), then
    // place 3 (the c) leaves this; each place counts in the already shortened array.
    EXPECT_EQ(json("c"), "[1, \"a\", \"b\", 2, 3, 4]");
    EXPECT_EQ(json("d"), "[\"x\", 2]");
    // remove drops all elements equal to its argument, while pop takes the last one and gives a
    // void value for an empty array, which JSON shows as null.
    EXPECT_EQ(json("[p, e.length, q]"), "[5, 0, null]");
}

//==============================================================================
struct ComparisonCase
{
    // Becomes part of the test's name, so it has to be unique and free of blanks and punctuation.
    const char* name;
    juce::var a;
    juce::var b;
    // -1, 0 or 1, compared exactly. 0 means equal but also stands for pairs that are not ordered
    // at all, such as two texts.
    int expected;
};

class DefaultOrder : public ::testing::TestWithParam<ComparisonCase>
{
};

TEST_P(DefaultOrder, ComparesNumbersAndLeavesTheRest)
{
    const auto& c = GetParam();
    EXPECT_EQ(Root::ArrayClass::compareElements(c.a, c.b), c.expected);
}

// Used on both sides: as the second operand an array gives 0, as the first it raises an error.
static juce::var makeArray()
{
    return juce::Array<juce::var>({1});
}

// Undefined counts as 0 and so ranks above -1, whereas a void value is left unordered. 1 << 32 cut
// to an int would be 0 and rank below 1; the expected 1 requires the full 64 bits to be compared.
INSTANTIATE_TEST_SUITE_P(
    ArrayClass, DefaultOrder,
    ::testing::Values(ComparisonCase{"IntLess", 1, 2, -1}, ComparisonCase{"IntGreater", 2, 1, 1},
                      ComparisonCase{"IntEqual", 2, 2, 0}, ComparisonCase{"DoubleAndInt", 2.5, 2, 1},
                      ComparisonCase{"IntEqualsDouble", 2, 2.0, 0}, ComparisonCase{"Bool", true, 0, 1},
                      ComparisonCase{"UndefinedIsZero", juce::var::undefined(), -1, 1},
                      ComparisonCase{"NaNFirst", std::nan(""), 1, -1}, ComparisonCase{"NaNSecond", 1, std::nan(""), -1},
                      ComparisonCase{"Int64BeyondInt", juce::var(static_cast<juce::int64>(1) << 32), 1, 1},
                      ComparisonCase{"NegativeInt64", juce::var(-(static_cast<juce::int64>(1) << 32)), 1, -1},
                      ComparisonCase{"Texts", "b", "a", 0}, ComparisonCase{"VoidAndNumber", juce::var(), 1, 0},
                      ComparisonCase{"VoidAndUndefined", juce::var(), juce::var::undefined(), 0},
                      ComparisonCase{"NumberAndArray", 1, makeArray(), 0}),
    [](const ::testing::TestParamInfo<ComparisonCase>& info) { return std::string(info.param.name); });

TEST(ArrayClassOrder, ArrayOrObjectFirstCannotBeCompared)
{
    const juce::var object(new juce::DynamicObject());

    // The operand on the right does not matter here: a number, a void value and a text all lead to
    // the same error. The first entry spells out the pair type for the others.
    for (const auto& [a, b] : {std::pair<juce::var, juce::var>{makeArray(), 1}, {object, juce::var()}, {object, "x"}})
    {
        try
        {
            // Called without a script around it, so the error is plain text with no line or
            // column.
            Root::ArrayClass::compareElements(a, b);
            ADD_FAILURE() << "no error";
        }
        catch (const juce::String& message)
        {
            EXPECT_EQ(message, "Can't compare arrays or objects");
        }
    }
}

} // namespace
} // namespace runa

/*
 * Checks how the engine handles container and function values: finding values that contain
 * themselves, writing values as JSON text and cloning them. The fixture tests run script text,
 * read the outcome back with eval and compare it with literal results, while the deep-nesting test
 * works on juce values directly, without an engine. Where a test builds a cycle, it has to break
 * it before it ends, because reference counting alone never frees values that hold each other.
 */
#include "scripting/interpreter/ObjectClass.h"

#include "scripting/interpreter/JSONClass.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;
using ObjectTest = testing_helpers::ScriptEngineFixture;

TEST_F(ObjectTest, ValuesThatContainThemselves)
{
    struct Case
    {
        const char* script;
        bool cyclic;
        const char* unlink;
    };

    // In the third case one array appears three times but never inside itself, so having met a
    // value before is not enough to call it cyclic. In the last case the cycle runs from inner
    // through its first element back to inner, without passing through v.
    const Case cases[] = {
        {"var v = 1;", false, ""},
        {"var v = [1, 'a', {}];", false, ""},
        {"var shared = [1]; var v = [shared, shared, {a: shared}];", false, ""},
        {"var v = {}; v.self = v;", true, "v.self = 0;"},
        {"var v = [1]; v[1] = v;", true, "v[1] = 0;"},
        {"var v = {inner: [{}]}; v.inner[0].back = v.inner;", true, "v.inner[0].back = 0;"},
    };

    for (const auto& c : cases)
    {
        run(c.script);
        const auto v = eval("v");
        EXPECT_EQ(Root::ObjectClass::containsItself(v), c.cyclic) << c.script;

        // The engine reports the cycle as an error, and nothing else changes.
        auto r = juce::Result::ok();
        engine.evaluateExpression("JSON.stringify(v)", &r);
        EXPECT_EQ(r.failed(), c.cyclic) << c.script;
        engine.evaluateExpression("v.clone()", &r);
        EXPECT_EQ(r.failed(), c.cyclic) << c.script;

        // Break the cycle so the values can be freed.
        run(c.unlink);
        EXPECT_FALSE(Root::ObjectClass::containsItself(eval("v"))) << c.script;
    }
}

TEST(ObjectClass, DeepNestingIsWalkedWithoutRecursion)
{
    juce::var v = juce::Array<juce::var>();
    auto* innermost = v.getArray();

    // Each pass adds an empty array and steps into it, so innermost ends 100,000 levels below v.
    // The pointer stays valid because the parent array holds the child.
    for (int i = 0; i < 100000; ++i)
    {
        innermost->add(juce::Array<juce::var>());
        innermost = innermost->getReference(0).getArray();
    }

    EXPECT_FALSE(Root::ObjectClass::containsItself(v));

    // Arrays in a juce::var are shared by reference, so adding v at the bottom closes a loop over
    // the whole depth.
    innermost->add(v);
    EXPECT_TRUE(Root::ObjectClass::containsItself(v));

    // Unlink iteratively: releasing a deep chain at once would recurse.
    innermost->clear();

    while (auto* a = v.getArray())
    {
        if (a->isEmpty())
            break;

        // The copy keeps the child alive while the assignment to v lets go of its parent, so each
        // turn frees one level.
        juce::var next = a->getReference(0);
        v = next;
    }
}

TEST_F(ObjectTest, StringifySpreadsContainersOverLines)
{
    run("var one = {a: 1}; var list = [1, 2];");
    EXPECT_EQ(eval("JSON.stringify(one)").toString(), "{\r\n  \"a\": 1\r\n}");
    EXPECT_EQ(eval("JSON.stringify(list)").toString(), "[\r\n  1,\r\n  2\r\n]");
}

TEST_F(ObjectTest, StringifyWritesTextsAsLongAsTheMemoryHolds)
{
    // 65 MiB of text: longer than any fixed cap would allow
    run("var s = 'x'; for (var i = 0; i < 26; i++) s += s; var big = [s, s.substring(0, 1 << 20)];"
        "var text = JSON.stringify(big); s = ''; big = [];");
    // Doubling 'x' 26 times gives 2^26 characters, and the substring adds 2^20. The other 17 are
    // "[", a line break and two spaces (5), a comma, a line break and two spaces (5), a line break
    // and "]" (3), and two pairs of quotes (4).
    EXPECT_EQ(static_cast<int>(eval("text.length")), (1 << 26) + (1 << 20) + 17);
    run("text = '';");
}

TEST_F(ObjectTest, FunctionValuesAreCopiedByReadingTheirSourceAgain)
{
    run("var k = 10; var o = {f: function(x) { return x * 2; }, g: function [k](x) { return x + k; }};"
        "k = 20; var c = o.clone();"
        "namespace N { const var scale = 3; var h = function(x) { return x * scale; }; }"
        "var e = {h: N.h}.clone();");

    EXPECT_EQ((int)eval("c.f(21)"), 42);
    EXPECT_NE(eval("c.f").getObject(), eval("o.f").getObject()) << "a new function";
    EXPECT_EQ((int)eval("c.g(1)"), 11) << "with the values the original captured";
    EXPECT_EQ((int)eval("e.h(2)"), 6) << "names resolve where the function was written";

    // what cannot be read again is shared: a named function's source starts with its
    // name, an arrow function keeps none, an inline function has no source
    run("function named(a) { return a; } inline function twice(x) { return 2 * x; }"
        "var p = {n: named, a: x => x + 1, t: twice}; var q = p.clone();");

    for (const char* member : {"n", "a", "t"})
        EXPECT_EQ(eval(juce::String("q.") + member).getObject(), eval(juce::String("p.") + member).getObject())
            << member;

    EXPECT_EQ((int)eval("q.n(5) + q.a(5) + q.t(5)"), 5 + 6 + 10);
}

TEST_F(ObjectTest, FunctionValuesWriteTheirSourceAsJSON)
{
    run("var f = function(x) { return x * 2; }; function named(a, b) { return a; }"
        "var o = {f: f, n: 1};");

    // The function text stands without quotes, and a space follows the keyword although the source
    // has none there.
    EXPECT_EQ(eval("JSON.stringify(f)").toString(), "function (x) { return x * 2; }");
    EXPECT_EQ(eval("trace(named)").toString(), "function named(a, b) { return a; }");
    EXPECT_EQ(eval("trace(o)").toString(), "{\r\n  \"f\": function (x) { return x * 2; },\r\n  \"n\": 1\r\n}");

    // the toolkit's writer takes the same form
    EXPECT_EQ(juce::JSON::toString(eval("f"), true), "function (x) { return x * 2; }");
}

} // namespace
} // namespace runa

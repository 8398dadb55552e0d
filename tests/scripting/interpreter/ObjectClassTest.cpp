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

    for (int i = 0; i < 100000; ++i)
    {
        innermost->add(juce::Array<juce::var>());
        innermost = innermost->getReference(0).getArray();
    }

    EXPECT_FALSE(Root::ObjectClass::containsItself(v));

    innermost->add(v);
    EXPECT_TRUE(Root::ObjectClass::containsItself(v));

    // Unlink iteratively: releasing a deep chain at once would recurse.
    innermost->clear();

    while (auto* a = v.getArray())
    {
        if (a->isEmpty())
            break;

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

} // namespace
} // namespace runa

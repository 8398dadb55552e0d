/*
 * Checks the rows an engine offers to a debugger: which ones a script gives rise to, in what
 * order, and what their names, values and children read. Scripts are run first, then
 * rebuildDebugRows makes the top-level list, which is read by index; children of namespaces,
 * callbacks and API classes are also asked for directly through the static functions. Rows read
 * live state, so several tests take a row, change the engine and read the same row again, in one
 * case after the engine is gone. The last test covers hover texts, lookup of debug objects and the
 * letter of each row kind.
 */
#include "scripting/interpreter/InterpreterDebugRows.h"

#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <juce_graphics/juce_graphics.h>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;
using Rows = InterpreterDebugRows;

class DebugRowsTest : public testing_helpers::ScriptEngineFixture
{
protected:
    DebugRowsTest()
    {
        // The fixture's helpers are natives on the root; they are listed too.
        for (auto* name : {"makeBuffer", "nan", "dropLast"})
            engine.getRoot()->removeProperty(name);
    }

    /** "name:type" of every row in order. */
    juce::StringArray rowSummary()
    {
        // Joined into one text by the caller, so that a failure shows the whole list at once
        // instead of one differing row.
        juce::StringArray items;

        for (int i = 0; i < engine.getNumDebugRows(); ++i)
        {
            auto row = engine.getDebugRow(i);
            items.add(row->nameText() + ":" + juce::String(row->kind()));
        }

        return items;
    }
};

TEST_F(DebugRowsTest, RootRowsInTheirOrder)
{
    // Registered before the script runs: onNoteOn then becomes a callback row of kind 5, where the
    // ordinary function f is a root property of kind 7.
    engine.addCallback("onInit", 0, 0.0);
    engine.addCallback("onNoteOn", 0, 0.0);
    engine.addCallback("onTimer", 0, 0.0);

    juce::DynamicObject::Ptr globals(new juce::DynamicObject());
    engine.setGlobalsObject(globals.get());

    run("const var limit = 4;"
        "reg counter = 1;"
        "global shared = 2;"
        "var plain = 3;"
        "function f() { return 1; }"
        "namespace Space { const var inner = 1; }"
        "inline function twice(x) { return x * 2; }"
        "function onNoteOn() { plain = 5; }"
        "function onTimer() { }");

    // Reserved names never show, also when set.
    engine.getRoot()->setProperty("Engine", 1);
    engine.getRoot()->setProperty("Content", 2);
    engine.getRoot()->setMethod("native", [](const juce::var::NativeFunctionArgs&) { return juce::var(); });

    engine.rebuildDebugRows();

    // The number is the row's kind. Constants and registers come first, then API classes, globals,
    // the root's properties, namespaces, inline functions and callbacks. Two of the three
    // callbacks are left out: onInit, which the script does not define, and onTimer, whose body is
    // empty.
    const juce::StringArray expected = {
        "limit:2",
        "counter:0",
        "Math:6",
        "shared:4",
        "AsyncNotification:7",
        "AsyncHiPriorityNotification:7",
        "SyncNotification:7",
        "Array:7",
        "String:7",
        "plain:7",
        "f:7",
        "native:1",
        "Space:8",
        "twice(x):3",
        "onNoteOn():5",
    };

    EXPECT_EQ(rowSummary().joinIntoString(" "), expected.joinIntoString(" "));

    // Value rows read live values; the data type names the row kind for
    // plain rows and the value type for value rows.
    auto counter = engine.getDebugRow(1);
    // The row was taken while counter was 1, so a text fixed when the rows were built would fail
    // here.
    run("counter = 7;");
    EXPECT_EQ(counter->valueText(), "7");
    EXPECT_EQ(counter->typeText(), "int");

    engine.clearDebugRows();
    EXPECT_EQ(engine.getNumDebugRows(), 0);
    // An index outside the list gives null, so callers may ask without checking the count first.
    EXPECT_EQ(engine.getDebugRow(0), nullptr);
}

TEST_F(DebugRowsTest, NamespaceChildrenAreRegistersThenInlineFunctionsThenConstants)
{
    run("namespace N {"
        "  reg a = 1; reg b = 2; reg c = 3;"
        "  inline function f() { return 1; }"
        "  inline function g(x) { return x; }"
        "  const var k1 = 1; const var k2 = 2; const var k3 = 3; const var k4 = [4];"
        "}");

    auto* ns = engine.getRoot()->getSpecialData().findNamespace("N");
    ASSERT_NE(ns, nullptr);
    // Three registers, two inline functions and four constants share one run of indices: 0 to 2, 3
    // to 4 and 5 to 8. So g, the second function, is child 3 + 1 = 4, and k4 is child 3 + 2 + 3 =
    // 8.
    ASSERT_EQ(Rows::namespaceChildCount(*ns), 9);

    juce::StringArray kinds;

    for (int i = 0; i < 9; ++i)
        kinds.add(juce::String(Rows::namespaceChildAt(*ns, i)->kind()));

    EXPECT_EQ(kinds.joinIntoString(""), "000332222");
    // named after the namespace through the parent placeholder
    EXPECT_EQ(Rows::namespaceChildAt(*ns, 1)->nameText(), "%PARENT%.b");
    EXPECT_EQ(Rows::namespaceChildAt(*ns, 4)->nameText(), "%PARENT%.g(x)");
    EXPECT_EQ(Rows::namespaceChildAt(*ns, 8)->nameText(), "%PARENT%.k4");
    EXPECT_EQ(Rows::namespaceChildAt(*ns, 8)->valueText(), "[4]");
    EXPECT_EQ(Rows::namespaceChildAt(*ns, 9), nullptr);
    EXPECT_EQ(Rows::namespaceChildAt(*ns, -1), nullptr);
}

TEST_F(DebugRowsTest, CallbackChildrenReadTheLiveSlots)
{
    engine.addCallback("onControl", 2, 0.0);
    run("function onControl(component, value) { local twice = value * 2; }");

    auto* c = engine.getRoot()->getSpecialData().callbacks[0];
    // Parameters come before locals: component is 0, value 1 and twice 2.
    ASSERT_EQ(Rows::callbackChildCount(*c), 3);

    auto value = Rows::callbackChildAt(*c, 1);
    auto local = Rows::callbackChildAt(*c, 2);
    EXPECT_EQ(value->nameText(), "%PARENT%.value");
    EXPECT_EQ(local->nameText(), "%PARENT%.twice");
    EXPECT_EQ(value->kind(), DebugInformation::Callback);

    // Callback 0, argument 1. The row for value already exists, so it has to read the slot at the
    // time of asking.
    engine.setCallbackArgument(0, 1, 21);
    EXPECT_EQ(value->valueText(), "21");

    // After a run the slots are void again.
    auto r = juce::Result::ok();
    engine.executeCallback(0, &r);
    EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
    EXPECT_EQ(value->valueText(), "");
    // An empty string would also show as empty text; this tells it from a void slot.
    EXPECT_TRUE(dynamic_cast<DebugInformation&>(*value).currentValue().isVoid());
    EXPECT_EQ(Rows::callbackChildAt(*c, 3), nullptr);
}

TEST_F(DebugRowsTest, ApiClassRowsAndLists)
{
    auto* math = engine.getRoot()->getSpecialData().apiClasses[0].get();

    ASSERT_EQ(Rows::apiClassChildCount(*math), 8);
    EXPECT_EQ(Rows::apiClassChildAt(*math, 0)->nameText(), "%PARENT%.PI");
    // Just the leading digits are compared, which leaves the number of decimals shown open.
    EXPECT_TRUE(Rows::apiClassChildAt(*math, 0)->valueText().startsWith("3.14159"));
    // One past the last constant is not null here, unlike for namespaces and callbacks: a row
    // comes back with an empty name and value. A caller that stops at null would not stop, so it
    // must go by the child count.
    EXPECT_EQ(Rows::apiClassChildAt(*math, 8)->nameText(), "%PARENT%.");
    EXPECT_EQ(Rows::apiClassChildAt(*math, 8)->valueText(), "");
    EXPECT_TRUE(math->constantValueAt(-1).isVoid());
    EXPECT_TRUE(math->constantValueAt(8).isVoid());

    juce::Array<juce::Identifier> names;
    math->collectMethodNames(names);
    EXPECT_EQ(names.size(), 39);
    EXPECT_EQ(names.getFirst().toString(), "abs");
    EXPECT_EQ(names.getLast().toString(), "wrap");
}

TEST_F(DebugRowsTest, RowsOfNamespacesCallbacksAndApiClassesOpenToTheirChildren)
{
    engine.addCallback("onControl", 2, 0.0);
    run("namespace N { reg a = 1; inline function f() { return 1; } const var k = 2; }"
        "function onControl(component, value) { local twice = value * 2; }");
    engine.rebuildDebugRows();

    struct Case
    {
        const char* row;
        const char* dataType;
        int numChildren;
        const char* firstChild;
        const char* lastChild;
    };

    // A callback's row is named without its parameters, onControl(), while an inline function's
    // row lists them, as in twice(x). The parameters appear as children instead.
    const Case cases[] = {
        {"Math", "Math", 8, "%PARENT%.PI", "%PARENT%.LOG10E"},
        {"N", "Namespace", 3, "%PARENT%.a", "%PARENT%.k"},
        {"onControl()", "Callback", 3, "%PARENT%.component", "%PARENT%.twice"},
    };

    for (const auto& c : cases)
    {
        DebugInformationBase::Ptr row;

        // Stops at the first row of that name; row stays null if there is none, which the
        // assertion below catches before it is used.
        for (int i = 0; i < engine.getNumDebugRows() && row == nullptr; ++i)
            if (engine.getDebugRow(i)->nameText() == c.row)
                row = engine.getDebugRow(i);

        ASSERT_NE(row, nullptr) << c.row;
        EXPECT_EQ(row->dataTypeText(), c.dataType) << c.row;
        // Asserted, since the last child is reached through this count and then dereferenced.
        ASSERT_EQ(row->childCount(), c.numChildren) << c.row;
        EXPECT_EQ(row->childAt(0)->nameText(), c.firstChild) << c.row;
        EXPECT_EQ(row->childAt(c.numChildren - 1)->nameText(), c.lastChild) << c.row;
    }
}

TEST_F(DebugRowsTest, RowsOutliveTheirOwners)
{
    DebugInformationBase::Ptr registerRow, namespaceRow;

    {
        // Destroyed at the end of this block, while the counted pointers outside keep the two rows
        // alive.
        RunaJavascriptEngine other;
        other.runCode("reg r = 5; namespace S { const var x = 1; }");
        other.rebuildDebugRows();

        registerRow = other.getDebugRow(0);
        // With no inline functions or callbacks in the script, the namespace is the last row.
        namespaceRow = other.getDebugRow(other.getNumDebugRows() - 1);
        EXPECT_EQ(registerRow->valueText(), "5");
        EXPECT_EQ(namespaceRow->nameText(), "S");
    }

    // A row must notice that its owner is gone and answer with empty values; reading on through a
    // plain pointer would touch freed memory.
    EXPECT_EQ(registerRow->valueText(), "");
    EXPECT_TRUE(dynamic_cast<DebugInformation&>(*registerRow).currentValue().isVoid());
    EXPECT_EQ(namespaceRow->nameText(), "");
    EXPECT_EQ(namespaceRow->childCount(), 0);
    EXPECT_FALSE(namespaceRow->showsInWatchTable());
}

TEST_F(DebugRowsTest, HoverTextsAndDebugObjects)
{
    run("var number = 3; var text = 'hello'; var list = [1, 2]; var object = {a: 1};"
        "function endless() { while (true) { } }");
    engine.rebuildDebugRows();

    struct Hover
    {
        const char* token;
        const char* expected;
    };

    // Hovering evaluates the expression, so endless() really runs; the limit ends it after 200 ms.
    // It was merely defined above, not called.
    engine.maximumExecutionTime = juce::RelativeTime::milliseconds(200);

    // A name that does not exist still gives a text, while a literal, a syntax error, a failing
    // operation and a timeout all give an empty one.
    for (const auto& h : {Hover{"number", "number: 3"}, Hover{"3", ""}, Hover{"missing", "missing: undefined"},
                          Hover{"1 +", ""}, Hover{"'a' - 1", ""}, Hover{"endless()", ""}})
        EXPECT_EQ(engine.getHoverText(h.token), h.expected) << h.token;

    EXPECT_EQ(engine.findDebugObject(""), nullptr);
    EXPECT_EQ(engine.findDebugObject("number"), nullptr);
    EXPECT_EQ(engine.findDebugObject("1 +"), nullptr);

    auto* math = engine.findDebugObject("Math");
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(math->objectTypeId().toString(), "Math");

    // A plain script object comes back in a wrapper whose type is "object" and whose instance id
    // is the expression asked for. Both read the same here because the variable is itself called
    // object.
    auto* wrapper = engine.findDebugObject("object");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->objectTypeId().toString(), "object");
    EXPECT_EQ(wrapper->instanceId().toString(), "object");

    run("inline function g() { return 1; }");
    auto* inlineFunction = engine.findDebugObject("g");
    // The very same function object is returned, not a wrapper around it.
    EXPECT_EQ(inlineFunction, engine.findInlineFunction("g"));

    juce::Colour colour;
    char letter = 0;

    // Letters are not unique: kinds 5 and 7 share F, and 9 and -1, which have no letter of their
    // own, get V as kind 1 does.
    for (const auto& [type, expected] : {std::pair<int, char>{0, 'R'},
                                         {1, 'V'},
                                         {2, 'C'},
                                         {3, 'I'},
                                         {4, 'G'},
                                         {5, 'F'},
                                         {6, 'A'},
                                         {7, 'F'},
                                         {8, 'N'},
                                         {9, 'V'},
                                         {-1, 'V'}})
    {
        engine.getTypeColourAndLetter(type, colour, letter);
        EXPECT_EQ(letter, expected) << type;
    }
}

} // namespace
} // namespace runa

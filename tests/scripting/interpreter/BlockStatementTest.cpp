/*
 * Runs loops, switches, returns and declarations as scripts and reads back the variables they
 * leave behind. Several rules tested here differ from ordinary JavaScript, among them switch cases
 * without fall-through and for...in loops that write to the collection. The same loop is also run
 * recursively and on two threads at once, to show that its position belongs to the single run and
 * not to the loop's node. The last test fills the register table directly, without a script.
 */
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/JavascriptNamespace.h"

#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using ControlFlowTest = testing_helpers::ScriptEngineFixture;

TEST_F(ControlFlowTest, LoopsAndContinue)
{
    // A for loop whose body continues still runs the iterator.
    run("var n = 0; for (i = 0; i < 5; i++) { n++; continue; }");
    // If continue skipped i++, i would stay 0 and the loop would never end.
    EXPECT_EQ(static_cast<int>(eval("n")), 5);

    // A do-while body runs once with a false condition; a continue goes back
    // to the body without testing.
    run("var once = 0; do { once++; } while (false);");
    EXPECT_EQ(static_cast<int>(eval("once")), 1);

    run("var k = 0; do { k++; if (k < 3) continue; } while (false);");
    // The first two rounds continue and so never reach the false condition; the third sees k at 3,
    // gets to the test and stops.
    EXPECT_EQ(static_cast<int>(eval("k")), 3);

    run("var w = 0; while (true) { w++; if (w == 4) break; }");
    EXPECT_EQ(static_cast<int>(eval("w")), 4);

    run("var e = 0; for (j = 0; ; j++) { if (j > 2) break; e++; }");
    // An absent condition counts as true. Rounds 0, 1 and 2 are counted, and the break at j = 3
    // comes before e++.
    EXPECT_EQ(static_cast<int>(eval("e")), 3);
}

TEST_F(ControlFlowTest, CollectionLoops)
{
    run("var sum = 0; for (x in [10, 20, 30]) { sum += x; }");
    EXPECT_EQ(static_cast<int>(eval("sum")), 60);

    // Over an object, reading k gives the property's name while assigning to it changes the
    // property's value. The name has to be read before the assignment.
    run("var names = ''; var o = {a: 1, b: 2}; for (k in o) { names += k; k = 5; }");
    EXPECT_EQ(eval("names").toString(), "ab");
    EXPECT_EQ(static_cast<int>(eval("o.a")), 5);
    EXPECT_EQ(static_cast<int>(eval("o.b")), 5);

    // Appending does not extend the loop; n is counted at the start.
    run("var list = [1, 2]; var rounds = 0; for (x in list) { list[list.length] = 0; rounds++; }");
    EXPECT_EQ(static_cast<int>(eval("rounds")), 2);

    // Writing the loop variable of an array replaces the element.
    run("var doubled = [1, 2, 3]; for (x in doubled) { x = x * 2; }");
    EXPECT_EQ(eval("doubled[2]").toString(), "6");

    run("var buf = makeBuffer(3); for (s in buf) { s = 1.5; } var total = 0; for (s in buf) { total += s; }");
    // The first loop writes 1.5 to three samples and the second adds them up to 4.5. 1.5 is exact
    // as a float, so the sum can be compared as a double.
    EXPECT_DOUBLE_EQ(static_cast<double>(eval("total")), 4.5);
}

TEST_F(ControlFlowTest, CollectionLoopErrors)
{
    EXPECT_TRUE(errorOf("for (x in 5) { }").startsWith("no iterable type"));

    const auto message = errorOf("var shrinking = [1, 2, 3]; var seen = 0; "
                                 "for (x in shrinking) { seen = x; dropLast(shrinking); }");
    EXPECT_TRUE(message.startsWith("Loop iterator index invalid. Do not change the array in a for...in loop"))
        << message;
    // Three rounds are planned. After the first the array holds two elements, after the second
    // only one, so the third round asks for index 2 and raises the error before seen changes
    // again.
    EXPECT_EQ(static_cast<int>(eval("seen")), 2);
}

TEST_F(ControlFlowTest, LoopVariableOfAnOuterLoopWritesTheOuterCollection)
{
    run("var outer = [1, 2]; var inner = [7, 8, 9];"
        "for (a in outer) { for (b in inner) { a = 0; } }");
    // In the inner body, a still stands for the current element of outer. Writing it through the
    // position of the innermost loop would change inner instead.
    EXPECT_EQ(static_cast<int>(eval("outer[0]")), 0);
    EXPECT_EQ(static_cast<int>(eval("outer[1]")), 0);
    EXPECT_EQ(static_cast<int>(eval("inner[0]")), 7);
}

TEST_F(ControlFlowTest, RecursiveCallOfALoopKeepsItsOwnCounter)
{
    // Each run of the same for-in node counts for itself: the outer run is
    // not advanced or reset by the run of the recursive call.
    run("function walk(list, depth) {"
        "  var s = 0;"
        "  for (x in list) { s += x; if (depth > 0) { s += walk(list, depth - 1); } }"
        "  return s;"
        "}");
    // At depth 0 the sum is 6. Each of the three elements adds one full inner walk, which gives 6
    // + 3 * 6 = 24, and one level deeper 6 + 3 * 24 = 78.
    EXPECT_EQ(static_cast<int>(eval("walk([1, 2, 3], 1)")), 6 + 3 * 6);
    EXPECT_EQ(static_cast<int>(eval("walk([1, 2, 3], 2)")), 6 + 3 * (6 + 3 * 6));
}

TEST_F(ControlFlowTest, TwoThreadsRunTheSameLoopApart)
{
    run("function sumAll(list) { var s = 0; for (x in list) { s += x; } return s; }");

    // Lists of very different length and content: a position shared between the threads would give
    // a wrong sum or run past the end of the short list.
    juce::Array<juce::var> longList, shortList;

    for (int i = 1; i <= 200; ++i)
        longList.add(i);

    for (int i = 0; i < 7; ++i)
        shortList.add(10);

    const auto function = eval("sumAll");
    // Both workers increment this, so it has to be atomic; it is read once both threads have been
    // joined.
    std::atomic<int> wrong{0};

    auto worker = [&](const juce::var& list, int expected)
    {
        for (int round = 0; round < 300; ++round)
        {
            juce::var args[] = {list};
            auto r = juce::Result::ok();
            // The temporary this value and args are only referred to by the arguments object,
            // which is enough because the call finishes within this statement.
            const auto v = engine.callFunctionObject(function, juce::var::NativeFunctionArgs({}, args, 1), &r);

            if (r.failed() || static_cast<int>(v) != expected)
                ++wrong;
        }
    };

    // The expected sums are 200 * 201 / 2 = 20100 and 7 * 10 = 70. The worker uses locals of this
    // test by reference, so both threads have to be joined before it returns.
    std::thread first(worker, juce::var(longList), 200 * 201 / 2);
    std::thread second(worker, juce::var(shortList), 70);
    first.join();
    second.join();

    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ControlFlowTest, Switch)
{
    run("function pick(v) { var r = ''; switch (v) { case 1: r += 'a'; case 2: r += 'b'; case 3: r += 'c'; } return r; "
        "}");
    // Only the matching case runs: there is no fall-through into case 3, even without a break.
    EXPECT_EQ(eval("pick(2)").toString(), "b");
    EXPECT_EQ(eval("pick(4)").toString(), "");

    run("function twice(v) { var r = 0; switch (v) { case 2: r += 1; case 2: r += 10; } return r; }");
    // The search goes on after a match, so both cases for 2 run and give 1 + 10.
    EXPECT_EQ(static_cast<int>(eval("twice(2)")), 11);

    run("function early(v) { switch (v) { case 1: return 'one'; default: return 'other'; } return 'none'; }");
    EXPECT_EQ(eval("early(1)").toString(), "one");
    EXPECT_EQ(eval("early(9)").toString(), "other");

    // The switch value is compared as the left operand of ==.
    run("function truthy(v) { switch (v) { case true: return 'yes'; } return 'no'; }");
    // true counts as 1 in a comparison with a number, so 2 does not match but 1 does.
    EXPECT_EQ(eval("truthy(2)").toString(), "no");
    EXPECT_EQ(eval("truthy(1)").toString(), "yes");

    run("function stops(v) { var r = 0; switch (v) { case 1: r = 1; break; default: r = 2; } return r; }");
    // The break also ends the search, so default is not run and the function goes on to its
    // return.
    EXPECT_EQ(static_cast<int>(eval("stops(1)")), 1);
    EXPECT_EQ(static_cast<int>(eval("stops(5)")), 2);

    // A case value written with a variable keeps the value of its first run.
    run("var c = 5; function byVariable(v) { switch (v) { case c: return 'match'; } return 'miss'; }");
    EXPECT_EQ(eval("byVariable(5)").toString(), "match");
    run("c = 6;");
    // c is 6 by now, but the case still holds the 5 from the first call.
    EXPECT_EQ(eval("byVariable(6)").toString(), "miss");
    EXPECT_EQ(eval("byVariable(5)").toString(), "match");
}

TEST_F(ControlFlowTest, ReturnValues)
{
    run("function bare() { return; } function none() { var x = 1; }");
    // A bare return gives undefined, while running off the end of a function gives void.
    EXPECT_EQ(eval("typeof(bare())").toString(), "undefined");
    EXPECT_EQ(eval("typeof(none())").toString(), "void");

    // At the top level there is no return slot: the value is not evaluated.
    run("var touched = 0; function touch() { touched = 1; return 1; }");
    run("if (true) { return touch(); }");
    EXPECT_EQ(static_cast<int>(eval("touched")), 0);
}

TEST_F(ControlFlowTest, Declarations)
{
    run("var a = 1, b = 2; const var c = 3; reg r = 4; global g = 5;");
    EXPECT_EQ(static_cast<int>(eval("a + b + c + r + g")), 15);
    EXPECT_EQ(static_cast<int>(engine.lookUpName("r")), 4);
    EXPECT_EQ(static_cast<int>(engine.lookUpName("c")), 3);
    // A global is stored in an object of its own, so it is read from there and not looked up as a
    // name.
    EXPECT_EQ(static_cast<int>(engine.getRoot()->getSpecialData().globals->getProperty("g")), 5);
}

TEST(RegisterTable, ThirtyThirdNameIsDroppedAndLateIndexesUseTheSpare)
{
    RunaJavascriptEngine::RootObject::JavascriptNamespace ns("ns");
    auto& store = ns.registers;

    // Fills all 32 places; name and index agree, which makes the index checks below easy to
    // follow.
    for (int i = 0; i < 32; ++i)
        store.add(juce::Identifier("r" + juce::String(i)), i);

    EXPECT_EQ(store.countUsed(), 32);
    store.add("r32", 32);
    EXPECT_EQ(store.indexOf("r32"), -1);
    EXPECT_EQ(store.indexOf("r5"), 5);
    // A known name overwrites its value in place, so it works even in a full table and the count
    // stays 32.
    store.add("r5", 50);
    EXPECT_EQ(static_cast<int>(store.valueAt(5)), 50);
    EXPECT_EQ(store.countUsed(), 32);

    // Indexes outside 0 to 31 all lead to one spare value, so a write at 32 is read back at 40 and
    // at -1. valuePointer gives null for such an index instead of the spare.
    store.valueAt(32) = 7;
    EXPECT_EQ(&store.valueAt(32), &store.valueAt(40));
    EXPECT_EQ(static_cast<int>(store.valueAt(-1)), 7);
    EXPECT_EQ(store.valuePointer(40), nullptr);
}

} // namespace
} // namespace runa

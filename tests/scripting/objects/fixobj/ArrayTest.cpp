/*
 * Checks arrays and stacks of fixed-layout records as a script sees them. The fixture compiles
 * script variables and two helper functions once, and hands each table of cases a reset that
 * builds a new factory and three sample records. A case holds statements to run, an expression and
 * the text the expression must yield, so results are compared as joined strings. Many cases rely
 * on the samples having a different order by note than by gain. Two tests work without a table:
 * one expects a script error, the other calls the native JSON writer on the object behind a script
 * variable.
 */
#include "scripting/objects/fixobj/Factory.h"

#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class FixArrayTest : public test::ScriptCodeTest
{
protected:
    FixArrayTest()
    {
        // The helpers read the variable f when they are called, so they keep working after fresh()
        // has put another factory there. notes() joins the note members in index order: records 1,
        // 2 and 3 give '123'.
        compileOk("var f; var A; var B; var C;"
                  "function rec(n, g) { var x = f.create(); x.note = n; x.gain = g; return x; }"
                  "function notes(c) { var t = ''; for (i = 0; i < c.size(); i++) t += c[i].note; return t; }");
    }

    // ASSERT_TRUE returns from the function it stands in, which gtest does not allow in a
    // constructor, so the first reset is made here.
    void SetUp() override { fresh(); }

    void fresh()
    {
        // Ordered by note the samples read 123, ordered by gain 213, so a result shows which key a
        // sort has used. run() returns the error text, which is empty on success.
        ASSERT_TRUE(run("f = Engine.createFixObjectFactory({note: 0, gain: 1.0, on: 1 == 1, steps: [0, 0, 0]});"
                        "A = rec(1, 0.5); B = rec(2, 0.25); C = rec(3, 0.75);")
                        .isEmpty());
    }
};

TEST_F(FixArrayTest, Arrays)
{
    // A record takes 24 bytes: four each for note, gain and on, twelve for the three steps. Four
    // records make 96, the number in front of the Base64 text. Two records make 48, so the text
    // that claims 95 is refused. A negative size gives an empty array. copy() reads the slots as
    // they were stored even after sort(): C, A, B give 0.75, 0.5, 0.25 while notes() reads 213.
    const CodeCase cases[] = {
        {"var a = f.createArray(4);", "a.size() + ':' + a.length + ':' + a.toBase64().substring(0, 3)", "4:4:96."},
        {"var a = f.createArray(-3);", "a.size() + ':' + a.length + ':' + typeof a[0] + ':' + a.toBase64()",
         "0:0:undefined:0."},
        {"var a = f.createArray(2); a[1] = B;", "a[0].note + ':' + a[1].note + ':' + a.indexOf(B) + ':' + a.indexOf(5)",
         "0:2:1:-1"},
        {"var a = f.createArray(2); a[5] = B; a[0] = 7;", "a[0].note + ':' + typeof a[5]", "0:undefined"},
        {"var a = f.createArray(3); a.fill(C);", "notes(a) + ':' + a.contains(C) + ':' + a.contains(A)", "333:1:0"},
        {"var a = f.createArray(2); a.fill(C); a.fill(0);", "notes(a) + ':' + a[0].gain", "00:1.0"},
        {"var a = f.createArray(2); a.fill(C); a.clear();", "notes(a)", "00"},
        {"var a = f.createArray(3); a[0] = C; a[1] = A; a[2] = B; f.setCompareFunction('gain');"
         "a.sort();",
         "notes(a)", "213"},
        {"var a = f.createArray(3); a[0] = C; a[1] = A; a[2] = B; f.setCompareFunction('gain'); a.sort();"
         "var g = [];",
         "a.copy('gain', g) + ':' + g.join(',')", "1:0.75,0.5,0.25"},
        {"var a = f.createArray(2); a[0] = C; var g = [9, 9, 9];",
         "a.copy('nothing', g) + ':' + g.length + typeof g[0]", "1:3undefined"},
        {"var a = f.createArray(2); a[0] = C; var b = Buffer.create(2);", "a.copy('gain', b) + ':' + b[0] + ':' + b[1]",
         "1:0.75:1.0"},
        {"var a = f.createArray(2);", "a.copy('gain', 5)", "0"},
        {"var a = f.createArray(2); a[1] = C; var t = a.toBase64(); a.clear(); var ok = a.fromBase64(t);",
         "ok + ':' + notes(a) + ':' + a.fromBase64('95.' + t.substring(3, 130)) + ':' + a.fromBase64('x')", "1:03:0:0"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(FixArrayTest, Stacks)
{
    // insert() keeps one slot free: with three slots the third insert fails and the size stays 2.
    // It also refuses a record with the same values as one already there. removeElement(0) on A,
    // B, C moves the last record into the gap, which gives 32, and resets the slot left over.
    // After clearQuick() the old note can still be read at index 0, though indexOf() no longer
    // finds it; clear() resets the values too.
    const CodeCase cases[] = {
        {"var s = f.createStack(3);", "s.insert(A) + ':' + s.insert(B) + ':' + s.insert(C) + ':' + s.size()",
         "1:1:0:2"},
        {"var s = f.createStack(3); s.insert(A); s.insert(B); s.set(C);", "notes(s) + ':' + s[2].note", "12:0"},
        {"var s = f.createStack(4); var same = rec(1, 0.5);", "s.insert(A) + ':' + s.insert(same) + ':' + s.size()",
         "1:0:1"},
        {"var s = f.createStack(4); s.insert(A); s.insert(B); s.insert(C);",
         "s.removeElement(0) + ':' + notes(s) + ':' + s[2].note + ':' + s.removeElement(-1) + s.removeElement(5)",
         "1:32:0:00"},
        {"var s = f.createStack(4); s.insert(A); s.insert(B);",
         "s.remove(A) + ':' + s.remove(A) + ':' + s.remove(7) + ':' + notes(s)", "1:0:0:2"},
        {"var s = f.createStack(0);", "s.insert(A) + ':' + s.size() + ':' + typeof s.set(A) + ':' + s.size()",
         "0:0:void:0"},
        {"var s = f.createStack(1); s.set(A);", "s.size() + ':' + s.insert(B) + ':' + notes(s)", "1:0:1"},
        {"var s = f.createStack(4); s.set(A); s.set(A); s.set(5);", "s.size() + ':' + s[1].note", "2:0"},
        {"var s = f.createStack(4); s.insert(A); s.insert(B); s.clearQuick();",
         "s.isEmpty() + ':' + s[0].note + ':' + s.indexOf(A)", "1:1:-1"},
        {"var s = f.createStack(4); s.insert(A); s.clear();", "s.isEmpty() + ':' + s[0].note", "1:0"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(FixArrayTest, CompareFunctions)
{
    // Searching for rec(1, 9) tells which comparison is active: A has note 1 but gain 0.5, so it
    // is found at index 1 by note alone and not found once gain counts as well. A script function
    // that returns 0 matches the element at index 0, unless a member name was set before it: then
    // the search still goes by note and gives 1.
    const CodeCase cases[] = {
        {"var a = f.createArray(3); var x = rec(2, 0.75); a[0] = x; a[1] = A; a[2] = rec(2, 0.25);"
         "f.setCompareFunction('note,gain'); a.sort();",
         "a[0].note + ':' + a[1].gain + ':' + a[2].gain", "1:0.25:0.75"},
        // one member found: the comparison stays the default
        {"var a = f.createArray(2); a[0] = C; a[1] = A; f.setCompareFunction('note,');",
         "a.indexOf(rec(1, 9)) + ':' + a.indexOf(rec(3, 0.75))", "-1:0"},
        {"var a = f.createArray(2); a[0] = C; a[1] = A; f.setCompareFunction('note, gain');", "a.indexOf(rec(1, 9))",
         "-1"},
        {"var a = f.createArray(2); a[0] = C; a[1] = A; f.setCompareFunction('note,gain,xyz');",
         "a.indexOf(rec(1, 9)) + ':' + a.indexOf(rec(1, 0.5))", "-1:1"},
        {"var a = f.createArray(2); a[0] = C; a[1] = A; f.setCompareFunction('note');", "a.indexOf(rec(1, 9))", "1"},
        {"var a = f.createArray(2); a[0] = C; a[1] = A; f.setCompareFunction('note');"
         "f.setCompareFunction(function(x, y) { return 0; });",
         "a.indexOf(rec(1, 9))", "1"},
        {"var a = f.createArray(2); a[0] = C; a[1] = A; f.setCompareFunction(function(x, y) { return 0; });",
         "a.indexOf(rec(7, 9))", "0"},
        {"var a = f.createArray(3); a[0] = B; a[1] = C; a[2] = A;"
         "f.setCompareFunction(function(x, y) { return y.note - x.note; }); a.sort();",
         "notes(a)", "321"},
        {"var a = f.createArray(1); var x = f.create(); var y = f.create(); x.steps[2] = 1; a[0] = x;"
         "f.setCompareFunction('steps');",
         "a.indexOf(y) + ':' + a.indexOf(x)", "-1:0"},
        {"var a = f.createArray(1); var x = f.create(); var y = f.create(); y.on = 1 == 0; a[0] = x;"
         "f.setCompareFunction('on');",
         "a.indexOf(y)", "-1"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(FixArrayTest, CopyIntoAShortBufferIsAnError)
{
    // The buffer has room for one of the two elements. Its first value is the default gain 1.0, so
    // the part that fits is written before the error is raised.
    EXPECT_FALSE(run("var a = f.createArray(2); var b = Buffer.create(1); a.copy('gain', b);").isEmpty());
    EXPECT_EQ(eval("b[0]"), "1.0");
}

TEST_F(FixArrayTest, SortKeepsMemoryOrder)
{
    // Sorting changes the order seen through an index, not the stored bytes: notes() reads 123
    // while the Base64 text is unchanged and copy() still delivers the gains of C, A, B.
    const CodeCase cases[] = {
        {"var a = f.createArray(3); a[0] = C; a[1] = A; a[2] = B; f.setCompareFunction('note'); var t = a.toBase64();"
         "a.sort(); var b = Buffer.create(3); a.copy('gain', b);",
         "notes(a) + ':' + (a.toBase64() == t) + ':' + b[0] + ',' + b[1] + ',' + b[2]", "123:1:0.75,0.5,0.25"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(FixArrayTest, JsonOfContainers)
{
    // insert() copies the values, so changing x afterwards leaves the first slot at 1. The change
    // also makes the second insert differ from the first, without which it would be refused as a
    // duplicate.
    ASSERT_TRUE(run("f = Engine.createFixObjectFactory({n: 1}); var s = f.createStack(3); var x = f.create();"
                    "s.insert(x); x.n = 2; s.insert(x);")
                    .isEmpty());

    auto* s = dynamic_cast<fixobj::Array*>(rootValue("s").getObject());
    ASSERT_NE(s, nullptr);

    juce::MemoryOutputStream one, lines;
    s->writeAsJSON(one, 0, true);
    s->writeAsJSON(lines, 0, false);

    // The third slot is not in use and is left out. The comma stands in front of a following
    // record, not behind the previous one.
    EXPECT_EQ(one.toString(), "[ { \"n\": 1 } ,{ \"n\": 2 } ] ");
    EXPECT_EQ(lines.toString(), "[\n{\n \"n\": 1\n}\n,{\n \"n\": 2\n}\n]\n");
}

} // namespace
} // namespace runa

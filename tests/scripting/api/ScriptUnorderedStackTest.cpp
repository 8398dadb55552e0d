/*
 * Drives a fixed-size unordered stack through script snippets, first holding floats and then
 * message events. The fixture compiles shared variables and a helper that builds note events, and
 * the table tests replace the stacks and holders before each row so that no contents carry over. A
 * row has setup code, an expression and the expected text, which often joins several results with
 * colons. The remaining tests combine C++ and script access to one holder, count the calls of a
 * script compare function and check buffers that outlive their stack.
 */
#include "scripting/api/ScriptUnorderedStack.h"
#include "scripting/api/ScriptingMessageHolder.h"

#include "modules/dsp/VariantBuffer.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class UnorderedStackTest : public test::ScriptCodeTest
{
protected:
    // note() returns a holder with a note-on event and inserts it into s when id is above 0. The
    // id serves only as this switch and is not written into the event, so events from note() do
    // not differ in their event id.
    UnorderedStackTest()
    {
        compileOk("var s; var t; var h; var g;"
                  "function note(n, v, c, id) { var m = Engine.createMessageHolder(); m.setType(1);"
                  "  m.setNoteNumber(n); m.setVelocity(v); m.setChannel(c);"
                  "  if (id > 0) { s.insert(m); } return m; }");
    }

    void SetUp() override { fresh(); }

    void fresh()
    {
        ASSERT_TRUE(run("s = Engine.createUnorderedStack(); t = Engine.createUnorderedStack();"
                        "h = Engine.createMessageHolder(); g = Engine.createMessageHolder();")
                        .isEmpty());
    }
};

// Floats and events are stored separately. After a switch to events the size is 0 while s[1] still
// reads the float 2.0, and clearing the event side leaves the float 1.0 in place for the switch
// back.
TEST_F(UnorderedStackTest, FloatStack)
{
    // Removing moves the last value into the gap: 1, 2, 3 without index 0 becomes 3, 2 and a zero.
    // The buffer has 128 slots but at most 127 values fit, so the 128th insert fails and s[127]
    // stays 0.0. NaN equals nothing, not even itself, so it goes in twice and is never found.
    // Copying into a buffer needs more slots than values: two values fit into 3 slots but not into
    // 2.
    const CodeCase cases[] = {
        {"var r = [s.insert(1.5), s.insert(2.5), s.insert(1.5)];", "r.join(',') + ':' + s.size()", "1,1,0:2"},
        {"s.insert(1.5); s.insert(2.5); s.remove(1.5);", "s[0] + ':' + s[1] + ':' + s.size()", "2.5:0.0:1"},
        {"s.insert(1);", "s.remove(2) + ':' + s.contains(1) + ':' + s.contains(2)", "0:1:0"},
        {"var nan = Math.sqrt(-1);", "s.insert(nan) + ':' + s.insert(nan) + ':' + s.contains(nan)", "1:1:0"},
        {"s.insert(1); s.insert(2);", "s.removeElement(-1) + ':' + s.removeElement(s.size()) + ':' + s.size()",
         "0:0:2"},
        {"s.insert(1); s.insert(2); s.insert(3); s.removeElement(0);", "s[0] + ':' + s[1] + ':' + s[2]", "3.0:2.0:0.0"},
        {"s.insert(1);", "s.clear() + ':' + s.clear() + ':' + s.isEmpty() + ':' + s[0]", "1:0:1:0.0"},
        {"for (var i = 0; i < 127; i++) s.insert(i + 1);", "s.size() + ':' + s.insert(1000) + ':' + s.size()",
         "127:0:127"},
        {"for (var i = 0; i < 128; i++) s.insert(i + 1);", "s[126] + ':' + s[127] + ':' + s[200] + ':' + s[-5]",
         "127.0:0.0:0.0:1.0"},
        {"s.insert(1); s.insert(2); var b = s.asBuffer(false); var n = b.length; s.insert(3);",
         "n + ':' + b.length + ':' + b[2] + ':' + s.asBuffer(true).length", "2:3:3.0:128"},
        {"s.insert(1); var all = s.asBuffer(true); all[0] = 9;", "s[0] + ':' + s.contains(9)", "9.0:1"},
        {"s.insert(1); s.insert(2); var a = [7, 7, 7];", "s.copyTo(a) + ':' + a.join(',')", "1:1.0,2.0"},
        {"s.insert(1); s.insert(2); var buf = Buffer.create(3); buf[2] = 0.5;",
         "s.copyTo(buf) + ':' + buf[0] + ':' + buf[1] + ':' + buf[2]", "1:1.0:2.0:0.5"},
        {"s.insert(1); s.insert(2); var buf = Buffer.create(2);", "s.copyTo(buf) + ':' + buf[0]", "0:0.0"},
        {"s.insert(1); s.insert(2); t.insert(5); t.insert(6); t.insert(7);",
         "s.copyTo(t) + ':' + t.size() + ':' + t[0] + ':' + t[1] + ':' + t.asBuffer(false).length", "1:2:1.0:2.0:2"},
        {"s.insert(1); s.insert(2);", "s.copyTo(s) + ':' + s.size()", "1:2"},
        {"s.insert(1); t.setIsEventStack(true, 0);", "s.copyTo(t) + ':' + s.copyTo(5) + ':' + t.size()", "0:0:0"},
        {"s.insert(1);", "s.storeEvent(0, h) + ':' + s.removeIfEqual(h) + ':' + s.size()", "0:0:1"},
        {"s.insert(1); s.insert(2); s.setIsEventStack(true, 0);", "s.size() + ':' + s.isEmpty() + ':' + s[1]",
         "0:1:2.0"},
        {"s.insert(1); s.setIsEventStack(true, 0); s.insert(note(60, 1, 1, 0)); s.clear(); s.setIsEventStack(false, "
         "0);",
         "s.size() + ':' + s[0]", "1:1.0"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(UnorderedStackTest, IndexedAssignmentIsRefused)
{
    // Tries the assignment in the root scope and inside a function, since both have to refuse it.
    for (const auto* code : {"s[0] = 5;", "function put() { s[0] = 5; } put();"})
    {
        fresh();
        ASSERT_TRUE(run("s.insert(4);").isEmpty());
        EXPECT_TRUE(run(code).contains("Can't assign via index")) << code;
        // The refused assignment must not have touched the stored value or the size.
        EXPECT_EQ(eval("s[0] + ':' + s.size()"), "4.0:1") << code;
    }
}

TEST_F(UnorderedStackTest, EventStackComparisons)
{
    // Rows with NoteNumberAndVelocity ignore the channel, so channel 9 still matches, while
    // velocity 101 instead of 100 does not, and neither does a note-off. In the row with notes 60
    // and 61, removing index 0 moves 61 there, which storeEvent then writes into h; index 1 is
    // past the end and gives 0. When storeEvent fails, the holder keeps its event, as the row with
    // note number 3 shows. Events can be copied into an array or another event stack, but not into
    // a buffer.
    const CodeCase cases[] = {
        {"s.setIsEventStack(true, s.BitwiseEqual);",
         "s.insert(5) + ':' + s.insert(h) + ':' + s.insert(h) + ':' + s.size() + ':' + s.contains(h)", "0:1:0:1:1"},
        // an id match is found, yet insert compares all bytes
        {"s.setIsEventStack(true, s.EventId); var a = note(60, 100, 1, 0); s.insert(a); var b = note(61, 5, 2, 0);",
         "s.contains(b) + ':' + s.insert(b) + ':' + s.size()", "1:1:2"},
        {"s.setIsEventStack(true, s.EqualData); var a = note(60, 100, 1, 1);",
         "s.contains(a) + ':' + s.remove(a) + ':' + s.removeIfEqual(a) + ':' + s.insert(a) + ':' + s.size()",
         "0:0:0:0:1"},
        {"s.setIsEventStack(true, s.NoteNumberAndVelocity); note(60, 100, 1, 1);",
         "s.contains(note(60, 100, 9, 0)) + ':' + s.contains(note(60, 101, 1, 0))", "1:0"},
        {"s.setIsEventStack(true, s.NoteNumberAndVelocity); var off = note(60, 100, 1, 0); off.setType(2); "
         "s.insert(off);",
         "s.contains(off)", "0"},
        {"s.setIsEventStack(true, s.NoteNumberAndChannel); note(60, 100, 3, 1);",
         "s.contains(note(10, 1, 3, 0)) + ':' + s.contains(note(60, 100, 4, 0)) + ':' + s.contains(note(0, 100, 3, 0))",
         "1:0:0"},
        {"s.setIsEventStack(true, s.EventId); var a = note(60, 100, 1, 0); s.insert(a); s.insert(note(62, 1, 1, 0));"
         "s.remove(note(99, 9, 9, 0));",
         "s.size()", "1"},
        {"s.setIsEventStack(true, s.BitwiseEqual); note(60, 100, 1, 1); note(61, 100, 1, 1);",
         "s.removeElement(0) + ':' + s.storeEvent(0, h) + ':' + h.getNoteNumber() + ':' + s.storeEvent(1, h)",
         "1:1:61:0"},
        {"s.setIsEventStack(true, s.BitwiseEqual); h.setNoteNumber(3);",
         "s.storeEvent(0, h) + ':' + h.getNoteNumber() + ':' + s.storeEvent(0, 5)", "0:3:0"},
        {"s.setIsEventStack(true, s.BitwiseEqual); note(60, 100, 1, 1); var a = [];",
         "s.copyTo(a) + ':' + a.length + ':' + a[0].getNoteNumber() + ':' + s.copyTo(Buffer.create(4))", "1:1:60:0"},
        {"s.setIsEventStack(true, s.BitwiseEqual); t.setIsEventStack(true, 0); note(60, 100, 1, 1);",
         "s.copyTo(t) + ':' + t.size() + ':' + t.contains(note(60, 100, 1, 0))", "1:1:1"},
        // never a valid comparison: nothing is found
        {"s.setIsEventStack(true, 99); var a = note(60, 100, 1, 1);",
         "s.contains(a) + ':' + s.remove(a) + ':' + s.removeIfEqual(a) + ':' + s.size()", "0:0:0:1"},
        // an invalid constant keeps the comparison there was
        {"s.setIsEventStack(true, s.EventId); s.setIsEventStack(true, -3); note(60, 100, 1, 1);",
         "s.contains(note(1, 1, 1, 0))", "1"},
        {"s.setIsEventStack(true, [1, 2]); var a = note(60, 100, 1, 1);", "s.contains(a) + ':' + s.remove(a)", "0:0"},
        {"s.setIsEventStack(true, {}); var a = note(60, 100, 1, 1);", "s.contains(a)", "0"},
        {"s.setIsEventStack(true, s.BitwiseEqual); for (var i = 0; i < 127; i++) note(i, 1, 1, 1);",
         "s.size() + ':' + s.insert(note(1, 2, 1, 0)) + ':' + s.size()", "127:0:127"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(UnorderedStackTest, RemoveIfEqualHandsBackTheStoredEvent)
{
    run("s.setIsEventStack(true, s.EventId);");

    RunaEvent stored(RunaEvent::Type::NoteOn, 64, 90, 2);
    stored.setEventId(321);
    stored.setTimeStamp(17);
    // This is the same holder that the script knows as h, so C++ can change its event between
    // script calls. The raw pointer relies on the script not assigning a new object to h.
    auto* h = ScriptingObjects::ScriptingMessageHolder::fromVar(rootValue("h"));
    h->setEvent(stored);
    run("s.insert(h);");

    // Shares nothing with the stored event but the id 321, which is enough for a match by EventId.
    // The stack holds its own copy of the first event, so overwriting the holder does not change
    // it.
    RunaEvent idOnly;
    idOnly.setEventId(321);
    h->setEvent(idOnly);

    EXPECT_EQ(eval("s.removeIfEqual(h) + ':' + s.size()"), "1:0");
    // The match fills the holder with the complete stored event, including note 64, velocity 90
    // and time stamp 17.
    EXPECT_EQ(h->getEvent(), stored);
    EXPECT_EQ(eval("s.removeIfEqual(h)"), "0");
}

TEST_F(UnorderedStackTest, ScriptCompareFunctionRunsForEachStoredEvent)
{
    run("var calls = 0;"
        "s.setIsEventStack(true, function(stored, given) { calls++;"
        "  return stored.getNoteNumber() == given.getNoteNumber(); });"
        "note(60, 1, 1, 1); note(62, 1, 1, 1); note(64, 1, 1, 1);");

    // The search stops at the first match: 60 fails and 62 succeeds, which makes two calls for
    // three stored events.
    EXPECT_EQ(eval("s.contains(note(62, 99, 9, 0)) + ':' + calls"), "1:2");
    // g goes in with velocity 5 and comes back with the stored velocity 1. Two events are left, so
    // the search for 70 below calls the function twice and finds nothing.
    EXPECT_EQ(valueAfter("g = note(64, 5, 5, 0);", "s.removeIfEqual(g) + ':' + g.getVelocity() + ':' + s.size()"),
              "1:1:2");
    EXPECT_EQ(valueAfter("calls = 0;", "s.contains(note(70, 1, 1, 0)) + ':' + calls"), "0:2");

    // a failing function counts as no match
    ASSERT_EQ(run("s.setIsEventStack(true, function(a, b) { return a.noSuchCall(); });"), "");
    // The function was accepted when it was set, because the unknown call inside it fails only
    // once a comparison runs it.
    EXPECT_EQ(eval("s.contains(note(60, 1, 1, 0))"), "0");
}

TEST_F(UnorderedStackTest, ViewsOutliveTheStack)
{
    // Takes both kinds of view, the whole storage with 128 slots and the used part with 2, as each
    // has to be emptied when the stack goes.
    run("s.insert(1); s.insert(2); var all = s.asBuffer(true); var used = s.asBuffer(false);");
    // Overwriting s drops the script's reference to the stack, while all and used keep the buffers
    // themselves alive.
    run("s = 0; t = 0;");

    // the stack is gone: the kept views show nothing instead of freed storage
    EXPECT_EQ(eval("all.length + ':' + used.length"), "0:0");
}

} // namespace
} // namespace runa

/*
 * Drives the MIDI list object of the script API from compiled script code, and once directly from
 * C++. The fixture's constructor compiles two lists, l and other, as script variables; the table
 * tests then run a statement string, evaluate an expression and compare its text with the expected
 * one. The tables pin down how indexes, ranges and numbers are limited, and how the 128 int
 * entries turn into Base64 text and back. The last test builds a list without a script, to follow
 * one of its debugger rows past the list's own lifetime.
 */
#include "scripting/api/MidiList.h"

#include "scripting/interpreter/DebugInformation.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class MidiListTest : public test::ScriptCodeTest
{
protected:
    MidiListTest() { compileOk("var l = Engine.createMidiList(); var other = Engine.createMidiList();"); }
};

TEST_F(MidiListTest, EntriesCountsAndRanges)
{
    // An unset entry holds -1, so a fresh list counts 128 entries of that value, yet asking for
    // the index of -1 still answers -1. Ranges start no lower than 0 and stop before entry 127: a
    // start of 126 with 10 entries sets 126 alone, and 200 entries from 0 set 127 of them. The
    // index 4294967356 is 2^32 + 60, so a cast that wraps would turn it into entry 60.
    const CodeCase cases[] = {
        {"", "l.getValue(60) + ':' + l.isEmpty() + ':' + l.getValueAmount(-1) + ':' + l.getIndex(-1)", "-1:1:128:-1"},
        {"", "l.getValueAmount(5) + ':' + l.getNumSetValues()", "0:0"},
        {"l.setValue(60, 100);", "l.getIndex(100) + ':' + l.getNumSetValues() + ':' + l.getValueAmount(-1)",
         "60:1:127"},
        {"l.setValue(60, 100); l.setValue(60, 101);", "l.getNumSetValues()", "1"},
        {"l.setValue(60, 100); l.setValue(60, -1);", "l.getNumSetValues() + ':' + l.isEmpty()", "0:1"},
        {"l.setValue(128, 5); l.setValue(-1, 5);", "l.getNumSetValues() + ':' + l.getValue(128)", "0:-1"},
        {"l.setValue(10.9, 3.7);", "l.getValue(10)", "3"},
        {"l.setRange(10, 5, 1);", "l.getNumSetValues() + ':' + l.getValue(14) + ':' + l.getValue(15)", "5:1:-1"},
        {"l.setRange(126, 10, 1);", "l.getNumSetValues() + ':' + l.getValue(126) + ':' + l.getValue(127)", "1:1:-1"},
        {"l.setRange(127, 1, 1);", "l.getNumSetValues()", "0"},
        {"l.setRange(-20, 3, 1);", "l.getNumSetValues() + ':' + l.getValue(2)", "3:1"},
        {"l.setRange(0, 200, 2);", "l.getNumSetValues() + ':' + l.getValueAmount(2)", "127:127"},
        {"l.setRange(0, -4, 2);", "l.getNumSetValues()", "0"},
        {"l.setRange(0, 3, 1); l.setRange(0, 2, -1);", "l.getNumSetValues()", "1"},
        {"l.fill(0);", "l.getNumSetValues() + ':' + l.getIndex(0) + ':' + l.getValueAmount(0)", "128:0:128"},
        {"l.fill(0); l.fill(-1);", "l.getNumSetValues()", "0"},
        {"l.fill(3); l.clear();", "l.getValue(0) + ':' + l.isEmpty()", "-1:1"},
        {"l[64] = 1;", "l[64] + ':' + l.getNumSetValues()", "1:1"},
        {"l[200] = 1;", "l[200] + ':' + l.getNumSetValues()", "-1:0"},
        // numbers beyond the int range are the nearest int
        {"l.setValue(4294967356, 5);", "l.getNumSetValues() + ':' + l.getValue(60)", "0:-1"},
        {"l.setValue(60, 1);", "l.getValue(4294967356) + ':' + l.getValue(-1e300)", "-1:-1"},
        {"l.setValue(60, 1e300); l.setValue(61, 4294967301); l.setValue(62, -1e300);",
         "l.getValue(60) + ':' + l.getValue(61) + ':' + l.getValue(62)", "2147483647:2147483647:-2147483648"},
        {"l.setRange(4294967296, 3, 1); l.setRange(0, 4294967298, -1);", "l.getNumSetValues()", "0"},
    };

    runCases([this] { run("l.clear();"); }, cases);
}

TEST_F(MidiListTest, TextFormRoundTripsAndStopsAtTheFirstBadCharacter)
{
    // 128 entries of 4 bytes are 512 bytes of 0xFF: 170 full groups of 3 bytes, then 2 bytes left,
    // which give the padded last group. That makes 171 * 4 = 684 characters.
    const auto fresh = eval("l.getBase64String()");
    EXPECT_EQ(fresh.length(), 684);
    EXPECT_EQ(fresh, juce::String::repeatedString("////", 170) + "//8=");

    // These values stay in l for the table below, which resets the other list alone.
    run("l.setValue(0, 1); l.setValue(5, 70000); l.setValue(127, -2);");
    const auto text = eval("l.getBase64String()");
    // Bytes go low first: 70000 is 0x00011170, so entry 5 is written as 70 11 01 00.
    EXPECT_TRUE(text.startsWith("AQAAAP////////////////////9wEQEA////////")) << text;

    const CodeCase cases[] = {
        {"other.restoreFromBase64String(l.getBase64String());",
         "other.getNumSetValues() + ':' + other.getValue(5) + ':' + other.getValue(127)", "3:70000:-2"},
        // one group: 3 bytes into entry 0, whose top byte stays
        {"other.restoreFromBase64String('AQAA');", "other.getValue(0) + ':' + other.getNumSetValues()", "-16777215:1"},
        // "=" ends its group's output: one byte
        {"other.restoreFromBase64String('Ag==');", "other.getValue(0)", "-254"},
        // the bad character ends decoding: only the first group is used
        {"other.restoreFromBase64String('AAAA!AAA');", "other.getValue(0) + ':' + other.getValue(1)", "-16777216:-1"},
        // an unfinished group writes nothing
        {"other.restoreFromBase64String('AAA');", "other.getNumSetValues()", "0"},
        {"other.restoreFromBase64String('');", "other.getNumSetValues()", "0"},
        {"other.fill(7); other.restoreFromBase64String('AAAAAAAA');",
         "other.getValue(0) + ':' + other.getValue(1) + ':' + other.getValue(2) + ':' + other.getNumSetValues()",
         "0:0:7:128"},
        // more than 512 bytes: the rest is dropped
        {"other.restoreFromBase64String(l.getBase64String() + 'AAAAAAAA');",
         "other.getValue(0) + ':' + other.getNumSetValues()", "1:3"},
    };

    runCases([this] { run("other.clear();"); }, cases);
}

TEST_F(MidiListTest, DebuggerRowsReadTheEntriesWhenShown)
{
    juce::ReferenceCountedObjectPtr<ScriptingObjects::MidiList> list(new ScriptingObjects::MidiList(processor));
    ASSERT_EQ(list->debugChildCount(), 128);

    // The row is taken before the entry changes, so the later text shows that it reads the list
    // afresh and holds no copy.
    const auto row = list->debugChildAt(60);
    EXPECT_EQ(row->nameText(), "%PARENT%[60]");
    EXPECT_EQ(row->valueText(), "-1");

    list->setValue(60, 7);
    EXPECT_EQ(row->valueText(), "7");

    list = nullptr;
    EXPECT_EQ(row->valueText(), "undefined") << "the list is gone";
}

} // namespace
} // namespace runa

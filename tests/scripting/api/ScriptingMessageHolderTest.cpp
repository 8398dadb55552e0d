#include "scripting/api/ScriptingMessageHolder.h"

#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class MessageHolderTest : public test::ScriptCodeTest
{
protected:
    MessageHolderTest() { compileOk("var h = Engine.createMessageHolder();"); }

    RunaEvent held() { return ScriptingObjects::ScriptingMessageHolder::fromVar(rootValue("h"))->getEvent(); }
};

TEST_F(MessageHolderTest, FieldsKeepTheirLowBitsAndTheDumpShowsThem)
{
    const CodeCase cases[] = {
        {"", "h.dump()", "Type: Empty, Channel: 0, Number: 0, Value: 0, EventId: 0, Timestamp: 0, "},
        {"h.setType(1); h.setNoteNumber(64); h.setVelocity(100); h.setChannel(2); h.setTimestamp(33);", "h.dump()",
         "Type: NoteOn, Channel: 2, Number: 64, Value: 100, EventId: 0, Timestamp: 33, "},
        {"h.setType(4); h.setChannel(1); h.setControllerValue(8192); h.setTimestamp(10);", "h.dump()",
         "Type: PitchBend, Channel: 1, Value: 8192, Timestamp: 10, "},
        {"h.setNoteNumber(200);", "h.getNoteNumber()", "127"},
        {"h.setNoteNumber(256);", "h.getNoteNumber()", "0"},
        {"h.setNoteNumber(-1);", "h.getNoteNumber()", "127"},
        {"h.setVelocity(300);", "h.getVelocity()", "44"},
        {"h.setMonophonicAfterTouchPressure(257);", "h.getMonophonicAftertouchPressure()", "1"},
        {"h.setChannel(300);", "h.getChannel()", "44"},
        {"h.setGain(-200);", "h.getGain()", "-100"},
        {"h.setGain(50);", "h.getGain()", "36"},
        {"h.setTransposeAmount(200);", "h.getTransposeAmount()", "-56"},
        {"h.setCoarseDetune(130);", "h.getCoarseDetune()", "-126"},
        {"h.setFineDetune(-50);", "h.getFineDetune()", "-50"},
        {"h.setTimestamp(-5);", "h.getTimestamp()", "0"},
        {"h.setTimestamp(1073741823);", "h.getTimestamp()", "268435455"},
        {"h.setTimestamp(2000000000);", "h.getTimestamp()", "268435455"},
        {"h.setType(3); h.setNoteNumber(5); h.setVelocity(6); h.setControllerNumber(128);",
         "h.isController() + ':' + h.getControllerNumber() + ':' + h.getControllerValue()", "1:128:773"},
        {"h.setType(3); h.setControllerNumber(129);", "h.isMonophonicAfterTouch() + ':' + h.getControllerNumber()",
         "1:129"},
        {"h.setType(3); h.setControllerNumber(300);", "h.getControllerNumber()", "44"},
        {"h.setType(4); h.setControllerValue(8192);", "h.getNoteNumber() + ':' + h.getVelocity()", "0:64"},
        {"h.setType(1); h.setControllerValue(8192);", "h.getVelocity()", "0"},
        {"h.setType(2); h.setType(14); h.setType(-1);", "h.isNoteOff()", "1"},
        {"h.setType(1); h.setPolyAfterTouchNoteNumberAndPressureValue(300, 20);",
         "h.isNoteOn() + ':' + h.getPolyAfterTouchNoteNumber() + ':' + h.getPolyAfterTouchPressureValue()", "1:44:20"},
        {"", "h.Empty + ':' + h.NoteOn + ':' + h.TimerEvent + ':' + h.ProgramChange", "0:1:12:13"},
        {"h.setType(99);", "h.dump().substring(0, 11)", "Type: Empty"},
        {"var c = h.clone(); c.setNoteNumber(1); h.setNoteNumber(2);", "c.getNoteNumber() + ':' + h.getNoteNumber()",
         "1:2"},
        {"var same = true; for (var t = 0; t < 14; t++) { h.setType(t); same = same && h.isMonophonicAfterTouch() "
         "== h.isPolyAftertouch(); }",
         "same", "1"},
    };

    runCases([this] { run("h = Engine.createMessageHolder();"); }, cases);
}

TEST_F(MessageHolderTest, OffsetFlagsAndIdAreStoredAsTheEventKeepsThem)
{
    RunaEvent note(RunaEvent::Type::NoteOn, 60, 90, 1);
    note.setEventId(4711);
    note.setArtificial();
    ScriptingObjects::ScriptingMessageHolder::fromVar(rootValue("h"))->setEvent(note);

    run("h.setStartOffset(70000); h.ignoreEvent(true); h.setTimestamp(12);");

    const auto e = held();
    EXPECT_EQ(e.getStartOffset(), 70000 & 0xFFFF);
    EXPECT_TRUE(e.isIgnored());
    EXPECT_TRUE(e.isArtificial()) << "flags survive the timestamp";
    EXPECT_EQ(e.getTimeStamp(), 12);
    EXPECT_EQ(eval("h.getEventId()"), "4711");

    run("h.ignoreEvent(false); var copy = h.clone();");
    EXPECT_FALSE(held().isIgnored());
    EXPECT_EQ(ScriptingObjects::ScriptingMessageHolder::fromVar(rootValue("copy"))->getEvent(), held());
}

} // namespace
} // namespace runa

/*
 * Checks the script object Message on two levels. The first fixture hands events straight to the
 * C++ object with setMessage(), which takes a writable and a readable event, and covers artificial
 * ids and calls without a writable event. The second compiles scripts whose MIDI callbacks use
 * Message and sends events through the script processor or the master chain's MIDI processors.
 * Results come back through script variables, the changed event or the output buffers. Several
 * tests also count allocations, because these callbacks run on the audio thread and must not
 * allocate there.
 */
#include "scripting/api/Message.h"

#include "frontend/MainController.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "tests/AllocationCounting.h"
#include "tests/scripting/api/ScriptApiFixture.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace runa
{
namespace
{

using test::makeNote;

// Works on the C++ object without compiling a script, so a test decides which event is current and
// whether it may be written.
class MessageApiTest : public test::ScriptApiTest
{
protected:
    MessageApiTest() : message(new ScriptingApi::Message(script)) {}

    /** Makes the event current and writable, as a MIDI callback sees it. */
    RunaEvent& handle(RunaEvent e)
    {
        // The event is copied into the member because setMessage() gets its address, which has to
        // stay valid after this call. Every returned reference is to this one member, so the next
        // handle() overwrites what an earlier reference shows.
        current = e;
        message->setMessage(&current, &current);
        return current;
    }

    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> message;
    RunaEvent current;
};

// Follows one note through its ids: the note-on gets one, a second call gives a newer one, and the
// note-off must come back with the newer.
TEST_F(MessageApiTest, MakeArtificialPairsNoteOnAndNoteOffByNoteNumber)
{
    // nothing to change without a writable event
    EXPECT_EQ(message->makeArtificial(), 0);
    EXPECT_EQ(message->makeArtificialOrLocal(), 0);

    auto& on = handle(makeNote(true, 60, 1, 100));
    const int first = message->makeArtificial();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(on.isArtificial());
    EXPECT_EQ(on.getEventId(), first);
    // An event that is already artificial keeps its id, so calling twice doesn't use up a second
    // one.
    EXPECT_EQ(message->makeArtificial(), first);

    // Unlike makeArtificial(), this gives a new id even to an artificial event. The note-offs
    // below have to pair with this latest id and not with the first.
    const int local = message->makeArtificialOrLocal();
    EXPECT_NE(local, first);
    EXPECT_EQ(on.getEventId(), local);

    // a note-off made artificial, then dropped, leaves its note-on for the
    // next note-off of that note number
    for (bool drop : {true, false})
    {
        // The first pass drops its note-off, so the second must still find the same note-on. The
        // second keeps its note-off, and that ends the note.
        SCOPED_TRACE(drop);
        auto& off = handle(makeNote(false, 60, 1, 200));
        EXPECT_EQ(message->makeArtificial(), local);
        EXPECT_TRUE(off.isArtificial());
        EXPECT_FALSE(off.isIgnored());

        if (drop)
            message->ignoreEvent(true);
    }

    // the note is ended: another note-off finds nothing and is ignored
    auto& stray = handle(makeNote(false, 60, 1, 300));
    // An unmatched note-off can't be given an id. It returns 0, keeps id 0 and is ignored, so it
    // can't end some other note.
    EXPECT_EQ(message->makeArtificial(), 0);
    EXPECT_TRUE(stray.isIgnored());
    EXPECT_EQ(stray.getEventId(), 0);

    // other types only get the flag
    auto& cc = handle(RunaEvent(RunaEvent::Type::Controller, 1, 64, 1));
    // A controller has no partner to look up, so its own id 7 stays and is returned.
    cc.setEventId(7);
    EXPECT_EQ(message->makeArtificial(), 7);
    EXPECT_TRUE(cc.isArtificial());
}

// 32768 is the first id that doesn't fit a signed 16-bit number, where it would read as -32768.
// The pairing has to treat ids as unsigned.
TEST_F(MessageApiTest, ArtificialIdsFrom32768StillFindTheirNoteOff)
{
    auto& on = handle(makeNote(true, 61, 1, 100));
    int id = 0;

    // Each call gives the same note-on the next id, which is a quick way to get past 32767 without
    // playing that many notes.
    while (id < 32768)
        id = message->makeArtificialOrLocal();

    EXPECT_EQ(on.getEventId(), id);

    auto& off = handle(makeNote(false, 61, 1, 0));
    EXPECT_EQ(message->makeArtificial(), id);
    EXPECT_FALSE(off.isIgnored());
}

TEST_F(MessageApiTest, WithoutAWritableEventNothingChanges)
{
    // no current event: reads are 0 or undefined
    message->setMessage(nullptr, nullptr);
    EXPECT_EQ(message->getNoteNumber(), 0);
    EXPECT_EQ(message->getEventId(), 0);
    // Here -1 means that there is no program change, since 0 is a valid program number.
    EXPECT_EQ(message->getProgramChangeNumber(), -1);
    EXPECT_FALSE(message->isArtificial());
    EXPECT_TRUE(message->getControllerValueVar().isUndefined());

    // The calls are collected once and run in three states: no event, a read-only event and a
    // writable one. The list is built before the allocation counter starts, so its own memory
    // isn't counted.
    const std::function<void()> setters[] = {
        [&] { message->setNoteNumber(10); },
        [&] { message->setVelocity(10); },
        [&] { message->setControllerNumber(10); },
        [&] { message->setControllerValue(10); },
        [&] { message->setChannel(10); },
        [&] { message->setGain(-10); },
        [&] { message->setTransposeAmount(10); },
        [&] { message->setCoarseDetune(10); },
        [&] { message->setFineDetune(10); },
        [&] { message->setStartOffset(10); },
        [&] { message->delayEvent(10); },
        [&] { message->setPolyAfterTouchNoteNumberAndPressureValue(10, 10); },
        [&] { message->ignoreEvent(true); },
    };

    for (const auto& set : setters)
        set();

    // a read-only event, as deferred callbacks see it
    const RunaEvent touch(RunaEvent::Type::Aftertouch, 60, 50, 1);
    RunaEvent readOnly = touch;
    // A null writable event together with a readable one lets getters work while setters are
    // refused.
    message->setMessage(nullptr, &readOnly);

    for (const auto& set : setters)
        set();

    // Comparing all bytes also catches a change in a field that no getter here reads.
    EXPECT_EQ(std::memcmp(&readOnly, &touch, sizeof(RunaEvent)), 0);
    EXPECT_EQ(message->getNoteNumber(), 60);

    // no mode allocates, the refused calls included
    RunaEvent writable = touch;
    // Starts at -1, so a count that was never taken can't pass for the expected 0.
    long allocations = -1;
    {
        // The counter has its own scope, which keeps the test macros, which may allocate
        // themselves, outside the count.
        test::ScopedAllocationCounter counter;

        // The null pass comes first and reads from readOnly; the second pass uses the writable
        // event for both roles. The cast gives both list elements the same type.
        for (auto* w : {static_cast<RunaEvent*>(nullptr), &writable})
        {
            message->setMessage(w, w != nullptr ? w : &readOnly);

            for (const auto& set : setters)
                set();

            message->getControllerValue();
            message->isArtificial();
        }

        allocations = counter.getNumAllocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(writable.getNoteNumber(), 10) << "a writable event takes the changes";
}

using Type = RunaEvent::Type;

// Runs real callbacks in a compiled script. Single events go through run(), while the allocation
// tests send whole blocks through the chain.
class MessageScriptTest : public test::ScriptModuleTest
{
protected:
    /** Allocations of eight note-on and note-off rounds on a new thread,
        after a first round there that may still make what it needs. */
    static long allocationsOfRounds(const std::function<void(bool)>& block)
    {
        long allocations = -1;
        std::thread audio(
            [&]
            {
                // This round isn't counted: it lets the thread set up whatever is made on first
                // use, so that the count covers the steady state.
                block(true);
                block(false);

                test::ScopedAllocationCounter counter;

                for (int i = 0; i < 8; ++i)
                {
                    block(true);
                    block(false);
                }

                allocations = counter.getNumAllocations();
            });
        // The join makes the count written by the other thread safe to read without an atomic.
        audio.join();
        return allocations;
    }

    /** Runs the body as the event's callback; returns the script's `out`. */
    juce::String run(const juce::String& body, RunaEvent& e)
    {
        const auto f = "{ " + body + " }";
        // The same body goes into all three callbacks, so the type of the event decides which one
        // runs. Pitch bend, aftertouch and program change arrive in onController. Compiling for
        // each call also gives a fresh, undefined out.
        const auto r = compile(
            "var out;",
            {{1, "function onNoteOn() " + f}, {2, "function onNoteOff() " + f}, {3, "function onController() " + f}});
        EXPECT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
        // The event is changed in place, so the caller can check e itself after the call as well
        // as the returned text.
        processor->processEvent(e);
        return eval("out");
    }
};

TEST_F(MessageScriptTest, SettersAndGettersOfTheCurrentEvent)
{
    const RunaEvent note(Type::NoteOn, 60, 100, 1);

    struct Case
    {
        RunaEvent event;
        // Gets its event in whichever callback fits the type, and has to leave its result in out.
        const char* body;
        const char* expected;
    };

    // Note numbers are cut to eight bits and then capped at 127: -1 becomes 255 and so 127, while
    // 256 becomes 0. Velocity 300 wraps to 300 - 256 = 44 and transpose 200 to 200 - 256 = -56.
    // Gain is instead held within -100..36 and the start offset within 0..65535. The pitch bend's
    // 64 is the upper seven bits, 64 * 128 = 8192.
    const Case cases[] = {
        {note, "Message.setNoteNumber(200); out = Message.getNoteNumber();", "127"},
        {note, "Message.setNoteNumber(-1); out = Message.getNoteNumber();", "127"},
        {note, "Message.setNoteNumber(256); out = Message.getNoteNumber();", "0"},
        {note, "Message.setGain(-200); out = Message.getGain();", "-100"},
        {note, "Message.setGain(50); out = Message.getGain();", "36"},
        {note, "Message.setVelocity(300); out = Message.getVelocity();", "44"},
        {note, "Message.setTransposeAmount(200); out = Message.getTransposeAmount();", "-56"},
        {note, "Message.setCoarseDetune(-12); out = Message.getCoarseDetune();", "-12"},
        {note, "Message.setFineDetune(-50); out = Message.getFineDetune();", "-50"},
        {note, "Message.setChannel(16); out = Message.getChannel();", "16"},
        {note, "Message.setStartOffset(70000); out = Message.getStartOffset();", "65535"},
        {note, "Message.setStartOffset(-5); out = Message.getStartOffset();", "0"},
        {note, "Message.delayEvent(-100000); out = Message.getTimestamp();", "0"},
        {note, "out = typeof Message.getControllerValue();", "undefined"},
        {note, "out = Message.getProgramChangeNumber();", "-1"},
        {note, "out = Message.isArtificial();", "0"},
        {RunaEvent(Type::PitchBend, 0, 64, 1),
         "out = Message.getControllerNumber() + ':' + Message.getControllerValue();", "128:8192"},
        {RunaEvent(Type::Aftertouch, 0, 30, 1), "out = Message.isPolyAftertouch() && Message.isMonophonicAfterTouch();",
         "1"},
        {RunaEvent(Type::Aftertouch, 0, 30, 1),
         "Message.setPolyAfterTouchNoteNumberAndPressureValue(60, 100);"
         "out = Message.getPolyAfterTouchNoteNumber() + ':' + Message.getPolyAfterTouchPressureValue();",
         "60:100"},
        {RunaEvent(Type::Controller, 7, 30, 1), "Message.setControllerValue(129); out = Message.getControllerValue();",
         "129"},
        {RunaEvent(Type::ProgramChange, 3, 0, 1),
         "out = Message.isProgramChange() + ':' + Message.getProgramChangeNumber();", "1:3"},
        {note, "out = Message.PITCH_BEND_CC + ':' + Message.AFTERTOUC_CC + ':' + Message.PitchFade;", "128:129:11"},
    };

    for (const auto& c : cases)
    {
        // A copy, because the callback changes the event. The time of 10 gives the row with the
        // delay of -100000 something to reduce: the result stops at 0 and doesn't go negative.
        auto e = c.event;
        e.setTimeStamp(10);
        EXPECT_EQ(run(c.body, e), c.expected) << c.body;
    }

    // the delay keeps the flags
    auto e = note;
    // This event is kept out of the table because its flags are checked on the event itself, not
    // through a script value.
    e.setTimeStamp(10);
    run("Message.ignoreEvent(true); Message.delayEvent(-100000);", e);
    EXPECT_TRUE(e.isIgnored());
    EXPECT_EQ(e.getTimeStamp(), 0);
}

TEST_F(MessageScriptTest, MethodsThatChangeTheEventReturnUndefined)
{
    // store(0) and setAllNotesOffCallback(0) pass something unusable on purpose: they have to give
    // undefined like the calls that succeed.
    const char* const calls[] = {"setNoteNumber(61)",
                                 "setVelocity(90)",
                                 "setControllerNumber(3)",
                                 "setControllerValue(4)",
                                 "setMonophonicAfterTouchPressure(5)",
                                 "setChannel(2)",
                                 "setGain(-6)",
                                 "setTransposeAmount(1)",
                                 "setCoarseDetune(1)",
                                 "setFineDetune(1)",
                                 "setStartOffset(1)",
                                 "delayEvent(1)",
                                 "setPolyAfterTouchNoteNumberAndPressureValue(1, 2)",
                                 "ignoreEvent(false)",
                                 "store(0)",
                                 "sendToMidiOut()",
                                 "setAllNotesOffCallback(0)"};

    for (const auto* call : calls)
    {
        RunaEvent e(Type::NoteOn, 60, 100, 1);
        // typeof turns a missing return value into text; a method that returned a number or a bool
        // would show up here.
        EXPECT_EQ(run(juce::String("out = typeof Message.") + call + ";", e), "undefined") << call;
    }
}

TEST_F(MessageScriptTest, StoreCopiesTheEventAndSendToMidiOutQueuesIt)
{
    // store(5) gets no holder and must be harmless. The copy into h is taken before
    // sendToMidiOut(), which makes the current event artificial.
    const auto r = compile("var h = Engine.createMessageHolder(); var out;",
                           {{1, "function onNoteOn() { Message.store(5); Message.store(h); Message.sendToMidiOut();"
                                "  out = h.dump() + Message.isArtificial(); }"},
                            {3, "function onController() { Message.sendToMidiOut(); }"}});
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    RunaEvent on(Type::NoteOn, 60, 100, 2);
    on.setTimeStamp(7);
    processor->processEvent(on);

    // The copy in h still has event id 0, while the last 1 is Message.isArtificial() read after
    // sending.
    EXPECT_EQ(eval("out"), "Type: NoteOn, Channel: 2, Number: 60, Value: 100, EventId: 0, Timestamp: 7, 1")
        << "stored before it was made artificial";
    EXPECT_TRUE(on.isArtificial());
    EXPECT_GT(on.getEventId(), 0);

    RunaEvent cc(Type::Controller, 7, 30, 1);
    processor->processEvent(cc);

    auto& out = mc.getOutputEventBuffer();
    // in timestamp order
    ASSERT_EQ(out.getNumUsed(), 2);
    // The note was sent first but has time 7, so the controller with time 0 comes before it in the
    // buffer.
    EXPECT_EQ(out.getEvent(1), on);
    EXPECT_TRUE(out.getEvent(0).isArtificial());
    EXPECT_EQ(out.getEvent(0).getNumber(), 7);

    // no current event: nothing is stored and nothing sent
    eval("h.setNoteNumber(1)");
    // These calls run outside a callback. Had the store copied anything, the holder's note number
    // would no longer be the 1 set just before.
    eval("Message.store(h)");
    eval("Message.sendToMidiOut()");
    EXPECT_EQ(eval("h.getNoteNumber()"), "1");
    EXPECT_EQ(out.getNumUsed(), 2);
}

TEST_F(MessageScriptTest, MidiCallbacksWithHoldersStacksAndListsAllocateNothing)
{
    // held notes in a stack of events and a list of velocities; every note
    // is made artificial and transposed
    const auto r = compile(
        "const var held = Engine.createUnorderedStack(); held.setIsEventStack(true, held.EventId);"
        "const var values = Engine.createUnorderedStack();"
        "const var h = Engine.createMessageHolder(); const var velocities = Engine.createMidiList();"
        "reg count = 0;",
        {{1, "function onNoteOn() { Message.makeArtificial(); Message.store(h); held.insert(h);"
             "  velocities.setValue(Message.getNoteNumber(), Message.getVelocity());"
             "  velocities[Message.getNoteNumber() + 1] = h.getVelocity(); values.insert(Message.getNoteNumber());"
             "  h.setTransposeAmount(2); Message.setTransposeAmount(h.getTransposeAmount());"
             "  count = velocities.getNumSetValues() + held.size() + values.size(); }"},
         {2, "function onNoteOff() { Message.makeArtificial(); Message.store(h);"
             "  if (held.removeIfEqual(h)) { velocities.setValue(h.getNoteNumber(), -1); }"
             "  values.remove(Message.getNoteNumber()); held.contains(h); values.contains(1);"
             "  velocities.getIndex(100); velocities[h.getNoteNumber() + 1] = -1; }"}});
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    auto* chain = mc.getChain().getMidiProcessorChain();

    // One block holds the notes 60 to 63 at 0, 10, 20 and 30 samples. A note-off block with the
    // same numbers ends them, so a pair of blocks leaves the script as it was.
    auto block = [&](bool on)
    {
        RunaEventBuffer b;

        for (int n = 0; n < 4; ++n)
            b.addEvent(test::makeNote(on, 60 + n, 1, 10 * n));

        chain->processBlockEvents(b, 512);
    };

    EXPECT_EQ(allocationsOfRounds(block), 0);
    // All rounds ended with note-offs. Each of them clears the velocity at its number and at the
    // one above, which covers 60 to 64.
    EXPECT_EQ(eval("held.size() + ':' + values.size() + ':' + velocities.getNumSetValues()"), "0:0:0");

    block(true);
    // Each note-on writes its number and the next one, so four notes set the five entries 60 to
    // 64, while both stacks hold one item per note.
    EXPECT_EQ(eval("held.size() + ':' + values.size() + ':' + velocities.getNumSetValues()"), "4:4:5");
}

TEST_F(MessageScriptTest, NoteCallbacksAt44100AllocateNothing)
{
    // every host note becomes artificial and plays an octave up with a fade
    // to silence; the refused calls run each time as well
    const auto r =
        compile("reg id = 0; reg made = 0; reg samples = 0;",
                {{1, "function onNoteOn() { made = Message.makeArtificial(); Message.ignoreEvent(true);"
                     "  id = Synth.playNote(Message.getNoteNumber() + 12, Message.getVelocity());"
                     "  Synth.addVolumeFade(id, 100, -100); Synth.sendController(128, 8192);"
                     "  samples = Engine.getSamplesForMilliSeconds(100) + Engine.getQuarterBeatsForSamples(22050);"
                     "  Synth.sendController(128, 16384); Synth.sendController(7, 128); Synth.playNote(200, 100);"
                     "  Synth.addVolumeFade(0, 100, -100); Message.setNoteNumber(Message.getNoteNumber()); }"},
                 {2, "function onNoteOff() { Message.makeArtificial(); Message.ignoreEvent(false);"
                     "  Synth.noteOffByEventId(id); Synth.noteOffByEventId(-1); Synth.sendController(128, 8192);"
                     "  Message.getEventId(); Message.getTimestamp(); }"}});
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    // Sets the rate that the sample counts below depend on: 100 ms at 44100 are 4410 samples.
    mc.getChain().prepareToPlay(44100.0, 512);
    // the events go to the chain of the synth that owns the processor
    processor->setOwnerSynth(&mc.getChain());
    auto* chain = mc.getChain().getMidiProcessorChain();

    // Returns the buffer as the chain left it, so the first block can be searched for what the
    // script added or held back.
    auto block = [&](bool on)
    {
        RunaEventBuffer b;
        b.addEvent(test::makeNote(on, 60, 1, 0));
        chain->processBlockEvents(b, 512);
        return b;
    };

    // the fade to -100 dB ends its note 100 ms after the fade, at +4411: the
    // chain keeps it for later blocks, counted from the next block
    const auto first = block(true);
    // Flags collected over the whole block, because the checks don't depend on where in the block
    // the events stand.
    bool faded = false, bent = false, hostNotePassed = false;

    for (const auto& e : first)
    {
        faded |= e.isVolumeFade() && e.getGain() == -100;
        bent |= e.isPitchWheel() && e.getPitchWheelValue() == 8192;
        hostNotePassed |= e.isNoteOn() && e.getNoteNumber() == 60 && !e.isIgnored();
    }

    EXPECT_TRUE(faded);
    EXPECT_TRUE(bent);
    EXPECT_FALSE(hostNotePassed) << "the ignored host note stays out of the block";

    bool endsAt4411 = false;

    // 72 is the host note 60 plus the octave of 12. Its end at 4411 lies beyond this block of 512
    // samples, so the chain holds it at 4411 - 512 = 3899.
    for (const auto& e : chain->getFutureBuffer())
        endsAt4411 |= e.isNoteOff() && e.getNoteNumber() == 72 && e.getTimeStamp() == 4411 - 512;

    EXPECT_TRUE(endsAt4411);
    // 4410 samples for 100 ms plus 1 quarter: 22050 samples are half a second, which is one beat
    // at 120 BPM. That this equals the note's end time above is a coincidence.
    EXPECT_EQ(eval("samples"), "4411.0");
    EXPECT_NE(eval("made"), "0");
    // Ends the note of the first block, so the counted rounds start without a held one.
    block(false);

    EXPECT_EQ(allocationsOfRounds(block), 0);
}

} // namespace
} // namespace runa

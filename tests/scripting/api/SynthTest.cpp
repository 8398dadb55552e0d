/*
 * Exercises the synth object that scripts use to schedule events and to reach modulators, macros,
 * timers and MIDI players. In the event tests a callback is put on the script processor,
 * processBlock hands it incoming events, and the artificial events it makes come back in the
 * returned block or wait in the future buffer. Calls made outside a callback have no handled event
 * to be timed from, so their results are read from the future buffer directly. The remaining tests
 * look at the state of the owner synth or the root chain, at the last object error, or at values
 * returned through the script engine.
 */
#include "scripting/api/Synth.h"

#include "modules/midi/MidiPlayer.h"
#include "modules/modulators/Modulation.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptedMidiPlayer.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/ScriptingObject.h"
#include "tests/AllocationCounting.h"
#include "tests/scripting/api/ScriptApiFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

using test::makeNote;

/** A module with a script side that is no MIDI processor. */
class TestScriptEffect : public test::TestProcessor, public ProcessorWithScriptingContent
{
public:
    TestScriptEffect(MainController* mc, const juce::String& id)
        : TestProcessor(mc, id, 1), ProcessorWithScriptingContent(mc)
    {
    }
};

class SynthApiTest : public test::ScriptApiTest
{
protected:
    SynthApiTest() : synthApi(new ScriptingApi::Synth(script, synth)) {}

    /** The artificial events that reached the block and the future buffer,
        in order. */
    juce::Array<RunaEvent> scheduled(const RunaEventBuffer& block)
    {
        // The block's events come first, then the future ones, whose timestamps count from the
        // start of the next block. Timestamps from the two halves can therefore not be compared
        // with each other. Neither buffer is emptied here, so a test that processes several blocks
        // may have to clear the future buffer itself.
        juce::Array<RunaEvent> events;

        for (const auto& e : block)
            if (e.isArtificial())
                events.add(e);

        for (const auto& e : futureEvents())
            if (e.isArtificial())
                events.add(e);

        return events;
    }

    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthApi;
};

//==============================================================================
TEST_F(SynthApiTest, ControllerIsTimedRelativeToTheHandledEvent)
{
    script->callback = [this](RunaEvent& e)
    {
        if (e.isNoteOn())
            synthApi->addController(1, 64, 127, 0);
    };

    // The third argument of makeNote is the event id and the fourth the timestamp, so the callback
    // runs for a note at 100 and a delay of 0 leaves the controller there.
    const auto block = processBlock({makeNote(true, 60, 1, 100)});
    const auto events = scheduled(block);

    ASSERT_EQ(events.size(), 1);
    const auto& cc = events.getReference(0);
    EXPECT_TRUE(cc.isController());
    EXPECT_EQ(cc.getControllerNumber(), 64);
    EXPECT_EQ(cc.getValue(), 127);
    EXPECT_EQ(cc.getChannel(), 1);
    EXPECT_EQ(cc.getTimeStamp(), 100);

    // a timestamp beyond the block lands in the future buffer, relative to
    // the start of the next block
    script->callback = [this](RunaEvent&) { synthApi->addController(3, 1, 2, 600); };
    processBlock({makeNote(true, 61, 2, 10)});
    // The note is at 10 and the delay is 600, which gives 610. The block is 512 samples long, so
    // 610 - 512 = 98 remains for the next one.
    ASSERT_EQ(futureEvents().getNumUsed(), 1);
    EXPECT_EQ(futureEvents().getEvent(0).getTimeStamp(), 98);
    EXPECT_EQ(futureEvents().getEvent(0).getChannel(), 3);
}

TEST_F(SynthApiTest, ControllerArgumentsOutOfRangeScheduleNothing)
{
    struct Case
    {
        int channel, number, value, timeStamp;
    };

    // Each row breaks one argument and keeps the other three valid, so a row that schedules
    // something points to the check that failed. Channels run from 1 to 16, numbers and values
    // from 0 to 127, and the delay may not be negative.
    const Case cases[] = {{0, 64, 127, 0}, {17, 64, 127, 0}, {1, 128, 127, 0}, {1, -1, 127, 0},
                          {1, 64, -1, 0},  {1, 64, 128, 0},  {1, 64, 127, -1}};

    for (const auto& c : cases)
        synthApi->addController(c.channel, c.number, c.value, c.timeStamp);

    EXPECT_EQ(futureEvents().getNumUsed(), 0);

    // the edges are accepted; outside a callback the timestamp is taken as it is
    synthApi->addController(16, 127, 0, 7);
    // Exactly one event also shows that the refused calls above left nothing behind, as the buffer
    // is not cleared in between.
    ASSERT_EQ(futureEvents().getNumUsed(), 1);
    EXPECT_EQ(futureEvents().getEvent(0).getTimeStamp(), 7);
    EXPECT_TRUE(futureEvents().getEvent(0).isArtificial());
}

TEST_F(SynthApiTest, PitchFadeCutsItsFieldsToTheEventsWidths)
{
    script->callback = [this](RunaEvent& e)
    {
        if (e.isNoteOn())
            synthApi->addPitchFade(e.getEventId(), 20000, 12, 0);
    };

    const auto block = processBlock({makeNote(true, 60, 9, 30)});
    const auto events = scheduled(block);

    ASSERT_EQ(events.size(), 1);
    const auto& fade = events.getReference(0);
    EXPECT_EQ(fade.getType(), RunaEvent::Type::PitchFade);
    EXPECT_EQ(fade.getEventId(), 9);
    // The fade time is kept in 14 bits: 20000 - 16384 = 3616.
    EXPECT_EQ(fade.getPitchWheelValue(), 3616);
    EXPECT_EQ(fade.getCoarseDetune(), 12);
    EXPECT_EQ(fade.getFineDetune(), 0);
    EXPECT_EQ(fade.getTimeStamp(), 30);

    // no range test on the targets and the id: they are cut
    futureEvents().clear();
    synthApi->addPitchFade(0x10005, 5, 200, -130);
    ASSERT_EQ(futureEvents().getNumUsed(), 1);
    const auto cut = futureEvents().getEvent(0);
    // 0x10005 keeps its low 16 bits, which is 5. The detunes are kept as signed 8-bit numbers: 200
    // - 256 = -56 and -130 + 256 = 126. A caller therefore gets a wrapped value, not a clamped
    // one, for a detune outside -128 .. 127.
    EXPECT_EQ(cut.getEventId(), 5);
    EXPECT_EQ(cut.getCoarseDetune(), -56);
    EXPECT_EQ(cut.getFineDetune(), 126);
    EXPECT_EQ(cut.getTimeStamp(), 0);
}

TEST_F(SynthApiTest, PitchFadeRefusals)
{
    // Id 0, a negative id and a negative fade time are each refused. The id is tested before it is
    // cut to 16 bits; otherwise -3 would pass as 65533.
    synthApi->addPitchFade(0, 10, 1, 0);
    synthApi->addPitchFade(-3, 10, 1, 0);
    synthApi->addPitchFade(4, -1, 1, 0);
    EXPECT_EQ(futureEvents().getNumUsed(), 0);

    // a script that does not run in a MIDI processor reaches no events
    auto* effect = make<TestScriptEffect>("Script FX");
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> elsewhere(new ScriptingApi::Synth(effect, synth));
    // The owner synth is valid here, so the three calls below are refused because of the script's
    // processor alone.
    EXPECT_EQ(elsewhere->getMidiProcessor(), nullptr);

    elsewhere->addPitchFade(4, 10, 1, 0);
    elsewhere->addController(1, 1, 1, 0);
    elsewhere->noteOff(60);
    EXPECT_EQ(futureEvents().getNumUsed(), 0);
}

TEST_F(SynthApiTest, NoteOffEndsTheLastArtificialNoteOfItsNumber)
{
    // a note the script started earlier
    RunaEvent started(RunaEvent::Type::NoteOn, 60, 100, 1);
    started.setArtificial();
    // Storing the note gives it its id, written back into the event, which is why the id can be
    // checked next and compared with the note-off's at the end. The event has to be marked
    // artificial before it is stored.
    mc->getEventHandler().storeArtificialNoteOn(started);
    ASSERT_NE(started.getEventId(), 0);

    script->callback = [this](RunaEvent& e)
    {
        // Only the controller triggers the call, so the one artificial event expected below can
        // come from nothing else.
        if (e.isController())
            synthApi->noteOff(60);
    };

    RunaEvent cc(RunaEvent::Type::Controller, 1, 1, 1);
    cc.setTimeStamp(40);
    const auto events = scheduled(processBlock({cc}));

    ASSERT_EQ(events.size(), 1);
    const auto& off = events.getReference(0);
    EXPECT_TRUE(off.isNoteOff());
    EXPECT_EQ(off.getNoteNumber(), 60);
    EXPECT_EQ(off.getVelocity(), 127);
    EXPECT_EQ(off.getChannel(), 1);
    EXPECT_EQ(off.getEventId(), started.getEventId());
    // noteOff places its event one sample after the handled one: 40 + 1 = 41.
    EXPECT_EQ(off.getTimeStamp(), 41);
}

TEST_F(SynthApiTest, NoteOffRangeAndTimingOutsideACallback)
{
    synthApi->noteOff(128);
    synthApi->noteOff(-1);
    EXPECT_EQ(futureEvents().getNumUsed(), 0);

    // The highest note number is accepted, and a note-off is scheduled although this test has
    // started no such note. With no handled event the extra sample counts from 0, which gives
    // timestamp 1.
    synthApi->noteOff(127);
    ASSERT_EQ(futureEvents().getNumUsed(), 1);
    EXPECT_EQ(futureEvents().getEvent(0).getNoteNumber(), 127);
    EXPECT_EQ(futureEvents().getEvent(0).getTimeStamp(), 1);
}

//==============================================================================
TEST_F(SynthApiTest, SetAttributeReachesTheOwnerSynth)
{
    synthApi->setAttribute(ModulatorSynth::Gain, 0.5f);
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Gain), 0.5f);

    // Without an owner synth the call does nothing. The gain keeps the 0.5 set above, so 0.1 has
    // not reached the synth by way of the script's processor either.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> noOwner(new ScriptingApi::Synth(script, nullptr));
    noOwner->setAttribute(ModulatorSynth::Gain, 0.1f);
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Gain), 0.5f);
}

TEST_F(SynthApiTest, ModulatorIndexInTheGainAndPitchChains)
{
    add(synth, "Velocity", ModulatorSynth::GainChain, "Vel");
    add(synth, "Constant", ModulatorSynth::PitchChain, "Pitch Const");

    struct Case
    {
        int chainType;
        const char* id;
        int index;
    };

    // Chain type 1 is the gain chain and 2 the pitch chain. Env is in the gain chain from the
    // set-up, so Vel, added after it, gets index 1. A modulator is not found through the other
    // chain's type, and types 0 and 3 give -1 as well.
    for (const auto& c : {Case{1, "Env", 0}, Case{1, "Vel", 1}, Case{2, "Pitch Const", 0}, Case{1, "Pitch Const", -1},
                          Case{2, "Vel", -1}, Case{3, "Vel", -1}, Case{0, "Env", -1}})
        EXPECT_EQ(synthApi->getModulatorIndex(c.chainType, c.id), c.index) << c.chainType << " " << c.id;

    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> noOwner(new ScriptingApi::Synth(script, nullptr));
    EXPECT_EQ(noOwner->getModulatorIndex(1, "Env"), -1);
}

TEST_F(SynthApiTest, ModulatorAttributesByChainAndPosition)
{
    auto* vel = dynamic_cast<Modulator*>(add(synth, "Velocity", ModulatorSynth::GainChain, "Vel"));
    auto* pitch = dynamic_cast<Modulator*>(add(synth, "Constant", ModulatorSynth::PitchChain, "Pitch Const"));
    ASSERT_NE(vel, nullptr);
    ASSERT_NE(pitch, nullptr);

    // A Modulator is not used as a Modulation directly, so the intensity is reached by a cast
    // across the object's bases. The result is not tested for null, so pass only modulators that
    // are Modulations too.
    const auto intensity = [](Modulator* m) { return dynamic_cast<Modulation*>(m)->getIntensity(); };

    struct Case
    {
        // Attribute -12 is the intensity and -13 the bypass switch. The last two fields are the
        // state expected after the call, including the part the call should leave alone.
        int chain, index, attribute;
        float value;
        Modulator* target;
        float intensity;
        bool bypassed;
    };

    // pitch intensities are semitones turned into a ratio within 0.5 .. 2
    for (const auto& c : {Case{2, 0, -12, 24.0f, pitch, 2.0f, false}, Case{2, 0, -12, -24.0f, pitch, 0.5f, false},
                          Case{2, 0, -12, 12.0f, pitch, 2.0f, false}, Case{2, 0, -12, -6.0f, pitch, 0.70710677f, false},
                          Case{1, 1, -12, 0.25f, vel, 0.25f, false}, Case{1, 1, -13, 1.0f, vel, 0.25f, true},
                          Case{1, 1, -13, 0.5f, vel, 0.25f, false}})
    {
        // The rows build on each other: the bypass rows expect the intensity of 0.25 that the row
        // before them set. For the pitch chain, 24 semitones would be a ratio of 4 and are held at
        // 2, -24 would be 0.25 and are held at 0.5, and -6 gives 2^(-6/12) = 0.7071. Bypass is on
        // at 1.0 but off at 0.5.
        clearLastObjectError();
        synthApi->setModulatorAttribute(c.chain, c.index, c.attribute, c.value);
        EXPECT_FLOAT_EQ(intensity(c.target), c.intensity) << c.chain << " " << c.attribute << " " << c.value;
        EXPECT_EQ(c.target->isBypassed(), c.bypassed) << c.chain << " " << c.attribute << " " << c.value;
        EXPECT_EQ(getLastObjectError(), "");
    }

    struct Refusal
    {
        int chain, index;
        const char* error;
    };

    for (const auto& r : {Refusal{3, 0, "No valid chainType - 1= GainModulation, 2=PitchModulation"},
                          Refusal{1, 5, "No Modulator found in GainModulation at index 5"},
                          Refusal{2, -1, "No Modulator found in PitchModulation at index -1"}})
    {
        // The error is cleared before each call, so a text left by the previous row cannot satisfy
        // this one.
        clearLastObjectError();
        synthApi->setModulatorAttribute(r.chain, r.index, -12, 0.1f);
        EXPECT_EQ(getLastObjectError(), r.error);
    }

    // The refusals above all tried to write 0.1; Vel still has the value from the first table.
    EXPECT_FLOAT_EQ(intensity(vel), 0.25f);
}

TEST_F(SynthApiTest, UniformVoiceHandlerOfAContainerInTheTree)
{
    // The flag has to start off, or the first call below would prove nothing.
    ASSERT_FALSE(root().hasUniformVoiceHandler());
    clearLastObjectError();

    synthApi->setUseUniformVoiceHandler(root().getId(), true);
    EXPECT_TRUE(root().hasUniformVoiceHandler());
    synthApi->setUseUniformVoiceHandler(root().getId(), false);
    EXPECT_FALSE(root().hasUniformVoiceHandler());
    EXPECT_EQ(getLastObjectError(), "");

    // a synth that is no container does not count
    synthApi->setUseUniformVoiceHandler(synth->getId(), true);
    EXPECT_EQ(getLastObjectError(), "Can't find Container with ID " + synth->getId());
}

TEST_F(SynthApiTest, NotesFromTheInterfaceGoThroughTheKeyboardQueue)
{
    // These calls run outside any callback and no block is processed: the messages are read while
    // they are still pending in the keyboard state, in the order of the calls.
    synthApi->playNoteFromUI(2, 64, 100);
    synthApi->noteOffFromUI(2, 64);

    juce::StringArray messages;

    for (const auto m : mc->getKeyboardState().getPendingMessages())
        messages.add(m.getMessage().getDescription());

    EXPECT_EQ(messages.joinIntoString(" / "), "Note on E3 Velocity 100 Channel 2 / Note off E3 Velocity 0 Channel 2");
}

TEST_F(SynthApiTest, MidiPlayersAreLookedUpInTheWholeTree)
{
    clearLastObjectError();
    // A failed lookup gives undefined and sets an object error. An unknown id and an id that
    // belongs to another kind of processor are told apart only by the error text.
    EXPECT_TRUE(synthApi->getMidiPlayer("Nothing").isUndefined());
    EXPECT_EQ(getLastObjectError(), "Nothing was not found");
    EXPECT_TRUE(synthApi->getMidiPlayer(synth->getId()).isUndefined());
    EXPECT_EQ(getLastObjectError(), synth->getId() + " is not a MIDI Player");

    // a player below another sound generator
    auto* player = new MidiPlayer(mc.get(), "Player");
    // The player is given its owner synth before it is added to that synth's MIDI chain.
    player->setOwnerSynth(synth);
    synth->getMidiProcessorChain()->getHandler()->add(player, nullptr);

    // The returned var has to stay in scope while handle is used, because it holds the reference
    // that keeps the script object alive.
    const auto found = synthApi->getMidiPlayer("Player");
    auto* handle = dynamic_cast<ScriptingObjects::ScriptedMidiPlayer*>(found.getObject());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->getPlayer(), player);
}

TEST_F(SynthApiTest, TimerQueriesReadTheScriptsSlot)
{
    EXPECT_FALSE(synthApi->isTimerRunning());
    EXPECT_EQ(synthApi->getTimerInterval(), 0.0);

    // The script's timer index picks the slot that the queries read, so it is set to the same slot
    // that is started on the synth.
    script->setTimerIndex(2);
    synth->startSynthTimer(2, 0.25, 0);
    EXPECT_TRUE(synthApi->isTimerRunning());
    EXPECT_DOUBLE_EQ(synthApi->getTimerInterval(), 0.25);

    // another slot's timer is not the script's
    synth->startSynthTimer(1, 0.5, 0);
    // Slot 1 keeps running at 0.5 while slot 2 stops. Had the queries looked at any running timer,
    // they would still report one.
    synth->stopSynthTimer(2);
    EXPECT_FALSE(synthApi->isTimerRunning());
    EXPECT_EQ(synthApi->getTimerInterval(), 0.0);

    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> noOwner(new ScriptingApi::Synth(script, nullptr));
    EXPECT_EQ(noOwner->getTimerInterval(), 0.0);
}

//==============================================================================
TEST_F(SynthApiTest, CallsThroughTheInterpreter)
{
    RunaJavascriptEngine engine;
    engine.addApiClass(synthApi.get());

    // The engine is captured by reference and lives in this test, so the callback may run only
    // while the test does.
    script->callback = [&engine](RunaEvent& e)
    {
        if (e.isNoteOn())
        {
            // The fractions are dropped, not rounded: 99.9 becomes 99, 12.7 becomes 12, and
            // 20000.6 becomes 20000, which is then cut to 14 bits as 3616. The third call has
            // channel 0 and is refused, yet the code must still finish without an error.
            const auto r = engine.runCode("Synth.addController(2, 7, 99.9, 3);"
                                          "Synth.addPitchFade(Message_id, 20000.6, 12.7, -1);"
                                          "Synth.addController(0, 7, 99, 3);");
            EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
        }
    };

    // The script reads this name as a global, so it has to be set before the block runs the
    // callback.
    engine.getRoot()->setProperty("Message_id", 4);
    const auto events = scheduled(processBlock({makeNote(true, 60, 4, 10)}));

    // arguments are read as integers; a refused call raises no script error;
    // the block is in timestamp order
    ASSERT_EQ(events.size(), 2);
    // The controller was added first but is delayed by 3, to 13, so the fade at 10 comes before
    // it.
    EXPECT_EQ(events[0].getType(), RunaEvent::Type::PitchFade);
    EXPECT_EQ(events[0].getTimeStamp(), 10);
    EXPECT_EQ(events[0].getPitchWheelValue(), 3616);
    EXPECT_EQ(events[0].getCoarseDetune(), 12);
    EXPECT_EQ(events[0].getFineDetune(), -1);
    EXPECT_TRUE(events[1].isController());
    EXPECT_EQ(events[1].getValue(), 99);
    EXPECT_EQ(events[1].getTimeStamp(), 13);

    script->setTimerIndex(0);
    synth->startSynthTimer(0, 0.5, 0);
    // The gain is first set to another value, so that 0.25 at the end can only come from the
    // script's call, where attribute 0 is the gain.
    synthApi->setAttribute(ModulatorSynth::Gain, 1.0f);

    EXPECT_TRUE(static_cast<bool>(engine.evaluateExpression("Synth.isTimerRunning()")));
    EXPECT_DOUBLE_EQ(static_cast<double>(engine.evaluateExpression("Synth.getTimerInterval()")), 0.5);
    EXPECT_EQ(static_cast<int>(engine.evaluateExpression("Synth.getModulatorIndex(1, \"Env\")")), 0);
    EXPECT_TRUE(engine.evaluateExpression("Synth.setAttribute(0, 0.25)").isUndefined());
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Gain), 0.25f);
}

TEST_F(SynthApiTest, MethodsWithoutAResultReturnUndefined)
{
    RunaJavascriptEngine engine;
    engine.addApiClass(synthApi.get());

    // Only the kind of result is tested here, not the effect. The calls run outside a callback,
    // and ids such as 3 belong to no note this test has started.
    const char* const calls[] = {"Synth.startTimer(0.5)",
                                 "Synth.stopTimer()",
                                 "Synth.addNoteOff(1, 60, 0)",
                                 "Synth.noteOffByEventId(3)",
                                 "Synth.addVolumeFade(3, 10, -6)",
                                 "Synth.sendController(1, 2)",
                                 "Synth.setModulatorAttribute(1, 0, 0, 0.5)"};

    for (const auto* call : calls)
        EXPECT_TRUE(engine.evaluateExpression(call).isUndefined()) << call;
}

TEST_F(SynthApiTest, MacrosOfTheMasterChainCountFromOne)
{
    // The macros belong to the chain, so this object gets the root as its owner synth instead of
    // the one from the fixture.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> onChain(new ScriptingApi::Synth(script, &root()));

    const struct
    {
        // The index is what a script passes, from 1 to 8; changedMacro is the macro's position
        // from 0 to 7. A value of -1 matches no position, so all eight macros are then expected to
        // stay at 0.
        int index;
        int changedMacro;
    } cases[] = {{1, 0}, {8, 7}, {0, -1}, {9, -1}, {-1, -1}};

    for (const auto& c : cases)
    {
        // All macros go back to 0 before each case, so a value left by the case before cannot be
        // taken for a new one.
        for (int m = 0; m < 8; ++m)
            root().setMacroControl(m, 0.0f, juce::dontSendNotification);

        onChain->setMacroControl(c.index, 64.0f);

        for (int m = 0; m < 8; ++m)
            EXPECT_EQ(root().getMacroControlData(m)->getCurrentValue(), m == c.changedMacro ? 64.0f : 0.0f)
                << c.index << " " << m;
    }

    // an owner synth that is no chain has no macros
    synthApi->setMacroControl(1, 64.0f);
    EXPECT_EQ(root().getMacroControlData(0)->getCurrentValue(), 0.0f);
}

TEST_F(SynthApiTest, ClockSpeedsAndTheRetriggerFlag)
{
    const struct
    {
        // From 1 to 32 the exponent is log2(speed) - 2, so speed 4 gives 0 and speed 32 gives 3.
        // The order of the rows matters: the unknown speeds expect 3 because 32 was the last known
        // one.
        int speed;
        int exponent;
    } cases[] = {{0, ModulatorSynth::ClockSpeedOff},
                 {1, -2},
                 {2, -1},
                 {4, 0},
                 {8, 1},
                 {16, 2},
                 {32, 3},
                 // unknown speeds keep the last one
                 {3, 3},
                 {64, 3},
                 {-1, 3}};

    for (const auto& c : cases)
    {
        synthApi->setClockSpeed(c.speed);
        EXPECT_EQ(synth->getClockSpeedExponent(), c.exponent) << c.speed;
    }

    for (const bool kill : {true, false})
    {
        synthApi->setShouldKillRetriggeredNote(kill);
        EXPECT_EQ(synth->isKillingRetriggeredNotes(), kill);
    }
}

TEST_F(SynthApiTest, AttachedNotesNeedTheNoteOnFix)
{
    int source = 0, attached = 0;
    bool beforeFix = true, afterFix = false, sourceActive = false;
    script->callback = [&](RunaEvent& e)
    {
        if (!e.isNoteOn())
            return;

        // Both notes are started inside the callback, where they get real ids. The same pair is
        // then attached twice, and only the fix, switched on in between, changes the answer.
        source = synthApi->addNoteOn(1, 64, 100, 0);
        attached = synthApi->addNoteOn(1, 67, 100, 0);
        sourceActive = synthApi->isArtificialEventActive(source);
        beforeFix = synthApi->attachNote(source, attached);
        synthApi->setFixNoteOnAfterNoteOff(true);
        afterFix = synthApi->attachNote(source, attached);
    };

    processBlock({makeNote(true, 60, 1, 0)});

    EXPECT_TRUE(sourceActive);
    EXPECT_FALSE(beforeFix);
    EXPECT_TRUE(afterFix);

    // No note has these ids: -1 and 0 are no ids of started notes, and the last two do not fit in
    // 16 bits. The query has to answer false for them.
    for (const int id : {-1, 0, 65536, 70000})
        EXPECT_FALSE(synthApi->isArtificialEventActive(id)) << id;

    // switching the fix off releases the table
    synthApi->setFixNoteOnAfterNoteOff(false);
    EXPECT_FALSE(synthApi->attachNote(source, attached));
}

//==============================================================================
TEST_F(SynthApiTest, NoteEventsGetIdsTimestampsAndRefusals)
{
    struct Case
    {
        int channel, note, velocity, timestamp;
        bool accepted;
    };

    const Case cases[] = {
        {1, 64, 100, 0, true},   {16, 127, 1, 5, true},  {0, 64, 100, 0, false},  {17, 64, 100, 0, false},
        {1, 128, 100, 0, false}, {1, 64, 128, 0, false}, {1, 64, 100, -1, false},
    };

    for (const auto& c : cases)
    {
        // The start value -2 differs from the -1 of a refusal, so a callback that never ran does
        // not pass as a refused note.
        int id = -2;
        // The callback refers to id and c of this round, so the block has to be processed before
        // the round ends. After the loop a new callback is set before the next block.
        script->callback = [&](RunaEvent& e)
        {
            if (e.isNoteOn())
                id = synthApi->addNoteOn(c.channel, c.note, c.velocity, c.timestamp);
        };

        const auto events = scheduled(processBlock({makeNote(true, 60, 1, 100)}));

        if (!c.accepted)
        {
            EXPECT_EQ(id, -1) << c.channel << " " << c.note << " " << c.velocity << " " << c.timestamp;
            EXPECT_TRUE(events.isEmpty());
            continue;
        }

        ASSERT_EQ(events.size(), 1);
        EXPECT_GT(id, 0);
        EXPECT_EQ(events[0].getEventId(), id);
        EXPECT_EQ(events[0].getNoteNumber(), c.note);
        // For the second row this is 100 + 5 = 105.
        EXPECT_EQ(events[0].getTimeStamp(), 100 + c.timestamp);
        futureEvents().clear();
    }

    // the note-off of an artificial note finds its id; by id it ends it with velocity 1
    int id = 0;
    // The id outlives the block: the note-on of the first block stores it, and the note-off of the
    // second uses it to end that note.
    script->callback = [&](RunaEvent& e)
    {
        if (e.isNoteOn())
            id = synthApi->addNoteOn(1, 70, 90, 0, 65536 + 3);
        else
            synthApi->noteOffDelayedByEventId(id, 4);
    };

    auto events = scheduled(processBlock({makeNote(true, 60, 1, 10)}));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].getStartOffset(), 65535) << "a longer start offset is held at the limit";

    events = scheduled(processBlock({makeNote(false, 60, 1, 20)}));
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].isNoteOff());
    EXPECT_EQ(events[0].getEventId(), id);
    EXPECT_EQ(events[0].getVelocity(), 1);
    // The delay counts from the handled note-off: 20 + 4 = 24.
    EXPECT_EQ(events[0].getTimeStamp(), 24);
}

TEST_F(SynthApiTest, ControllersFadesAndTheirRefusals)
{
    script->callback = [&](RunaEvent& e)
    {
        if (!e.isNoteOn())
            return;

        // Number 128 stands for the pitch wheel, with values up to 16383, and 129 for aftertouch,
        // with values up to 127 like an ordinary controller. Of these eight calls the first three
        // pass: the wheel, the aftertouch and controller 0.
        synthApi->sendController(128, 8192);
        synthApi->sendController(129, 40);
        synthApi->sendController(0, 10);
        synthApi->sendController(7, -1);
        synthApi->sendController(7, 128);
        synthApi->sendController(129, 128);
        synthApi->sendController(128, 16384);
        synthApi->sendController(-1, 10);
        const auto id = synthApi->addNoteOn(1, 72, 100, 0);
        synthApi->addVolumeFade(0, 10, -6);
        // A fade down to -100 schedules two events, the fade itself and a note-off for the same
        // note. With the three controllers and the note-on that makes the six kinds expected
        // below.
        synthApi->addVolumeFade(id, 100, -100);
    };

    script->prepareToPlay(48000.0, 512);
    root().prepareToPlay(48000.0, 512);
    const auto events = scheduled(processBlock({makeNote(true, 60, 1, 0)}));

    juce::StringArray kinds;

    for (const auto& e : events)
        kinds.add(e.isPitchWheel()   ? "bend"
                  : e.isAftertouch() ? "touch"
                  : e.isNoteOn()     ? "on"
                  : e.isVolumeFade() ? "fade"
                  : e.isNoteOff()    ? "off"
                                     : "other");

    // Sorting makes the comparison independent of timestamps and of which buffer an event landed
    // in.
    kinds.sort(false);
    EXPECT_EQ(kinds.joinIntoString(" "), "bend fade off on other touch")
        << "controller 0 (bank select) passes; no value out of range, no fade of id 0";
}

TEST_F(SynthApiTest, EventGenerationOnTheAudioThreadAllocatesNothing)
{
    int id = 0;
    script->callback = [&](RunaEvent& e)
    {
        if (e.isNoteOn())
        {
            // The calls cover both ways of naming a note: the fades and the delayed note-off take
            // the id stored here, while addNoteOff takes a channel and a note number.
            id = synthApi->addNoteOn(1, 64, 100, 0);
            synthApi->addController(1, 1, 64, 0);
            synthApi->sendController(128, 100);
            synthApi->addVolumeFade(id, 50, -12);
            synthApi->addPitchFade(id, 50, 1, 0);
        }
        else
        {
            synthApi->noteOffDelayedByEventId(id, 0);
            synthApi->addNoteOff(1, 65, 0);
        }
    };

    // the first blocks may make what they need
    processBlock({makeNote(true, 60, 1, 0)});
    processBlock({makeNote(false, 60, 1, 0)});

    long allocations = -1;
    std::thread audio(
        [&]
        {
            // The counter is made inside the thread, so starting the thread is not within its
            // scope. The loop is, with eight note-on and note-off pairs and everything
            // processBlock does for them.
            test::ScopedAllocationCounter counter;

            for (int i = 0; i < 8; ++i)
            {
                processBlock({makeNote(true, 60, 1, 0)});
                processBlock({makeNote(false, 60, 1, 0)});
            }

            allocations = counter.getNumAllocations();
        });
    audio.join();

    // The count is read only after join, which makes the thread's write visible here. The start
    // value -1 would fail the test if the thread had not stored a count.
    EXPECT_EQ(allocations, 0);
}

} // namespace
} // namespace runa

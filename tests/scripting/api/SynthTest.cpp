#include "scripting/api/Synth.h"

#include "modules/modulators/ModulatorChain.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "tests/scripting/api/ScriptApiFixture.h"

#include <gtest/gtest.h>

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

    const Case cases[] = {{0, 64, 127, 0}, {17, 64, 127, 0}, {1, 128, 127, 0}, {1, -1, 127, 0},
                          {1, 64, -1, 0},  {1, 64, 128, 0},  {1, 64, 127, -1}};

    for (const auto& c : cases)
        synthApi->addController(c.channel, c.number, c.value, c.timeStamp);

    EXPECT_EQ(futureEvents().getNumUsed(), 0);

    // the edges are accepted; outside a callback the timestamp is taken as it is
    synthApi->addController(16, 127, 0, 7);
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
    EXPECT_EQ(fade.getPitchWheelValue(), 3616);
    EXPECT_EQ(fade.getCoarseDetune(), 12);
    EXPECT_EQ(fade.getFineDetune(), 0);
    EXPECT_EQ(fade.getTimeStamp(), 30);

    // no range test on the targets and the id: they are cut
    futureEvents().clear();
    synthApi->addPitchFade(0x10005, 5, 200, -130);
    ASSERT_EQ(futureEvents().getNumUsed(), 1);
    const auto cut = futureEvents().getEvent(0);
    EXPECT_EQ(cut.getEventId(), 5);
    EXPECT_EQ(cut.getCoarseDetune(), -56);
    EXPECT_EQ(cut.getFineDetune(), 126);
    EXPECT_EQ(cut.getTimeStamp(), 0);
}

TEST_F(SynthApiTest, PitchFadeRefusals)
{
    synthApi->addPitchFade(0, 10, 1, 0);
    synthApi->addPitchFade(-3, 10, 1, 0);
    synthApi->addPitchFade(4, -1, 1, 0);
    EXPECT_EQ(futureEvents().getNumUsed(), 0);

    // a script that does not run in a MIDI processor reaches no events
    auto* effect = make<TestScriptEffect>("Script FX");
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> elsewhere(new ScriptingApi::Synth(effect, synth));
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
    mc->getEventHandler().storeArtificialNoteOn(started);
    ASSERT_NE(started.getEventId(), 0);

    script->callback = [this](RunaEvent& e)
    {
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
    EXPECT_EQ(off.getTimeStamp(), 41);
}

TEST_F(SynthApiTest, NoteOffRangeAndTimingOutsideACallback)
{
    synthApi->noteOff(128);
    synthApi->noteOff(-1);
    EXPECT_EQ(futureEvents().getNumUsed(), 0);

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

    for (const auto& c : {Case{1, "Env", 0}, Case{1, "Vel", 1}, Case{2, "Pitch Const", 0}, Case{1, "Pitch Const", -1},
                          Case{2, "Vel", -1}, Case{3, "Vel", -1}, Case{0, "Env", -1}})
        EXPECT_EQ(synthApi->getModulatorIndex(c.chainType, c.id), c.index) << c.chainType << " " << c.id;

    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> noOwner(new ScriptingApi::Synth(script, nullptr));
    EXPECT_EQ(noOwner->getModulatorIndex(1, "Env"), -1);
}

TEST_F(SynthApiTest, TimerQueriesReadTheScriptsSlot)
{
    EXPECT_FALSE(synthApi->isTimerRunning());
    EXPECT_EQ(synthApi->getTimerInterval(), 0.0);

    script->setTimerIndex(2);
    synth->startSynthTimer(2, 0.25, 0);
    EXPECT_TRUE(synthApi->isTimerRunning());
    EXPECT_DOUBLE_EQ(synthApi->getTimerInterval(), 0.25);

    // another slot's timer is not the script's
    synth->startSynthTimer(1, 0.5, 0);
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

    script->callback = [&engine](RunaEvent& e)
    {
        if (e.isNoteOn())
        {
            const auto r = engine.runCode("Synth.addController(2, 7, 99.9, 3);"
                                          "Synth.addPitchFade(Message_id, 20000.6, 12.7, -1);"
                                          "Synth.addController(0, 7, 99, 3);");
            EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
        }
    };

    engine.getRoot()->setProperty("Message_id", 4);
    const auto events = scheduled(processBlock({makeNote(true, 60, 4, 10)}));

    // arguments are read as integers; a refused call raises no script error;
    // the block is in timestamp order
    ASSERT_EQ(events.size(), 2);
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
    synthApi->setAttribute(ModulatorSynth::Gain, 1.0f);

    EXPECT_TRUE(static_cast<bool>(engine.evaluateExpression("Synth.isTimerRunning()")));
    EXPECT_DOUBLE_EQ(static_cast<double>(engine.evaluateExpression("Synth.getTimerInterval()")), 0.5);
    EXPECT_EQ(static_cast<int>(engine.evaluateExpression("Synth.getModulatorIndex(1, \"Env\")")), 0);
    EXPECT_TRUE(engine.evaluateExpression("Synth.setAttribute(0, 0.25)").isUndefined());
    EXPECT_FLOAT_EQ(synth->getAttribute(ModulatorSynth::Gain), 0.25f);
}

} // namespace
} // namespace runa

// Sound generator events and timers: note-offs and fades by event id, pedals,
// all-notes-off, the four synth timers and the kill state.

#include "frontend/KillStateHandler.h"
#include "modules/effects/EffectProcessorChain.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/synth/TestSynths.h"

#include <cmath>

namespace runa
{
namespace test
{

namespace
{

using SynthEventTest = SynthRenderTest;

/** The timer events of the generator's buffer after the last block. */
juce::Array<int> timerOffsets(ModulatorSynth& s, int timerIndex)
{
    juce::Array<int> offsets;

    for (const auto& e : s.getEventBuffer())
        if (e.isTimerEvent() && e.getChannel() == timerIndex)
            offsets.add(e.getTimeStamp());

    return offsets;
}

TEST_F(SynthEventTest, NoteOffsFindTheirVoiceByEventIdNotByNoteNumber)
{
    auto* s = makeSynth();

    render(*s, {makeNote(true, 60, 5)});
    ASSERT_EQ(s->getNumActiveVoices(), 1);

    // same note number, other id: nothing happens
    render(*s, {makeNote(false, 60, 6)});
    EXPECT_EQ(s->getNumActiveVoices(), 1);
    EXPECT_FALSE(s->getTestVoice(0)->hasReceivedNoteOff());

    // the right id releases it; the gate envelope ends and the voice resets
    auto out = render(*s, {makeNote(false, 60, 5, 100)});
    EXPECT_EQ(s->getNumActiveVoices(), 0);
    EXPECT_EQ(out.getSample(0, 99), 1.0f);
    EXPECT_EQ(out.getSample(0, 100), 0.0f);
}

TEST_F(SynthEventTest, SustainPedalDefersTheNoteOff)
{
    auto* s = makeSynth();

    RunaEvent pedalDown(RunaEvent::Type::Controller, 64, 127, 1);
    RunaEvent pedalUp(RunaEvent::Type::Controller, 64, 0, 1);

    render(*s, {pedalDown, makeNote(true, 60, 1)});
    render(*s, {makeNote(false, 60, 1)});
    EXPECT_EQ(s->getNumActiveVoices(), 1);
    EXPECT_FALSE(s->getTestVoice(0)->hasReceivedNoteOff());

    render(*s, {pedalUp});
    EXPECT_EQ(s->getNumActiveVoices(), 0);
}

TEST_F(SynthEventTest, VolumeFadesReachOnlyTheVoicesOfTheirEventId)
{
    auto* s = makeSynth();

    render(*s, {makeNote(true, 60, 1), makeNote(true, 62, 2)});

    // -6 dB at once on id 1 from sample 100; id 2 stays at 1.0
    auto out = render(*s, {withTimeStamp(RunaEvent::createVolumeFade(1, 0, -6), 100)});
    const float g = std::pow(10.0f, -0.3f);

    EXPECT_EQ(out.getSample(0, 99), 2.0f);
    EXPECT_NEAR(out.getSample(0, 100), 1.0f + g, 1e-6f);
    EXPECT_NEAR(out.getSample(1, 511), 1.0f + g, 1e-6f);

    // a 10 ms fade to silence on id 2 ramps over 480 samples and then kills it
    out = render(*s, {RunaEvent::createVolumeFade(2, 10, -100)});
    EXPECT_NEAR(out.getSample(0, 239), g + 0.5f, 0.01f);
    EXPECT_NEAR(out.getSample(0, 479), g, 1e-6f);

    // a fade gain of exactly 0 kills the voice, which then ends
    render(*s);
    render(*s);
    EXPECT_TRUE(s->getTestVoice(1)->isInactive());
    EXPECT_FALSE(s->getTestVoice(0)->isInactive());
    EXPECT_EQ(s->getNumActiveVoices(), 1);
}

TEST_F(SynthEventTest, PitchFadesChangeThePitchOfTheirEventIdOnly)
{
    auto* s = makeSynth();

    render(*s, {makeNote(true, 60, 1), makeNote(true, 62, 2)});
    render(*s, {RunaEvent::createPitchFade(1, 0, 12, 0)});

    EXPECT_EQ(s->getTestVoice(0)->lastPitchDelta, 2.0);
    EXPECT_EQ(s->getTestVoice(1)->lastPitchDelta, 1.0);
}

TEST_F(SynthEventTest, EventsAtTheBlockLengthWaitForTheNextBlock)
{
    auto* s = makeSynth();

    // the MIDI chain keeps events at or beyond the block for the next block
    auto out = render(*s, {makeNote(true, 60, 1, BlockSize), makeNote(true, 62, 2, BlockSize + 10)});
    EXPECT_EQ(s->getNumActiveVoices(), 0);
    EXPECT_EQ(out.getSample(0, BlockSize - 1), 0.0f);

    out = render(*s);
    EXPECT_EQ(s->getNumActiveVoices(), 2);
    EXPECT_EQ(out.getSample(0, 0), 1.0f);
    EXPECT_EQ(out.getSample(0, 9), 1.0f);
    EXPECT_EQ(out.getSample(0, 10), 2.0f);
}

TEST_F(SynthEventTest, ShortTimerIntervalsGiveSeveralEventsPerBlock)
{
    auto* s = makeSynth();

    // 5 ms = 240 samples; started at uptime 0, the first tick is due at 240
    s->startSynthTimer(0, 0.005, 0);
    mc->advanceUptime(240, SampleRate);

    EXPECT_TRUE(s->isTimerDue(0, BlockSize));
    render(*s);

    auto offsets = timerOffsets(*s, 0);
    ASSERT_EQ(offsets.size(), 3);

    // offsets are truncated to whole samples
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(offsets[i], 240 * i, 1) << i;

    EXPECT_EQ(offsets[0], 0);

    // the next tick lies 208 samples into the following block
    EXPECT_FALSE(s->isTimerDue(0, 207));
    EXPECT_TRUE(s->isTimerDue(0, 209));

    render(*s);
    offsets = timerOffsets(*s, 0);
    ASSERT_EQ(offsets.size(), 2);
    EXPECT_NEAR(offsets[0], 208, 1);
    EXPECT_NEAR(offsets[1], 448, 1);
}

TEST_F(SynthEventTest, TimerStartTimestampDelaysTheFirstTick)
{
    auto* s = makeSynth();

    // started by an event at sample 100: first tick one interval after it
    s->startSynthTimer(1, 0.005, 100);
    render(*s);

    auto offsets = timerOffsets(*s, 1);
    ASSERT_EQ(offsets.size(), 1);
    EXPECT_NEAR(offsets[0], 340, 1);
    EXPECT_TRUE(s->getEventBuffer().getEvent(0).isArtificial());
}

TEST_F(SynthEventTest, TimerIndexesAreHandedOutUntilAllFourAreUsed)
{
    auto* s = makeSynth();

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s->getFreeTimerIndex(), i);
        s->startSynthTimer(i, 0.1, 0);
    }

    EXPECT_EQ(s->getFreeTimerIndex(), -1);
    EXPECT_EQ(s->getTimerInterval(-1), 0.0);

    // an interval below 4 ms stops the timer but keeps its index taken
    s->startSynthTimer(2, 0.003, 0);
    EXPECT_EQ(s->getTimerInterval(2), 0.1);
    EXPECT_FALSE(s->isTimerDue(2, 1 << 20));
    EXPECT_EQ(s->getFreeTimerIndex(), -1);

    s->stopSynthTimer(2);
    EXPECT_EQ(s->getFreeTimerIndex(), 2);
    EXPECT_EQ(s->getTimerInterval(2), 0.0);

    // an all-notes-off frees every index
    render(*s, {RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1)});

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->getTimerInterval(i), 0.0) << i;

    EXPECT_EQ(s->getFreeTimerIndex(), 0);
}

TEST_F(SynthEventTest, TimersWaitForAPositiveSampleRate)
{
    auto* s = makeSynth();
    s->prepareToPlay(0.0, BlockSize);
    s->startSynthTimer(0, 0.005, 0);
    mc->advanceUptime(240, SampleRate);

    EXPECT_FALSE(s->isTimerDue(0, BlockSize));
    s->processEventBuffer(RunaEventBuffer(), BlockSize);
    EXPECT_TRUE(timerOffsets(*s, 0).isEmpty());

    s->prepareToPlay(SampleRate, BlockSize);
    s->processEventBuffer(RunaEventBuffer(), BlockSize);
    EXPECT_FALSE(timerOffsets(*s, 0).isEmpty());
}

TEST_F(SynthEventTest, TimersDoNothingBeforeTheFirstStart)
{
    auto* s = makeSynth();

    EXPECT_FALSE(s->isTimerDue(0, 1 << 20));
    render(*s);
    EXPECT_TRUE(timerOffsets(*s, 0).isEmpty());
}

TEST_F(SynthEventTest, MidiActivityDecaysAfterABlockWithEvents)
{
    auto* s = makeSynth();

    render(*s, {makeNote(true, 60, 1)});
    EXPECT_EQ(s->getMidiActivity(), 1.0f);

    render(*s);
    render(*s);
    EXPECT_NEAR(s->getMidiActivity(), 0.96f, 1e-6f);
}

TEST_F(SynthEventTest, WhileVoicesAreKilledOnlyAllNotesOffIsHandled)
{
    auto* s = makeSynth();
    s->startSynthTimer(0, 0.1, 0);

    auto* mod = new TestRampModulator(mc.get(), "Ramp", Modulation::GainMode);
    s->getGainChain()->getHandler()->add(mod, nullptr);
    auto* fx = new TestMasterGainEffect(mc.get(), "FX1");
    s->getEffectChain()->getHandler()->add(fx, nullptr);

    auto& kh = mc->getKillStateHandler();
    kh.stepKillState();
    const auto ticket = kh.requestNewTicket();
    kh.stepKillState();
    ASSERT_TRUE(kh.isKillingVoices());

    render(*s, {makeNote(true, 60, 1)});
    EXPECT_EQ(s->getNumActiveVoices(), 0);
    EXPECT_EQ(s->envelope->numStarts, 0);
    EXPECT_EQ(mod->numEvents, 0);
    EXPECT_EQ(fx->numEvents, 0);

    // the all-notes-off still reaches the timers, the modulation chains and
    // the effects
    render(*s, {RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1)});
    EXPECT_EQ(s->getTimerInterval(0), 0.0);
    EXPECT_EQ(mod->numEvents, 1);
    EXPECT_EQ(fx->numEvents, 1);

    kh.returnTicket(ticket);

    for (int i = 0; i < 3; ++i)
        kh.stepKillState();
    ASSERT_FALSE(kh.isKillingVoices());

    render(*s, {makeNote(true, 60, 1)});
    EXPECT_EQ(s->getNumActiveVoices(), 1);
}

} // namespace
} // namespace test
} // namespace runa

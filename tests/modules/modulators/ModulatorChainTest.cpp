/*
 * Builds modulator chains from test members and checks the values they combine, the lists the
 * chain keeps of its active members, and how modes, factories and saved state affect them. Members
 * enter through the chain's handler, are filed by kind, and are refiled when they are bypassed or
 * switched to monophonic. A voice needs two steps in order: handleEvent() lets the voice-start
 * members prepare a value, then startVoice() stores it for that voice, where the getters read it.
 * The chain owns what is added to it, so modules are created with new and handed over.
 */
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/ModulatorChainFactoryType.h"
#include "modules/modulators/ModulatorTableTexts.h"
#include "tests/modules/modulators/TestModulators.h"

#include <cmath>
#include <functional>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

using ModulatorChainTest = ModulationTest;

/** Records the handler events it receives. */
struct HandlerRecorder : public Chain::Handler::Listener
{
    // Keeps the pointers for comparison only, since a module may be deleted after its event was
    // recorded.
    void handlerChanged(EventType t, Processor* p) override { events.push_back({t, p}); }

    std::vector<std::pair<EventType, Processor*>> events;
};

struct VoiceStartPart
{
    float value;
    float intensity;
    bool bipolar;
};

struct ConstantCase
{
    const char* name;
    int mode;
    std::vector<VoiceStartPart> members;
    float expected;
};

TEST_F(ModulatorChainTest, ConstantVoiceValueCombinesVoiceStartModulators)
{
    // A gain member gives 1 - I + I * v and the members multiply: 0.5 * 0.75 = 0.375. Pitch
    // contributions add up in octaves, with bipolar values read as 2v - 1: 1 + 0.5 = 1.5 octaves,
    // a factor of about 2.83. Pan adds: (2 * 0.75 - 1) + 0.5 * 0.2 = 0.6.
    const std::vector<ConstantCase> cases = {
        {"empty gain chain", Modulation::GainMode, {}, 1.0f},
        {"empty pitch chain", Modulation::PitchMode, {}, 1.0f},
        {"empty pan chain", Modulation::PanMode, {}, 0.0f},
        {"gain: 0.5 at intensity 0.5", Modulation::GainMode, {{0.5f, 0.5f, false}}, 0.75f},
        {"gain factors multiply", Modulation::GainMode, {{0.5f, 1.0f, false}, {0.5f, 0.5f, false}}, 0.375f},
        {"pitch: two bipolar full values",
         Modulation::PitchMode,
         {{1.0f, 1.0f, true}, {1.0f, 0.5f, true}},
         std::exp2(1.5f)},
        {"pitch: unipolar value in octaves", Modulation::PitchMode, {{0.5f, 1.0f, false}}, std::sqrt(2.0f)},
        {"pan contributions add", Modulation::PanMode, {{0.75f, 1.0f, true}, {0.2f, 0.5f, false}}, 0.6f},
        {"global bipolar is a factor", Modulation::GlobalMode, {{0.0f, 1.0f, true}}, 0.5f},
    };

    for (const auto& c : cases)
    {
        auto chain = makeChain(c.mode);

        for (const auto& m : c.members)
            addVoiceStart(*chain, m.value, m.intensity, m.bipolar);

        // Voice-start members work out their value on the note-on; startVoice() then assigns it to
        // the voice, so the event has to come first.
        chain->handleEvent(noteOn(64));
        const float startValue = chain->startVoice(2);

        EXPECT_NEAR(chain->getConstantVoiceValue(2), c.expected, 1e-5f) << c.name;
        EXPECT_NEAR(chain->getVoiceStartValue(2), c.expected, 1e-5f) << c.name;
        EXPECT_NEAR(chain->getOutputValue(), c.expected, 1e-5f) << c.name << ": display value";

        // startVoice() includes the voice-start product in gain mode. In pitch and pan mode its
        // return value holds the envelope part alone, so it is not compared here.
        if (c.mode == Modulation::GainMode)
        {
            EXPECT_NEAR(startValue, c.expected, 1e-5f) << c.name << ": gain start value holds the product";
        }

        // A bypassed chain must answer with the value that changes nothing, 1 for factors and 0
        // for pan, although the voice was started with its members active.
        chain->setBypassed(true, dispatch::DispatchType::dontSendNotification);
        EXPECT_EQ(chain->getConstantVoiceValue(2), chain->getNeutralValue()) << c.name << ": bypassed";
    }
}

// Both expected values come from the same startVoice() call: expectedStart covers the polyphonic
// envelope, and in gain mode the voice-start product as well; expectedMonophonicStart covers the
// monophonic envelope, which is kept apart.
struct EnvelopeStartCase
{
    const char* name;
    int mode;
    VoiceStartPart voiceStart;
    VoiceStartPart polyEnvelope; // value is the envelope's start value
    VoiceStartPart monoEnvelope;
    float expectedStart;
    float expectedMonophonicStart;
};

TEST_F(ModulatorChainTest, StartVoiceCombinesEnvelopeStartValues)
{
    // Gain: 0.5 * (1 - 0.5 + 0.5 * 0.5) = 0.375. Pitch: 0.5 * (2 * 1 - 1) = 0.5 octaves, and the
    // voice-start octave is not in it. Pan: 0.4 * 0.75 = 0.3, again without the 0.9 of the
    // voice-start member.
    const std::vector<EnvelopeStartCase> cases = {
        {"gain: voice-start product times envelope factor",
         Modulation::GainMode,
         {0.5f, 1.0f, false},
         {0.5f, 0.5f, false},
         {0.2f, 1.0f, false},
         0.375f,
         0.2f},
        {"pitch: only the envelope part, as a factor",
         Modulation::PitchMode,
         {1.0f, 1.0f, true},
         {1.0f, 0.5f, true},
         {0.75f, 1.0f, true},
         std::exp2(0.5f),
         1.5f},
        {"pan: envelope contributions add",
         Modulation::PanMode,
         {0.9f, 1.0f, false},
         {0.75f, 0.4f, false},
         {0.5f, 0.5f, false},
         0.3f,
         1.25f},
    };

    for (const auto& c : cases)
    {
        auto chain = makeChain(c.mode);
        addVoiceStart(*chain, c.voiceStart.value, c.voiceStart.intensity, c.voiceStart.bipolar);

        auto* poly = addEnvelope(*chain, 1.0f, c.polyEnvelope.intensity, c.polyEnvelope.bipolar);
        poly->startValue = c.polyEnvelope.value;

        auto* mono = addEnvelope(*chain, 1.0f, c.monoEnvelope.intensity, c.monoEnvelope.bipolar);
        mono->startValue = c.monoEnvelope.value;
        mono->setAttribute(EnvelopeModulator::Monophonic, 1.0f, dispatch::DispatchType::dontSendNotification);

        ASSERT_TRUE(chain->hasActiveEnvelopes()) << c.name;
        ASSERT_TRUE(chain->hasActiveMonophonicEnvelopes()) << c.name;

        chain->handleEvent(noteOn(60));
        EXPECT_NEAR(chain->startVoice(5), c.expectedStart, 1e-5f) << c.name;
        EXPECT_NEAR(chain->getMonophonicStartValue(), c.expectedMonophonicStart, 1e-5f) << c.name;
        EXPECT_EQ(poly->getLastStartedVoice(), 5) << c.name;
        // The monophonic envelope hears of the voice too, even though its value is not part of the
        // returned one.
        EXPECT_EQ(mono->getLastStartedVoice(), 5) << c.name;
        EXPECT_EQ(chain->getLastStartedVoice(), 5) << c.name;
    }
}

TEST_F(ModulatorChainTest, BypassAndMonophonicChangesRefileMembers)
{
    auto chain = makeChain(Modulation::GainMode);
    HandlerRecorder recorder;
    // Listening begins before the members are added, so the recorder also holds their
    // ProcessorAdded events, and the count further down has to pick out the bypass events.
    chain->getHandler()->addListener(&recorder);

    auto* env = addEnvelope(*chain, 1.0f, 1.0f);
    auto* ramp = addRamp(*chain, 1.0f, 0.0f, 1.0f);

    ASSERT_TRUE(chain->hasActiveEnvelopes());
    ASSERT_TRUE(chain->hasActiveTimeVariantModulators());

    env->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    EXPECT_FALSE(chain->hasActiveEnvelopes());
    EXPECT_FALSE(chain->hasAnyEnvelopes());
    EXPECT_TRUE(chain->needsProcessing()) << "the ramp is still active";
    EXPECT_EQ(chain->getModulatorHandler().getActiveModulators().size(), 1);

    env->setBypassed(false, dispatch::DispatchType::sendNotificationSync);
    EXPECT_TRUE(chain->hasActiveEnvelopes());

    // The switch moves the envelope from the polyphonic to the monophonic list without removing
    // it: the chain still has two children and one envelope.
    env->setAttribute(EnvelopeModulator::Monophonic, 1.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FALSE(chain->hasActiveEnvelopes());
    EXPECT_TRUE(chain->hasActiveMonophonicEnvelopes());
    EXPECT_EQ(chain->getNumChildren(), 2);
    EXPECT_EQ(chain->getEnvelopeModulators().size(), 1);

    env->setAttribute(EnvelopeModulator::Monophonic, 0.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_TRUE(chain->hasActiveEnvelopes());
    EXPECT_FALSE(chain->hasActiveMonophonicEnvelopes());

    ramp->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    EXPECT_FALSE(chain->hasActiveTimeVariantModulators());

    int bypassEvents = 0;

    for (const auto& e : recorder.events)
        if (e.first == Chain::Handler::Listener::ProcessorBypassChanged)
            ++bypassEvents;

    // A monophonic switch is reported as ProcessorBypassChanged too, although the bypass state
    // stays as it was.
    EXPECT_EQ(bypassEvents, 5) << "two bypass changes, two monophonic switches, one more bypass";

    // The recorder is destroyed before the chain, which was declared first, so it must be taken
    // off the list by hand.
    chain->getHandler()->removeListener(&recorder);
}

TEST_F(ModulatorChainTest, PredicatesFollowTheKindsAndTheChainBypass)
{
    auto chain = makeChain(Modulation::GainMode);
    EXPECT_FALSE(chain->needsProcessing());
    EXPECT_FALSE(chain->hasVoiceModulators());

    addVoiceStart(*chain, 1.0f, 1.0f);
    EXPECT_TRUE(chain->hasOnlyVoiceStartModulators());
    EXPECT_TRUE(chain->hasPolyphonicModulators());
    EXPECT_FALSE(chain->hasTimeModulators());

    addRamp(*chain, 1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(chain->hasOnlyVoiceStartModulators());
    EXPECT_TRUE(chain->hasMonophonicTimeModulators());
    EXPECT_TRUE(chain->hasTimeModulators());

    // The members are still active themselves; the bypass of the chain alone must turn every
    // predicate listed here to false.
    chain->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    for (bool p : {chain->needsProcessing(), chain->hasVoiceModulators(), chain->hasTimeModulators(),
                   chain->hasPolyphonicModulators(), chain->hasActiveVoiceStartModulators(),
                   chain->hasActiveTimeVariantModulators(), chain->hasMonophonicTimeModulators()})
        EXPECT_FALSE(p);
}

TEST_F(ModulatorChainTest, TheThirtySecondEnvelopeIsKeptButNotWalked)
{
    auto chain = makeChain(Modulation::GainMode);
    std::vector<TestEnvelope*> envelopes;

    for (int i = 0; i < 32; ++i)
        envelopes.push_back(addEnvelope(*chain, 1.0f, 1.0f));

    EXPECT_EQ(chain->getEnvelopeModulators().size(), 32);
    EXPECT_EQ(chain->getNumChildren(), 32);
    // The walked list ends at 31 entries, while the list of owned envelopes goes on growing.
    EXPECT_EQ(chain->getModulatorHandler().getActiveEnvelopes().size(), 31);

    chain->startVoice(0);
    EXPECT_EQ(envelopes.front()->numStarts, 1);
    EXPECT_EQ(envelopes[30]->numStarts, 1);
    EXPECT_EQ(envelopes.back()->numStarts, 0);

    // removing a walked one lets the rest move up, the last stays out of reach
    chain->getHandler()->remove(envelopes.front(), true);
    // 31 - 1 = 30: the place set free is not filled with the envelope that had been left out,
    // though that one remains a child.
    EXPECT_EQ(chain->getModulatorHandler().getActiveEnvelopes().size(), 30);
    EXPECT_EQ(chain->getNumChildren(), 31);
}

TEST_F(ModulatorChainTest, HandlerRefusesForeignAndRepeatedMembers)
{
    auto chain = makeChain(Modulation::GainMode);
    HandlerRecorder recorder;
    chain->getHandler()->addListener(&recorder);

    auto* env = addEnvelope(*chain, 1.0f, 1.0f);
    // Adding a member again must change nothing; filed twice, it would be started twice for each
    // voice.
    chain->getHandler()->add(env, nullptr);

    // Lives on the stack, so the handler must not take it over: an owner would later delete it.
    TestOwner notAModulator(mc.get(), "Plain", NumVoices);
    chain->getHandler()->add(&notAModulator, nullptr);

    EXPECT_EQ(chain->getNumChildren(), 1);
    EXPECT_EQ(chain->getEnvelopeModulators().size(), 1);
    EXPECT_EQ(chain->getModulatorHandler().getActiveModulators().size(), 1);
    EXPECT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(notAModulator.getParentProcessor(false), nullptr);

    chain->startVoice(0);
    EXPECT_EQ(env->numStarts, 1) << "walked once";

    chain->getHandler()->removeListener(&recorder);
}

TEST_F(ModulatorChainTest, BypassedMemberIsFiledWhenReEnabled)
{
    struct Case
    {
        const char* name;
        std::function<Modulator*(ModulatorChain&)> create;
        std::function<bool(const ModulatorChain&)> active;
    };

    const std::vector<Case> cases = {
        {"voice-start",
         [this](ModulatorChain& c) -> Modulator*
         { return new TestVoiceStartModulator(mc.get(), "VS", NumVoices, c.getMode(), 0.5f); },
         [](const ModulatorChain& c) { return c.hasActiveVoiceStartModulators(); }},
        {"time-variant",
         [this](ModulatorChain& c) -> Modulator* { return new TestRampModulator(mc.get(), "TV", c.getMode()); },
         [](const ModulatorChain& c) { return c.hasActiveTimeVariantModulators(); }},
        {"envelope",
         [this](ModulatorChain& c) -> Modulator* { return new TestEnvelope(mc.get(), "ENV", NumVoices, c.getMode()); },
         [](const ModulatorChain& c) { return c.hasActiveEnvelopes(); }},
    };

    for (const auto& c : cases)
    {
        auto chain = makeChain(Modulation::GainMode);
        auto* m = c.create(*chain);
        // Bypassed before it is added, so the chain has to read the state while filing the member;
        // no notification is needed.
        m->setBypassed(true, dispatch::DispatchType::dontSendNotification);
        chain->getHandler()->add(m, nullptr);

        EXPECT_EQ(chain->getNumChildren(), 1) << c.name;
        EXPECT_FALSE(c.active(*chain)) << c.name;
        EXPECT_FALSE(chain->needsProcessing()) << c.name;

        // The chain refiles the member in response to the notification; sent synchronously, it has
        // taken effect before the next check.
        m->setBypassed(false, dispatch::DispatchType::sendNotificationSync);
        EXPECT_TRUE(c.active(*chain)) << c.name;
        EXPECT_TRUE(chain->needsProcessing()) << c.name;
    }
}

TEST_F(ModulatorChainTest, VoiceIndexesOutsideTheVoicesAreIgnored)
{
    auto chain = makeChain(Modulation::GainMode);
    addVoiceStart(*chain, 0.5f, 1.0f);

    chain->handleEvent(noteOn(60));

    // Indexes below and above the range must not touch the per-voice data: no voice counts as
    // playing, and the value read is the neutral 1.
    for (int voice : {-1, 256, 300})
    {
        chain->startVoice(voice);
        EXPECT_FALSE(chain->isPlaying(voice)) << voice;
        EXPECT_EQ(chain->getVoiceStartValue(voice), 1.0f) << voice;
        chain->stopVoice(voice);
    }

    // The highest valid index guards against a bound that is one too tight.
    chain->startVoice(NumVoices - 1);
    EXPECT_TRUE(chain->isPlaying(NumVoices - 1));
    EXPECT_FLOAT_EQ(chain->getVoiceStartValue(NumVoices - 1), 0.5f);
}

TEST_F(ModulatorChainTest, HandlerListsInChainOrder)
{
    auto chain = makeChain(Modulation::GlobalMode);
    HandlerRecorder main, secondary;
    chain->getHandler()->addListener(&main);
    chain->getHandler()->addSecondaryListener(&secondary);

    auto* a = addRamp(*chain, 0.2f, 0.0f, 1.0f, true);
    auto* b = new TestRampModulator(mc.get(), "B", Modulation::GlobalMode, 0.7f, 0.0f);
    b->setBipolar(true);
    // The second argument names the member to insert in front of.
    chain->getHandler()->add(b, a);

    EXPECT_EQ(chain->getHandler()->getProcessor(0), b);
    EXPECT_EQ(chain->getHandler()->getProcessor(1), a);
    EXPECT_EQ(chain->getHandler()->getProcessor(-1), nullptr);
    EXPECT_EQ(chain->getHandler()->getProcessor(2), nullptr);
    EXPECT_EQ(a->getParentProcessor(false), chain.get());

    const auto& stack = chain->getModulatorHandler().getActiveTimeVariantModulators();
    ASSERT_EQ(stack.size(), 2);
    EXPECT_EQ(stack[0], b) << "the walk follows the chain order";
    EXPECT_EQ(stack[1], a);

    ASSERT_EQ(main.events.size(), 2u);
    EXPECT_EQ(main.events[1].first, Chain::Handler::Listener::ProcessorAdded);
    EXPECT_EQ(main.events[1].second, b);
    ASSERT_EQ(secondary.events.size(), 2u);
    EXPECT_EQ(secondary.events[1].second, b);

    // With false the module leaves the chain but is not deleted. It belongs to the caller from
    // here on, so its state can still be checked before the delete below.
    chain->getHandler()->remove(b, false);

    ASSERT_EQ(main.events.size(), 3u);
    EXPECT_EQ(main.events[2].first, Chain::Handler::Listener::ProcessorDeleted);
    EXPECT_EQ(main.events[2].second, b);
    ASSERT_EQ(secondary.events.size(), 3u);
    EXPECT_EQ(secondary.events[2].second, nullptr) << "secondary listeners hear of the removal without the module";
    EXPECT_EQ(chain->getNumChildren(), 1);
    EXPECT_EQ(stack.size(), 1);
    EXPECT_FALSE(b->isLive());
    delete b;

    // The last event is Cleared with a null module, so a listener must not use the pointer
    // unchecked.
    chain->getHandler()->clear();
    EXPECT_EQ(main.events.back().first, Chain::Handler::Listener::Cleared);
    EXPECT_EQ(main.events.back().second, nullptr);
    EXPECT_EQ(chain->getNumChildren(), 0);
    EXPECT_FALSE(chain->needsProcessing());
    EXPECT_EQ(stack.size(), 0);

    chain->getHandler()->removeListener(&main);
    chain->getHandler()->removeSecondaryListener(&secondary);
}

TEST_F(ModulatorChainTest, ClearLeavesNothingToWalk)
{
    auto chain = makeChain(Modulation::GainMode);
    // One member of each kind, with one envelope made monophonic, so that each walked list has an
    // entry to lose.
    addVoiceStart(*chain, 0.5f, 1.0f);
    auto* env = addEnvelope(*chain, 1.0f, 1.0f);
    auto* mono = addEnvelope(*chain, 1.0f, 1.0f);
    mono->setAttribute(EnvelopeModulator::Monophonic, 1.0f, dispatch::DispatchType::dontSendNotification);
    addRamp(*chain, 1.0f, 0.0f, 1.0f);
    juce::ignoreUnused(env);

    chain->getHandler()->clear();

    for (bool p : {chain->needsProcessing(), chain->hasVoiceModulators(), chain->hasTimeModulators(),
                   chain->hasAnyEnvelopes(), chain->hasActiveVoiceStartModulators(),
                   chain->hasActiveMonophonicEnvelopes(), chain->hasPolyphonicModulators()})
        EXPECT_FALSE(p);

    EXPECT_EQ(chain->getVoiceStartModulators().size(), 0);
    // Without members both values fall back to the neutral 1 of gain, even for a voice that got no
    // note-on.
    EXPECT_EQ(chain->getConstantVoiceValue(0), 1.0f);
    EXPECT_EQ(chain->startVoice(0), 1.0f);
}

TEST_F(ModulatorChainTest, VoicesAndEventsReachTheRightMembers)
{
    auto chain = makeChain(Modulation::GainMode);
    auto* vs = addVoiceStart(*chain, 0.5f, 1.0f);
    auto* env = addEnvelope(*chain, 1.0f, 1.0f);
    auto* ramp = addRamp(*chain, 1.0f, 0.0f, 1.0f);
    auto* bypassedRamp = addRamp(*chain, 1.0f, 0.0f, 1.0f);
    bypassedRamp->setBypassed(true, dispatch::DispatchType::sendNotificationSync);

    std::vector<Modulator*> seen;
    // Called once for each active member the event reaches: vs, env and ramp, but not
    // bypassedRamp.
    chain->setEventCallback([&seen](Modulator* m, const RunaEvent&) { seen.push_back(m); });

    chain->handleEvent(noteOn(60));
    EXPECT_EQ(ramp->numEvents, 1);
    EXPECT_EQ(bypassedRamp->numEvents, 0);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(vs->getPendingValue(), 0.5f);

    chain->startVoice(1);
    EXPECT_EQ(vs->getVoiceStartValue(1), 0.5f);
    EXPECT_TRUE(chain->isPlaying(1));

    // With an active envelope in the chain, stopping does not end the voice by itself; the voice
    // plays as long as the envelope does. A value of 0 lets this one finish at once.
    env->setVoiceValue(1, 0.0f);
    chain->stopVoice(1);
    EXPECT_EQ(env->numStops, 1);
    EXPECT_EQ(vs->getVoiceStartValue(1), 0.5f) << "voice-start modulators are not told of stops";
    EXPECT_FALSE(chain->isPlaying(1)) << "the envelope decides";

    // Resetting the voice state starts the envelope again, here for voice 3, which makes the
    // second start; reset() below is counted on its own.
    chain->resetVoiceState(false, 3);
    EXPECT_EQ(env->numStarts, 2);
    chain->reset(3);
    EXPECT_EQ(env->numResets, 1);

    chain->allNotesOff();
    // One stop from stopVoice(1) and one for each voice index, whether it was started or not.
    EXPECT_EQ(env->numStops, 1 + NumVoices);

    chain->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    EXPECT_FALSE(chain->isPlaying(1));
    chain->allNotesOff();
    EXPECT_EQ(env->numStops, 1 + NumVoices) << "a bypassed chain stops nothing";
}

TEST_F(ModulatorChainTest, IsPlayingWithoutEnvelopesFollowsTheStartedVoices)
{
    // With no envelope to ask, the chain remembers the started voices itself and drops one as soon
    // as it is stopped.
    auto chain = makeChain(Modulation::GainMode);
    addVoiceStart(*chain, 0.5f, 1.0f);

    EXPECT_FALSE(chain->isPlaying(4));
    chain->startVoice(4);
    EXPECT_TRUE(chain->isPlaying(4));
    EXPECT_FALSE(chain->isPlaying(3));
    chain->stopVoice(4);
    EXPECT_FALSE(chain->isPlaying(4));
}

TEST_F(ModulatorChainTest, PreparationReachesEnvelopesAndTimeVariantsOnly)
{
    auto chain = makeChain(Modulation::GainMode);
    auto* vs = addVoiceStart(*chain, 0.5f, 1.0f);
    auto* env = addEnvelope(*chain, 1.0f, 1.0f);
    auto* ramp = addRamp(*chain, 1.0f, 0.0f, 1.0f);

    chain->prepareToPlay(48000.0, 128);

    EXPECT_EQ(env->getSampleRate(), 48000.0);
    EXPECT_EQ(ramp->getBlockSize(), 128);
    // Still the value of an unprepared module: a voice-start member gives one value per note and
    // is left out of the preparation.
    EXPECT_EQ(vs->getSampleRate(), -1.0);
    EXPECT_EQ(chain->getChainBlockSize(), 128);

    // a member added to a prepared chain is prepared at once
    auto* late = addRamp(*chain, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(late->getSampleRate(), 48000.0);
}

TEST_F(ModulatorChainTest, ModeChangesReplaceTheFactoryAndReachMembers)
{
    auto chain = makeChain(Modulation::GainMode);
    auto* ramp = addRamp(*chain, 1.0f, 0.0f, 1.0f);

    // Used only as an address to compare with, since setMode() puts a new factory in its place and
    // the old one may be gone.
    auto* before = chain->getFactoryType();
    chain->setMode(Modulation::GainMode);
    EXPECT_NE(chain->getFactoryType(), before) << "even the same mode replaces the factory";

    chain->setMode(Modulation::PitchMode);
    EXPECT_EQ(chain->getMode(), Modulation::PitchMode);
    EXPECT_EQ(ramp->getMode(), Modulation::PitchMode);
    EXPECT_EQ(chain->getColour().getARGB(), 0xff7559a4u);

    chain->setMode(Modulation::GainMode);
    EXPECT_EQ(chain->getColour().getARGB(), 0xffbe952cu);

    chain->setColour(juce::Colour(0xff00ff00u));
    EXPECT_EQ(chain->getColour().getARGB(), 0xff00ff00u);
}

TEST_F(ModulatorChainTest, VoiceStartChainsListOnlyVoiceStartTypes)
{
    auto chain = makeChain(Modulation::GainMode);
    EXPECT_EQ(chain->getFactoryType()->getNumTypes(), 24);

    // A value other than 1, so that the reset of the display value by setIsVoiceStartChain() can
    // be seen.
    chain->setOutputValue(0.3f);
    chain->setIsVoiceStartChain(true);
    EXPECT_EQ(chain->getFactoryType()->getNumTypes(), 9);
    EXPECT_EQ(chain->getOutputValue(), 1.0f);

    chain->setMode(Modulation::PanMode);
    EXPECT_EQ(chain->getFactoryType()->getNumTypes(), 24) << "a mode change installs the chain factory";

    chain->setIsVoiceStartChain(false);
    EXPECT_EQ(chain->getFactoryType()->getNumTypes(), 24);
}

TEST_F(ModulatorChainTest, ChainIdentityAndState)
{
    auto chain = makeChain(Modulation::GainMode, "GainModulation");

    EXPECT_EQ(chain->getType(), juce::Identifier("ModulatorChain"));
    EXPECT_EQ(chain->getName(), "Modulator Chain");
    EXPECT_EQ(chain->getDescription(), "chain");
    EXPECT_EQ(chain->getAttribute(0), -1.0f);
    EXPECT_EQ(chain->getAttribute(5), -1.0f);
    EXPECT_FALSE(chain->getEditorState(Processor::Visible));
    // Asked without an argument the chain names itself, so code going up through the parents must
    // not wait for a null here.
    EXPECT_EQ(chain->getParentProcessor(), chain.get());
}

TEST_F(ModulatorChainTest, RestoringAChainRecreatesItsMembers)
{
    auto source = makeChain(Modulation::GainMode, "Gain");
    auto* factory = source->getFactoryType();
    // Comes from the factory because loading creates members by type as well; only a listed type
    // can be restored.
    auto* constant = factory->createProcessor(juce::Identifier("Constant"), "Fixed");
    ASSERT_NE(constant, nullptr);
    source->getHandler()->add(constant, nullptr);
    dynamic_cast<Modulation*>(constant)->setIntensity(0.25f);
    source->setIntensity(0.8f);

    const auto tree = source->saveToValueTree();

    auto target = makeChain(Modulation::GainMode, "Gain");
    target->loadFromValueTree(tree);

    ASSERT_EQ(target->getNumChildren(), 1);
    EXPECT_EQ(target->getChild(0)->getId(), "Fixed");
    EXPECT_EQ(target->getChild(0)->getType(), juce::Identifier("Constant"));
    EXPECT_FLOAT_EQ(dynamic_cast<Modulation*>(target->getChild(0))->getIntensity(), 0.25f);
    EXPECT_FLOAT_EQ(target->getIntensity(), 0.8f);

    target->handleEvent(noteOn(60));
    // 1 - 0.25 + 0.25 * 0 = 0.75; the chain's own intensity of 0.8 is not part of a voice's start
    // value.
    EXPECT_NEAR(target->startVoice(0), 0.75f, 1e-6f) << "constant 0 at intensity 0.25";

    // a child type no factory lists stops the rebuild
    auto broken = tree.createCopy();
    broken.getChildWithName("ChildProcessors")
        .getChild(0)
        .setProperty("Type", "HardcodedTimeVariantModulator", nullptr);
    target->loadFromValueTree(broken);
    // The member from the first load is gone as well, so loading empties the chain before it
    // rebuilds.
    EXPECT_EQ(target->getNumChildren(), 0);
}

/** A voice-start modulator with one table. */
class TableVoiceStart : public TestVoiceStartModulator, public LookupTableProcessor
{
public:
    TableVoiceStart(MainController* mc, int mode)
        : Modulation(mode), TestVoiceStartModulator(mc, "Table", 4, mode), LookupTableProcessor(mc, 1)
    {
    }

    // Asks the table for its converter on each call, so it sees the one in place after the member
    // was added to the chain.
    juce::String yText(float tableValue) { return getTableUnchecked(0)->getYTextConverter()(tableValue); }
};

TEST_F(ModulatorChainTest, TableMembersShowTheirValuesAsTheChainAppliesThem)
{
    struct Case
    {
        const char* name;
        int mode;
        bool semitoneText;
        bool bipolar;
        float intensity;
        float tableValue;
        const char* expected;
    };

    // The text shows what the chain makes of a table value: gain 0.5 + 0.5 * 0.5 = 75%, bipolar
    // pitch (2 * 0.75 - 1) * 12 = 6 st, unipolar pitch 0.5 * 1 * 12 = 6 st, bipolar pan (2 * 0.25
    // - 1) * 100 = -50%.
    for (const auto& c : {Case{"gain: 1 - I + I x a", Modulation::GainMode, false, false, 0.5f, 0.5f, "75%"},
                          Case{"pitch, bipolar: centred", Modulation::PitchMode, true, true, 1.0f, 0.75f, "6.00 st"},
                          Case{"pitch, unipolar: I x a", Modulation::PitchMode, true, false, 0.5f, 1.0f, "6.00 st"},
                          Case{"pan, bipolar, default text", Modulation::PanMode, false, true, 1.0f, 0.25f, "-50%"}})
    {
        auto chain = makeChain(c.mode);

        if (c.semitoneText)
            chain->setTableValueConverter(&ModulatorTableTexts::semitones);

        auto* m = new TableVoiceStart(mc.get(), c.mode);
        m->setBipolar(c.bipolar);
        m->setIntensity(c.intensity);
        chain->getHandler()->add(m, nullptr);

        EXPECT_EQ(m->yText(c.tableValue), c.expected) << c.name;
    }
}

} // namespace
} // namespace test
} // namespace runa

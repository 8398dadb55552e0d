/*
 * Checks the timing, voice handling and saved state of the simple envelope by rendering raw gain
 * values and finding the sample where they reach 1 or 0. Most tests take an envelope prepared at
 * 48 kHz, start a voice, render past the attack, stop the voice and render past the release. Where
 * a key count or the attack chain matters, the note event goes in before the matching startVoice
 * or stopVoice call, since the envelope learns of keys only through handleEvent. Later tests cover
 * voice indices out of range, restoring from a value tree, creation by the factory and rendering
 * inside a modulation slot.
 */
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/modulators/TableEnvelope.h"
#include "tests/modules/modulators/TestModulators.h"

#include <functional>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

class SimpleEnvelopeTest : public ModulationTest
{
protected:
    // At this rate the 5 ms attack lasts 240 samples and a 10 ms release 480, the figures behind
    // the index windows and the 1/240 steps below.
    static constexpr double SampleRate = 48000.0;

    std::unique_ptr<SimpleEnvelope> makeEnvelope(bool linear = true)
    {
        auto e = std::make_unique<SimpleEnvelope>(mc.get(), "Env", NumVoices, Modulation::GainMode);
        e->setAttribute(SimpleEnvelope::LinearMode, linear ? 1.0f : 0.0f, dispatch::DispatchType::dontSendNotification);
        e->prepareToPlay(SampleRate, 512);
        return e;
    }

    /** The raw values of n samples of the voice (gain at intensity 1 passes
        them through). */
    static std::vector<float> render(SimpleEnvelope& e, int voice, int n)
    {
        // The destination starts at 1 because gain modulation multiplies into it; starting at 0
        // would hide the envelope completely.
        std::vector<float> destination(static_cast<size_t>(n), 1.0f), scratch(static_cast<size_t>(n), 0.0f);
        e.render(voice, destination.data(), scratch.data(), 0, n);
        return destination;
    }

    /** The index of the first value at or above (rising) or at or below
        (falling) the threshold, -1 if none. */
    static int firstIndex(const std::vector<float>& v, float threshold, bool rising)
    {
        // The comparisons are inclusive, so a threshold of exactly 1 or 0 finds the sample where
        // the stage ends. A result of -1 fails the lower bounds in the tests.
        for (size_t i = 0; i < v.size(); ++i)
            if (rising ? v[i] >= threshold : v[i] <= threshold)
                return static_cast<int>(i);

        return -1;
    }
};

TEST_F(SimpleEnvelopeTest, AttackAndReleaseTimesInBothModes)
{
    struct Case
    {
        const char* name;
        bool linear;
        int attackEndMin, attackEndMax;
        int releaseEndMin, releaseEndMax;
    };

    // The first rendered sample is already one step up (1/240), so a linear attack reaches 1 at
    // index 239 and a linear release reaches 0 at index 479. The windows leave a sample or two for
    // float rounding. The exponential release must end before the linear one, hence its upper
    // limit of 478.
    for (const auto& c : {Case{"linear 5 ms / 10 ms", true, 238, 241, 478, 481},
                          Case{"exponential ends the release early", false, 238, 241, 380, 478}})
    {
        auto e = makeEnvelope(c.linear);
        EXPECT_EQ(e->startVoice(2), 0.0f) << c.name;
        EXPECT_TRUE(e->isPlaying(2));

        // 300 samples outlast the 240 of the attack, so the last value belongs to the sustain. The
        // release below gets 600 for its 480 in the same way.
        const auto attack = render(*e, 2, 300);
        const int attackEnd = firstIndex(attack, 1.0f, true);
        EXPECT_GE(attackEnd, c.attackEndMin) << c.name;
        EXPECT_LE(attackEnd, c.attackEndMax) << c.name;
        EXPECT_EQ(attack.back(), 1.0f) << c.name << ": sustains at exactly 1";

        e->stopVoice(2);
        const auto release = render(*e, 2, 600);
        const int releaseEnd = firstIndex(release, 0.0f, false);
        EXPECT_GE(releaseEnd, c.releaseEndMin) << c.name;
        EXPECT_LE(releaseEnd, c.releaseEndMax) << c.name;
        // The voice becomes idle through rendering: stopVoice only begins the release, and the
        // state is read after the block that completes it.
        EXPECT_FALSE(e->isPlaying(2)) << c.name;
        EXPECT_EQ(release.back(), 0.0f);
    }
}

TEST_F(SimpleEnvelopeTest, AttackChainScalesTheAttackTimePerVoice)
{
    auto e = makeEnvelope();
    // A chain value of 0.5 shortens 240 samples to 120, so the top is expected at index 119,
    // inside the window of 118 to 121.
    auto* half = new TestVoiceStartModulator(mc.get(), "Half", NumVoices, Modulation::GainMode, 0.5f);
    e->getAttackChain().getHandler()->add(half, nullptr);

    e->handleEvent(noteOn(60)); // reaches the attack chain
    e->startVoice(0);

    const int attackEnd = firstIndex(render(*e, 0, 300), 1.0f, true);
    EXPECT_GE(attackEnd, 118);
    EXPECT_LE(attackEnd, 121);
}

TEST_F(SimpleEnvelopeTest, MonophonicWithoutRetriggerKeepsTheRunningEnvelope)
{
    auto e = makeEnvelope();
    const auto none = dispatch::DispatchType::dontSendNotification;
    e->setAttribute(EnvelopeModulator::Monophonic, 1.0f, none);
    e->setAttribute(EnvelopeModulator::Retrigger, 0.0f, none);

    e->handleEvent(noteOn(60));
    e->startVoice(0);
    // Rendering past the attack brings the shared envelope to 1. The second key can then tell a
    // kept envelope (1) from a restarted one (close to 0).
    render(*e, 0, 300);

    e->handleEvent(noteOn(62));
    EXPECT_EQ(e->startVoice(1), 1.0f) << "the second key only reads the running value";
    EXPECT_EQ(render(*e, 1, 16).front(), 1.0f);

    // The note-off comes before stopVoice so that the count of held keys is current when the
    // envelope decides whether to release. With key 62 still down, it must stay at 1.
    e->handleEvent(noteOff(60));
    e->stopVoice(0);
    const auto held = render(*e, 0, 64);
    EXPECT_EQ(held.back(), 1.0f) << "one key is still held";
    EXPECT_TRUE(e->isPlaying(0));

    e->handleEvent(noteOff(62));
    e->stopVoice(1);
    // With the last key gone the release runs, and 600 samples are enough for its 480. Voice 1 can
    // show this because both voices read the one monophonic state.
    EXPECT_EQ(render(*e, 1, 600).back(), 0.0f);
}

TEST_F(SimpleEnvelopeTest, MonophonicRetriggerContinuesFromTheCurrentValue)
{
    auto e = makeEnvelope();
    e->setAttribute(EnvelopeModulator::Monophonic, 1.0f, dispatch::DispatchType::dontSendNotification);

    e->handleEvent(noteOn(60));
    e->startVoice(0);
    // 120 of 240 steps give about 0.5.
    const auto first = render(*e, 0, 120); // half way up

    e->handleEvent(noteOn(62));
    e->startVoice(1);
    const auto second = render(*e, 1, 4);

    // The next step from 0.5 gives about 0.504, whereas a restart would give 1/240, about 0.004.
    // The tolerance of 1e-4 is far smaller than a single step.
    EXPECT_NEAR(second[0], first.back() + 1.0f / 240.0f, 1e-4f) << "no restart from 0";
}

TEST_F(SimpleEnvelopeTest, NegativeTimesAndResets)
{
    auto e = makeEnvelope();
    e->setAttribute(SimpleEnvelope::Release, -5.0f, dispatch::DispatchType::dontSendNotification);
    // A negative time is stored as 0, so reading it back does not return -5.
    EXPECT_EQ(e->getAttribute(SimpleEnvelope::Release), 0.0f);

    e->startVoice(1);
    render(*e, 1, 300);
    e->stopVoice(1);
    EXPECT_EQ(render(*e, 1, 2)[0], 0.0f) << "a release of 0 ends in one sample";

    e->startVoice(3);
    // Ten samples leave the voice early in its attack, at about 0.04, so the silence after reset
    // cannot come from a finished envelope.
    render(*e, 3, 10);
    e->reset(3);
    EXPECT_FALSE(e->isPlaying(3));
    EXPECT_EQ(render(*e, 3, 4)[0], 0.0f);

    // An index that names no parameter reads as -1, for the current value and for the default
    // alike.
    EXPECT_EQ(e->getAttribute(9), -1.0f);
    EXPECT_EQ(e->getDefaultAttribute(9), -1.0f);
    EXPECT_EQ(e->getDefaultAttribute(SimpleEnvelope::Attack), 5.0f);
}

TEST_F(SimpleEnvelopeTest, EnvelopesIgnoreAVoiceWithoutAState)
{
    // Each entry builds a fresh envelope, which the loop below takes into a unique_ptr. One
    // sequence of calls can so be run on three unrelated classes through their common base.
    const std::pair<const char*, std::function<EnvelopeModulator*()>> envelopes[] = {
        {"simple", [this] { return new SimpleEnvelope(mc.get(), "E", NumVoices, Modulation::GainMode); }},
        {"AHDSR", [this] { return new AhdsrEnvelope(mc.get(), "E", NumVoices, Modulation::GainMode); }},
        {"table", [this] { return new TableEnvelope(mc.get(), "E", NumVoices, Modulation::GainMode); }},
    };

    for (const auto& [name, create] : envelopes)
    {
        std::unique_ptr<EnvelopeModulator> e(create());
        e->prepareToPlay(SampleRate, 512);

        // Valid voices run from 0 to NumVoices - 1, here 0 to 7. Index 8 is the first one past the
        // end and 108 lies well beyond it.
        for (int voice : {NumVoices, NumVoices + 100})
        {
            EXPECT_EQ(e->startVoice(voice), 0.0f) << name;
            e->stopVoice(voice);
            e->reset(voice);
            EXPECT_FALSE(e->isPlaying(voice)) << name;
        }

        e->startVoice(0);
        EXPECT_TRUE(e->isPlaying(0)) << name << ": the real voices still work";
    }
}

TEST_F(SimpleEnvelopeTest, RestoredModeAppliesWithoutANewPreparation)
{
    auto e = makeEnvelope(true);
    e->startVoice(0);
    render(*e, 0, 300);

    // The state is taken from a sounding voice and loaded back with only the mode changed.
    // prepareToPlay is not called again, so loading itself has to bring the release into line with
    // the new mode.
    auto tree = e->saveToValueTree();
    tree.setProperty("LinearMode", false, nullptr);
    e->loadFromValueTree(tree);
    EXPECT_EQ(e->getAttribute(SimpleEnvelope::LinearMode), 0.0f);

    e->stopVoice(0);
    const auto release = render(*e, 0, 600);
    EXPECT_EQ(release.back(), 0.0f);
    EXPECT_FALSE(e->isPlaying(0)) << "the exponential release coefficients were installed";

    // A tree without the property must switch the mode back to linear, not leave the exponential
    // mode loaded just before.
    tree.removeProperty("LinearMode", nullptr);
    e->loadFromValueTree(tree);
    EXPECT_EQ(e->getAttribute(SimpleEnvelope::LinearMode), 1.0f) << "missing reads as linear";
}

TEST_F(SimpleEnvelopeTest, FactoryAndState)
{
    EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, parent);
    // The factory returns a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<Processor> p(f.createProcessor(juce::Identifier("SimpleEnvelope"), "Env"));
    ASSERT_NE(p, nullptr);

    auto* e = dynamic_cast<SimpleEnvelope*>(p.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getName(), "Simple Envelope");
    EXPECT_EQ(e->getNumFixedChains(), 1);
    EXPECT_EQ(e->getChild(0)->getId(), "Attack Time Modulation");
    EXPECT_TRUE(e->getAttackChain().isVoiceStartChain());
    EXPECT_EQ(e->getAttackChain().getColour().getARGB(), 0xffff0000u);

    // These values differ from the defaults (the attack's is 5), so the copy can match them only
    // by having loaded them.
    e->setAttribute(SimpleEnvelope::Attack, 20.0f, dispatch::DispatchType::dontSendNotification);
    e->setAttribute(SimpleEnvelope::Release, 30.0f, dispatch::DispatchType::dontSendNotification);
    e->getAttackChain().setIntensity(0.5f);

    SimpleEnvelope copy(mc.get(), "Env", NumVoices, Modulation::GainMode);
    copy.loadFromValueTree(e->saveToValueTree());
    EXPECT_EQ(copy.getAttribute(SimpleEnvelope::Attack), 20.0f);
    EXPECT_EQ(copy.getAttribute(SimpleEnvelope::Release), 30.0f);
    EXPECT_EQ(copy.getAttribute(SimpleEnvelope::LinearMode), 1.0f);
    EXPECT_EQ(copy.getAttackChain().getIntensity(), 0.5f) << "the attack chain is restored by its ID";
}

TEST_F(SimpleEnvelopeTest, RendersThroughAGainSlot)
{
    // Here the envelope runs as it would inside a sound generator: the slot forwards the events,
    // starts the voice and keeps the rendered values.
    ModulatorChain::BufferedChain::Setup s;
    s.parent = parent;
    s.chainId = "GainModulation";
    ModulatorChain::BufferedChain slot(s);

    auto* e = slot.getChain()->getFactoryType()->createProcessor(juce::Identifier("SimpleEnvelope"), "Env");
    ASSERT_NE(e, nullptr);
    slot.getChain()->getHandler()->add(e, nullptr);
    slot.prepareToPlay(SampleRate, 64);

    slot.handleEvent(noteOn(60));
    // The envelope starts at 0, yet the slot returns 1: its moving values are not part of the
    // constant and arrive through the voice buffer.
    EXPECT_EQ(slot.startVoice(0), 1.0f) << "the constant voice value";
    slot.calculateVoiceValues(0, 0, 64);

    const float* v = slot.getVoiceValues(0);
    ASSERT_NE(v, nullptr);
    // Sample i holds (i + 1) / 240, so the block runs from about 0.004 to 64 / 240, about 0.267.
    // It ends in mid-attack, which is why the voice still plays.
    EXPECT_NEAR(v[0], 1.0f / 240.0f, 1e-5f);
    EXPECT_NEAR(v[63], 64.0f / 240.0f, 1e-4f);
    EXPECT_TRUE(slot.getChain()->isPlaying(0));
}

} // namespace
} // namespace test
} // namespace runa

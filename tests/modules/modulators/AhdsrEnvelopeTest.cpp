// The AHDSR envelope: its segments through the shared core, the voice-start
// chains, monophonic modes, the sustain ramp, its display ring buffer and
// its state.

#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "tests/modules/modulators/TestModulators.h"
#include "ui/data/AhdsrGraph.h"

#include <cmath>
#include <thread>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

// Attribute changes in these tests are made without notifying listeners.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

// The helpers hold no state of their own. A test makes an envelope, changes attributes, starts a
// voice and then renders, and each render call continues where the voice's last one stopped.
class AhdsrEnvelopeTest : public ModulationTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 512;

    // The state is loaded before prepareToPlay, so times in milliseconds must be turned into
    // samples once the rate is known.
    std::unique_ptr<AhdsrEnvelope> makeEnvelope(double rate = Rate)
    {
        // as the factory and a restore without curves make it
        auto e = std::make_unique<AhdsrEnvelope>(mc.get(), "Env", NumVoices, Modulation::GainMode);
        e->loadFromValueTree(defaults());
        e->prepareToPlay(rate, BlockSize);
        return e;
    }

    /** A state with every attribute at its default. */
    static juce::ValueTree defaults()
    {
        juce::ValueTree v("Processor");
        v.setProperty("Type", "AHDSR", nullptr);
        v.setProperty("ID", "Env", nullptr);

        for (const auto& [key, value] : {std::pair<const char*, float>{"Attack", 20.0f},
                                         {"Hold", 10.0f},
                                         {"Decay", 300.0f},
                                         {"Release", 20.0f},
                                         {"EcoMode", 1.0f}})
            v.setProperty(key, value, nullptr);

        return v;
    }

    /** The raw values of n samples of the voice, block by block. */
    static std::vector<float> render(AhdsrEnvelope& e, int voice, int n)
    {
        std::vector<float> out;
        std::vector<float> destination(BlockSize), scratch(BlockSize);

        while (static_cast<int>(out.size()) < n)
        {
            const int num = juce::jmin(BlockSize, n - static_cast<int>(out.size()));
            // The buffer is set back to 1 for every block, so that no block starts from the output
            // of the one before.
            std::fill(destination.begin(), destination.end(), 1.0f);
            e.render(voice, destination.data(), scratch.data(), 0, num);
            out.insert(out.end(), destination.begin(), destination.begin() + num);
        }

        return out;
    }

    // Returns -1 if the threshold is never reached, which then fails the caller's lower bound.
    static int firstIndexAtOrAbove(const std::vector<float>& v, float threshold)
    {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] >= threshold)
                return static_cast<int>(i);

        return -1;
    }
};

TEST_F(AhdsrEnvelopeTest, DefaultsRiseIn20MillisecondsAndReleaseToIdle)
{
    auto e = makeEnvelope();
    EXPECT_EQ(e->getAttribute(AhdsrEnvelope::AttackCurve), 1.0f) << "a restore without curves takes 1";

    // Replaces the curve of 1 that the restore has just set, before the voice starts.
    e->setAttribute(AhdsrEnvelope::AttackCurve, 0.0f, None);
    e->startVoice(0);

    const auto attack = render(*e, 0, 2000);
    const int full = firstIndexAtOrAbove(attack, 0.9999f);
    // 20 ms at 44100 Hz are 882 samples. The threshold lies just below 1, so a few samples of
    // slack are allowed.
    EXPECT_GE(full, 879);
    EXPECT_LE(full, 883);
    // The defaults do contain 10 ms of hold and 300 ms of decay, but with sustain at the peak
    // level there is nothing to decay to, and both are skipped.
    EXPECT_EQ(e->getStateForVoice(0)->state.current_state, AhdsrEnvelope::State::Sustain) << "no hold, no decay";
    EXPECT_EQ(attack.back(), 1.0f);

    e->stopVoice(0);
    const auto release = render(*e, 0, 2000);
    // The release also takes 882 samples, so sample 1500 is well past its end.
    EXPECT_LT(release[1500], 0.001f);
    EXPECT_FALSE(e->isPlaying(0));
}

TEST_F(AhdsrEnvelopeTest, SegmentCases)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> attributes;
        int samples;
        int expectedState;
        float expectedValue;
    };

    // A row that expects Hold lowers Sustain to -20 dB, since the hold is skipped when sustain
    // equals the peak. With zero attack, 100 samples still lie inside the 441 samples of a 10 ms
    // hold. The first row must reach Idle without stopVoice: a voice that decays to -100 dB would
    // otherwise sustain silence. -6 dB is a gain of about 0.501.
    const Case cases[] = {
        {"sustain -100 dB ends without a note-off",
         {{AhdsrEnvelope::Sustain, -100.0f}, {AhdsrEnvelope::AttackLevel, 0.0f}, {AhdsrEnvelope::Decay, 50.0f}},
         44100,
         AhdsrEnvelope::State::Idle,
         0.0f},
        {"a sustain below the attack level decays to it",
         {{AhdsrEnvelope::Sustain, -6.0f}, {AhdsrEnvelope::Decay, 20.0f}},
         44100,
         AhdsrEnvelope::State::Sustain,
         std::pow(10.0f, -6.0f / 20.0f)},
        {"zero attack jumps to the level and holds",
         {{AhdsrEnvelope::Attack, 0.0f}, {AhdsrEnvelope::Sustain, -20.0f}},
         100,
         AhdsrEnvelope::State::Hold,
         1.0f},
        {"Hold 40000 is held for 30 s",
         {{AhdsrEnvelope::Hold, 40000.0f}, {AhdsrEnvelope::Sustain, -20.0f}},
         44100,
         AhdsrEnvelope::State::Hold,
         1.0f},
    };

    for (const auto& c : cases)
    {
        auto e = makeEnvelope();

        for (const auto& [index, value] : c.attributes)
            e->setAttribute(index, value, None);

        e->startVoice(1);
        const auto v = render(*e, 1, c.samples);
        EXPECT_EQ(e->getStateForVoice(1)->state.current_state, c.expectedState) << c.name;
        EXPECT_NEAR(v.back(), c.expectedValue, 2e-3f) << c.name;
    }

    // The last row above renders only one second, so it cannot show the limit. Here the stored
    // time is checked directly: 40000 is held at 30000 ms, which is 1323000 samples.
    auto e = makeEnvelope();
    e->setAttribute(AhdsrEnvelope::Hold, 40000.0f, None);
    EXPECT_EQ(e->getAttribute(AhdsrEnvelope::Hold), 30000.0f);
    EXPECT_EQ(static_cast<float>(e->holdTimeSamples), 30.0f * 44100.0f);
}

// The hold time is loaded while no sample rate has been set, so prepareToPlay has to work out its
// sample count. At 96000 Hz, 10 ms are 960 samples; a count left at 44100 Hz would give 441.
TEST_F(AhdsrEnvelopeTest, HoldRestoredBeforePrepareFollowsTheRate)
{
    AhdsrEnvelope e(mc.get(), "Env", NumVoices, Modulation::GainMode);
    auto tree = defaults();
    // Without a lower sustain there would be no hold to measure.
    tree.setProperty("Sustain", -20.0f, nullptr);
    e.loadFromValueTree(tree);
    e.prepareToPlay(96000.0, BlockSize);

    e.startVoice(0);
    const auto v = render(e, 0, 4000);

    // the attack of 20 ms (1920 samples), then 960 samples of hold
    int holdStart = -1, decayStart = -1;

    // Takes the first sample at full level as the start of the hold and the first one below it
    // after that as the start of the decay.
    for (int i = 0; i < 4000; ++i)
    {
        if (holdStart < 0 && v[static_cast<size_t>(i)] >= 1.0f)
            holdStart = i;

        if (holdStart >= 0 && v[static_cast<size_t>(i)] < 1.0f)
        {
            decayStart = i;
            break;
        }
    }

    // Using the difference leaves the exact length of the attack out of the result. If no decay is
    // found, decayStart is still -1 and the check fails.
    EXPECT_NEAR(decayStart - holdStart, 960, 2);
}

TEST_F(AhdsrEnvelopeTest, ASustainChangeRampsAcrossTheNextBlock)
{
    auto e = makeEnvelope();
    e->startVoice(0);
    // 2048 samples are four blocks, more than twice the attack of 882 samples.
    render(*e, 0, 2048);
    ASSERT_EQ(e->getStateForVoice(0)->state.current_state, AhdsrEnvelope::State::Sustain);

    e->setAttribute(AhdsrEnvelope::Sustain, -6.0f, None);
    const auto ramp = render(*e, 0, BlockSize);
    const float target = std::pow(10.0f, -6.0f / 20.0f);

    // The ramp is linear over the 512 samples: it starts at the old level, is halfway (about 0.75)
    // at sample 256, is still above the target at sample 511, and meets it at the first sample of
    // the next block.
    EXPECT_FLOAT_EQ(ramp[0], 1.0f);
    EXPECT_NEAR(ramp[256], 1.0f + (target - 1.0f) * 0.5f, 1e-5f);
    EXPECT_GT(ramp[511], target);
    EXPECT_NEAR(render(*e, 0, 4)[0], target, 1e-6f) << "then it holds the new level";
}

TEST_F(AhdsrEnvelopeTest, ChainsScaleTheirVoice)
{
    auto e = makeEnvelope();
    auto* level = new TestVoiceStartModulator(mc.get(), "Half", NumVoices, Modulation::GainMode, 0.5f);
    e->getInternalChain(AhdsrEnvelope::AttackLevelChain)->getHandler()->add(level, nullptr);
    // With sustain at a gain of 0.1, the maximum found below can only be the attack peak.
    e->setAttribute(AhdsrEnvelope::Sustain, -20.0f, None);

    e->handleEvent(noteOn(60));
    e->startVoice(0);
    const auto halved = render(*e, 0, 2000);
    EXPECT_NEAR(*std::max_element(halved.begin(), halved.end()), 0.5f, 1e-4f);

    // a second voice started without the chain's value takes the full peak
    level->value = 1.0f;
    e->handleEvent(noteOn(62));
    e->startVoice(1);
    const auto full = render(*e, 1, 2000);
    EXPECT_NEAR(*std::max_element(full.begin(), full.end()), 1.0f, 1e-4f);

    EXPECT_EQ(e->getNumChildren(), 5);
    EXPECT_EQ(e->getChild(0)->getId(), "Attack Time");
    EXPECT_EQ(e->getChild(4)->getId(), "Release Time");
    EXPECT_TRUE(e->getInternalChain(AhdsrEnvelope::SustainLevelChain)->isVoiceStartChain());
    // The converter shows a chain value as a share of the current attack time: 0.5 of 20 ms.
    EXPECT_EQ(e->getInternalChain(AhdsrEnvelope::AttackTimeChain)->getTableValueConverter()(0.5f), "10 ms");
}

TEST_F(AhdsrEnvelopeTest, MonophonicModes)
{
    struct Case
    {
        const char* name;
        float retrigger;
        int expectedState; // after the second key
        bool restartsFromZero;
    };

    // The second key arrives while the first is still held. Without retrigger the state stays
    // where it was; with it the attack begins again, but from the present level, so there is no
    // jump to 0.
    for (const auto& c : {Case{"retrigger off keeps the running envelope", 0.0f, AhdsrEnvelope::State::Sustain, false},
                          Case{"retrigger on continues from the value", 1.0f, AhdsrEnvelope::State::Attack, false}})
    {
        auto e = makeEnvelope();
        e->setAttribute(EnvelopeModulator::Monophonic, 1.0f, None);
        e->setAttribute(EnvelopeModulator::Retrigger, c.retrigger, None);
        e->setAttribute(AhdsrEnvelope::Sustain, -6.0f, None);

        e->handleEvent(noteOn(60));
        e->startVoice(0);
        // Attack, hold and decay take 882 + 441 + 13230 samples, about 14550, so after 20000 the
        // envelope is in its sustain.
        render(*e, 0, 20000);

        e->handleEvent(noteOn(62));
        const float first = e->startVoice(1);
        EXPECT_EQ(e->getStateForVoice(1)->state.current_state, c.expectedState) << c.name;
        // The sustain of -6 dB is a gain of about 0.5, so anything above 0.4 shows that the level
        // was carried over.
        EXPECT_GT(first, 0.4f) << c.name << ": not from 0";

        // releasing one key keeps it going, releasing all releases it
        e->handleEvent(noteOff(60));
        EXPECT_NE(e->getStateForVoice(0)->state.current_state, AhdsrEnvelope::State::Release) << c.name;
        e->handleEvent(noteOff(62));
        EXPECT_EQ(e->getStateForVoice(0)->state.current_state, AhdsrEnvelope::State::Release) << c.name;
        // In monophonic mode isPlaying stays true even during the release, so it cannot be used to
        // tell whether the envelope has ended. Compare the polyphonic voice in the first test,
        // which reports false.
        EXPECT_TRUE(e->isPlaying(0)) << c.name << ": always while monophonic";
    }
}

TEST_F(AhdsrEnvelopeTest, AttributesAndState)
{
    auto e = makeEnvelope();

    // EcoMode cannot be switched off: writing 0 is ignored and it still reads 1.
    e->setAttribute(AhdsrEnvelope::EcoMode, 0.0f, None);
    EXPECT_EQ(e->getAttribute(AhdsrEnvelope::EcoMode), 1.0f);
    EXPECT_EQ(e->getAttribute(11), -1.0f);
    EXPECT_EQ(e->getDefaultAttribute(11), -1.0f);
    EXPECT_EQ(e->getDefaultAttribute(AhdsrEnvelope::Decay), 300.0f);

    e->setAttribute(AhdsrEnvelope::Sustain, -200.0f, None);
    EXPECT_EQ(e->getAttribute(AhdsrEnvelope::Sustain), -100.0f);
    e->setAttribute(AhdsrEnvelope::Decay, 0.0f, None);
    EXPECT_EQ(e->getAttribute(AhdsrEnvelope::Decay), 1.0f) << "decay and release at least 1 ms";

    // a voice past the states is ignored
    EXPECT_EQ(e->startVoice(NumVoices + 3), 0.0f);
    EXPECT_FALSE(e->isPlaying(NumVoices + 3));
    e->stopVoice(NumVoices + 3);
    e->reset(NumVoices + 3);

    // All nine lie within the attribute limits, so a difference after the restore must come from
    // saving or loading and not from clamping.
    const float values[] = {35.0f, -3.0f, 12.0f, 250.0f, -9.0f, 40.0f, 0.3f, 0.6f, 1.0f};

    for (int i = 0; i < 9; ++i)
        e->setAttribute(AhdsrEnvelope::Attack + i, values[i], None);

    // the curves are written first, then the times and levels
    const auto tree = e->saveToValueTree();
    juce::StringArray keys;

    // A ValueTree keeps its properties in the order they were added, which makes the write order
    // visible here.
    for (int i = 0; i < tree.getNumProperties(); ++i)
        keys.add(tree.getPropertyName(i).toString());

    EXPECT_EQ(keys.indexOf("DecayCurve"), keys.indexOf("AttackCurve") + 1);
    EXPECT_EQ(keys.indexOf("Attack"), keys.indexOf("DecayCurve") + 1);
    EXPECT_EQ(keys.indexOf("EcoMode"), keys.size() - 1);

    AhdsrEnvelope copy(mc.get(), "Env", NumVoices, Modulation::GainMode);
    copy.loadFromValueTree(tree);

    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(copy.getAttribute(AhdsrEnvelope::Attack + i), values[i], 1e-4f) << i;

    auto bare = defaults();
    // The copy still has a Hold of 12 from the load before, so reading 0 proves that a missing key
    // resets the value and does not keep the old one.
    bare.removeProperty("Hold", nullptr);
    copy.loadFromValueTree(bare);
    EXPECT_EQ(copy.getAttribute(AhdsrEnvelope::Hold), 0.0f) << "missing keys read 0";
    EXPECT_EQ(copy.getAttribute(AhdsrEnvelope::DecayCurve), 1.0f);

    EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, parent);
    std::unique_ptr<Processor> created(f.createProcessor(juce::Identifier("AHDSR"), "A"));
    ASSERT_NE(dynamic_cast<AhdsrEnvelope*>(created.get()), nullptr);
    EXPECT_EQ(created->getName(), "AHDSR Envelope");
    // The same attribute has two starting values: 0 for an envelope fresh from the factory, and 1
    // after restoring a state that has no curves.
    EXPECT_EQ(created->getAttribute(AhdsrEnvelope::AttackCurve), 0.0f) << "a new envelope has curves of 0";
}

TEST_F(AhdsrEnvelopeTest, TheRingBufferShowsTheSettingsAndThePosition)
{
    auto e = makeEnvelope();
    auto* rb = e->getRingBuffer();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->getPropertyIndex(), AhdsrRingBufferProperties::PropertyIndex);
    EXPECT_NE(dynamic_cast<AhdsrRingBufferProperties*>(rb->getPropertyObject().get()), nullptr);
    EXPECT_EQ(rb->getReadBuffer().getNumSamples(), 9);
    EXPECT_EQ(e->getDisplayBlockLimit(), 3) << "44100 / 512 / 30, rounded";

    e->setAttribute(AhdsrEnvelope::Attack, 123.0f, None);
    e->setAttribute(AhdsrEnvelope::Sustain, -12.0f, None);
    float values[9] = {};
    e->getDisplayValues(values);
    // The attribute changes above reach the display values without any rendering.
    EXPECT_EQ(values[0], 123.0f);
    EXPECT_EQ(values[4], -12.0f) << "levels in dB";

    // a busy ring buffer skips the message, never the attribute
    std::atomic<bool> holding{false}, release{false};
    std::thread writer(
        [&]
        {
            const ReadWriteSpinLock::ScopedWriteLock sl(rb->getDataLock());
            holding = true;

            while (!release.load())
                std::this_thread::yield();
        });

    // Waits until the lock is really taken; otherwise setAttribute could run first and meet no
    // busy buffer.
    while (!holding.load())
        std::this_thread::yield();

    e->setAttribute(AhdsrEnvelope::Release, 77.0f, None);
    release = true;
    writer.join();
    EXPECT_EQ(e->getAttribute(AhdsrEnvelope::Release), 77.0f);

    // the display follows the last started voice
    e->setLastStartedVoice(2);
    e->startVoice(2);
    // Three blocks match the display block limit of 3 checked above. They are 1536 samples, while
    // the attack of 123 ms lasts about 5424, so the state shown is still Attack.
    render(*e, 2, BlockSize * 3);
    EXPECT_EQ(e->getLastDisplayedState(), AhdsrEnvelope::State::Attack);
    e->reset(2);
    // The reset shows at once, with no further block rendered.
    EXPECT_EQ(e->getLastDisplayedState(), AhdsrEnvelope::State::Idle);
}

} // namespace
} // namespace test
} // namespace runa

// Sound generator voices: start events, volume and pitch fades, the kill fade,
// the end test, the reset and the gain modulation helper.

#include "core/util/FloatSanitizers.h"
#include "modules/synth/UniformVoiceHandler.h"
#include "tests/modules/synth/TestSynths.h"

#include <cmath>
#include <limits>
#include <vector>

namespace runa
{
namespace test
{

namespace
{

/** A voice that writes left 1 and right 3 and applies the gain modulation
    with or without copying the left channel. */
class LeftOnlyVoice : public TestVoice
{
public:
    using TestVoice::TestVoice;

    // Both channels get different constants, so a test can tell whether the right output came from
    // the copied left channel or from its own data. With the copy on, the right channel's 3 never
    // reaches the output.
    void computeBlock(int s, int n) override
    {
        juce::FloatVectorOperations::fill(voiceBuffer.getWritePointer(0, s), 1.0f, n);
        juce::FloatVectorOperations::fill(voiceBuffer.getWritePointer(1, s), 3.0f, n);
        applyGainModulation(s, n, copyLeftToRight);
    }

    bool copyLeftToRight = true;
};

/** A voice that ends itself in its first block (like a sample that ran
    out). */
class OneShotVoice : public TestVoice
{
public:
    using TestVoice::TestVoice;

    void computeBlock(int s, int n) override
    {
        TestVoice::computeBlock(s, n);
        // The reset comes after the base class has written the block, so the voice turns idle
        // while its caller is still in the middle of rendering it.
        resetVoice();
    }
};

/** A gate that plays a voice from its start until its stop or reset. */
class ResettingGate : public TestEnvelope
{
public:
    // Modulation is a virtual base, so this most derived class has to initialise it itself, with
    // the same mode it hands to TestEnvelope. The gate vector is indexed by voice, so numVoices
    // must cover each voice index of the owning synth.
    ResettingGate(MainController* mc, int numVoices, float value)
        : Modulation(Modulation::GainMode), TestEnvelope(mc, "Gate", numVoices, Modulation::GainMode, value),
          gate(static_cast<size_t>(numVoices))
    {
    }

    float startVoice(int voiceIndex) override
    {
        gate[static_cast<size_t>(voiceIndex)] = true;
        return TestEnvelope::startVoice(voiceIndex);
    }

    // Stopping closes the gate at once, with no release phase. After a note-off this envelope
    // therefore gives no reason to keep the voice alive.
    void stopVoice(int voiceIndex) override { gate[static_cast<size_t>(voiceIndex)] = false; }
    void reset(int voiceIndex) override { gate[static_cast<size_t>(voiceIndex)] = false; }
    bool isPlaying(int voiceIndex) const override { return gate[static_cast<size_t>(voiceIndex)]; }

private:
    std::vector<bool> gate;
};

/** A sound generator whose voices are of type V, with a gate of the given
    value in its gain chain. */
template <typename V>
class SynthOf : public ModulatorSynth
{
public:
    SynthOf(MainController* mc, const juce::String& id, int numVoices, float envelopeValue = 1.0f)
        : ModulatorSynth(mc, id, numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice(new V(this));

        addSound(new TestSound());
        finishChainSetup();
        // The envelope is added after finishChainSetup() and gets the same voice count as the
        // synth, which keeps its per-voice flags in step with the voices created above.
        getGainChain()->getHandler()->add(new ResettingGate(mc, numVoices, envelopeValue), nullptr);
    }

    juce::Identifier getType() const override { return "SynthOf"; }
    juce::String getDescription() const override { return "test synth"; }

    V* voice(int i) const { return dynamic_cast<V*>(getVoice(i)); }
};

class SynthVoiceTest : public SynthRenderTest
{
protected:
    /** A prepared synth with one voice playing note 60 (event id 1). */
    TestSynth* startOneVoice(double sampleRate = SampleRate, RunaEvent note = makeNote(true, 60, 1))
    {
        auto* s = make<TestSynth>("Synth", 4);
        // With a synth gain of 1, output samples can be compared directly with the expected fade
        // and kill gains.
        s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        s->prepareToPlay(sampleRate, BlockSize);
        // One rendered sample is enough to consume the note-on and start the voice. Tests set
        // their fades after this, because a start event sets the fade gain and pitch factor anew.
        render(*s, {note}, 1);
        return s;
    }

    /** Fills both channels of the voice buffer with 1 over [0, n). */
    static void fillOnes(ModulatorSynthVoice& v, int n)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(v.getVoiceBuffer().getWritePointer(c), 1.0f, n);
    }
};

} // namespace

//==============================================================================
TEST(SynthVoiceRampTest, ARampOfKStepsLandsExactlyOnItsTarget)
{
    struct Case
    {
        double start, target;
        int steps;
    };

    // steps chosen so that (target - start) / steps is not exact in binary
    const Case cases[] = {{1.0, 0.0, 3}, {0.1, 0.7, 7}, {1.0, 2.0, 4800}, {2.0, 0.001, 13}, {0.5, 0.5, 5}};

    // The last case has equal start and target but must still run for all its 5 steps: a ramp is
    // finished by its step count, not by its value.
    for (const auto& c : cases)
    {
        ModulatorSynthVoice::LinearRamp<double> r;
        r.setCurrentAndTarget(c.start);
        r.rampTo(c.target, c.steps);

        double last = c.start;

        for (int i = 0; i < c.steps; ++i)
        {
            EXPECT_TRUE(r.isRunning());
            last = r.getNext();
        }

        // The comparison is exact on purpose. Adding a rounded step such as -1/3 three times can
        // leave a small remainder, and a fade to 0 that ended on such a remainder would miss the
        // voice's test for exactly zero.
        EXPECT_EQ(last, c.target) << c.start << " -> " << c.target << " in " << c.steps;
        EXPECT_FALSE(r.isRunning());
        EXPECT_EQ(r.getNext(), c.target);
    }
}

TEST(SynthVoiceRampTest, RestartsOnlyForANewTargetOrStepCount)
{
    ModulatorSynthVoice::LinearRamp<float> r;
    r.setCurrentAndTarget(1.0f);
    r.rampTo(0.0f, 4);
    r.getNext(); // 0.75

    // the same ramp again keeps running from where it is
    r.rampTo(0.0f, 4);
    // One of the 4 steps is used up, so 3 remain. A restart from 0.75 would set the countdown to 4
    // and make the next value 0.5625 instead of 0.5.
    EXPECT_EQ(r.countdown, 3);
    EXPECT_FLOAT_EQ(r.getNext(), 0.5f);

    // a new step count restarts from the current value
    r.rampTo(0.0f, 2);
    // The new ramp covers the remaining 0.5 in 2 steps of -0.25, giving 0.25 and then 0.
    EXPECT_EQ(r.countdown, 2);
    EXPECT_FLOAT_EQ(r.getNext(), 0.25f);
    EXPECT_FLOAT_EQ(r.getNext(), 0.0f);

    // no steps jump
    r.rampTo(0.8f, 0);
    EXPECT_FALSE(r.isRunning());
    EXPECT_EQ(r.current, 0.8f);
}

//==============================================================================
TEST_F(SynthVoiceTest, StartEventSetsTheFadeGainAndPitchFactor)
{
    struct Case
    {
        int gainDb, semitones, cents;
        float fadeGain;
        double pitchFactor;
    };

    // Gain follows 10^(dB / 20), so -6 dB gives 10^-0.3, about 0.501. The bottom value of -100 dB
    // is a special case that gives exactly 0 rather than 0.00001, while -99 dB still follows the
    // formula. Pitch follows 2^(semitones / 12), with 50 cents counting as half a semitone.
    const Case cases[] = {
        {0, 0, 0, 1.0f, 1.0},
        {-6, 0, 0, static_cast<float>(std::pow(10.0, -0.3)), 1.0},
        {-99, 0, 0, static_cast<float>(std::pow(10.0, -4.95)), 1.0},
        {-100, 0, 0, 0.0f, 1.0},
        {0, 12, 0, 1.0f, 2.0},
        {0, -12, 0, 1.0f, 0.5},
        {0, 0, 50, 1.0f, std::exp2(0.5 / 12.0)},
    };

    // One voice serves all cases, so each start event must fully replace the values of the one
    // before. The gain has to return to 1 after the -100 dB case, for example.
    auto* s = make<TestSynth>("Synth", 1);
    auto* v = s->getTestVoice(0);

    for (const auto& c : cases)
    {
        auto e = makeNote(true, 60, 1);
        e.setGain(c.gainDb);
        e.setCoarseDetune(static_cast<std::int8_t>(c.semitones));
        e.setFineDetune(static_cast<std::int8_t>(c.cents));
        // The transpose amount is stored on the voice but stays out of the pitch factor: the cases
        // without detune still expect exactly 1.
        e.setTransposeAmount(3);

        v->setStartEvent(e);

        EXPECT_FLOAT_EQ(v->getFadeGain(), c.fadeGain) << c.gainDb;
        EXPECT_NEAR(v->getPitchFadeFactor(), c.pitchFactor, 1e-12) << c.semitones << " " << c.cents;
        EXPECT_EQ(v->getTransposeAmount(), 3);
        EXPECT_TRUE(v->getCurrentEvent() == e);
        EXPECT_FALSE(v->isPitchFadeRunning());
    }
}

TEST_F(SynthVoiceTest, TwelveSemitonesDoubleThePitchDelta)
{
    auto e = makeNote(true, 60, 1);
    e.setCoarseDetune(12);

    auto* s = startOneVoice(SampleRate, e);
    render(*s);

    auto* v = s->getTestVoice(0);
    // The detune is kept apart from the start delta, which stays at 1. The factor of 2 is
    // multiplied in for the block, so the delta that the voice renders with is 1 * 2.
    EXPECT_DOUBLE_EQ(v->getStartPitchDelta(), 1.0);
    EXPECT_DOUBLE_EQ(v->lastPitchDelta, 2.0);
}

TEST_F(SynthVoiceTest, AStartGainOfMinus100DbKillsTheVoiceInItsFirstSubBlock)
{
    auto e = makeNote(true, 60, 1);
    e.setGain(-100);

    auto* s = make<TestSynth>("Synth", 4);
    s->prepareToPlay(SampleRate, BlockSize);
    auto out = render(*s, {e});

    auto* v = s->getTestVoice(0);
    // A reset clears this flag, so the voice must still be in its kill fade after this one block.
    // The output is silent from the first sample because the start gain is already 0.
    EXPECT_TRUE(v->isBeingKilled());
    EXPECT_EQ(out.getMagnitude(0, BlockSize), 0.0f);
}

TEST_F(SynthVoiceTest, AVolumeFadeOf100MsAt48kHzEndsExactlyOnItsTarget)
{
    auto* s = startOneVoice();
    auto* v = s->getTestVoice(0);

    // At 48 kHz, 0.1 s makes 4800 steps from the current gain of 1 down to 0.25. Rendering in
    // several blocks shows that the ramp carries on across block borders.
    v->setVolumeFade(0.1, 0.25f);

    // 4800 ramp samples, then the target
    juce::AudioBuffer<float> all(1, 10 * BlockSize);

    for (int b = 0; b < 10; ++b)
    {
        auto out = render(*s, {}, BlockSize);
        all.copyFrom(0, b * BlockSize, out, 0, 0, BlockSize);
    }

    // Each step is -0.75 / 4800 = -0.00015625. The ramp advances before a sample is scaled, so
    // sample 0 already has one step applied and sample 4799 has the last one.
    const float step = (0.25f - 1.0f) / 4800.0f;
    EXPECT_NEAR(all.getSample(0, 0), 1.0f + step, 1e-6f);
    // The middle value is 0.625. The tolerance leaves room for summed float rounding but is
    // smaller than one step, so a ramp that is off by a whole sample fails.
    EXPECT_NEAR(all.getSample(0, 2399), 1.0f + 2400.0f * step, 1e-4f);
    EXPECT_GT(all.getSample(0, 4798), 0.25f);
    EXPECT_EQ(all.getSample(0, 4799), 0.25f);
    EXPECT_EQ(all.getSample(0, 5119), 0.25f);
    EXPECT_FLOAT_EQ(v->getFadeGain(), 0.25f);
    EXPECT_FALSE(v->isBeingKilled());
}

TEST_F(SynthVoiceTest, AVolumeFadeToSilenceKillsTheVoice)
{
    auto* s = startOneVoice();
    auto* v = s->getTestVoice(0);

    // A fade time of zero jumps to the target, so the gain is already 0 when the next render
    // checks it.
    v->setVolumeFade(0.0, 0.0f);
    render(*s, {}, 64);

    EXPECT_TRUE(v->isBeingKilled());
}

TEST_F(SynthVoiceTest, ConstantFadeGainScalesAndKillsOnlyAtExactlyZero)
{
    auto* s = make<TestSynth>("Synth", 1);
    s->prepareToPlay(SampleRate, BlockSize);
    auto* v = s->getTestVoice(0);

    // A gain of 1e-9 is far below the -60 dB limit that ends a kill fade, yet it must not kill the
    // voice. The comparison here is with exactly zero, not with a silence threshold.
    for (float g : {0.5f, 1e-9f, 0.0f})
    {
        v->resetVoice();
        v->setVolumeFade(0.0, g);
        fillOnes(*v, 8);
        // The arguments are a start sample and a length, so samples 2 to 5 are scaled. The checks
        // on samples 1 and 6 guard both edges.
        v->applyConstantFadeGain(2, 4);

        EXPECT_EQ(v->isBeingKilled(), g == 0.0f) << g;
        EXPECT_EQ(v->getVoiceBuffer().getSample(1, 1), 1.0f);
        EXPECT_EQ(v->getVoiceBuffer().getSample(0, 2), g);
        EXPECT_EQ(v->getVoiceBuffer().getSample(1, 5), g);
        EXPECT_EQ(v->getVoiceBuffer().getSample(0, 6), 1.0f);
    }
}

TEST_F(SynthVoiceTest, PitchFadeRampsTheFactorSampleBySample)
{
    auto* s = make<TestSynth>("Synth", 1);
    s->prepareToPlay(SampleRate, BlockSize);
    auto* v = s->getTestVoice(0);

    v->setStartEvent(makeNote(true, 60, 1));
    // Four samples' worth of time gives 4 steps from 1 to 2, each adding 0.25.
    v->setPitchFade(4.0 / SampleRate, 2.0);
    EXPECT_TRUE(v->isPitchFadeRunning());

    // while the fade runs the pitch delta leaves the factor to the values
    v->setPitchDelta(3.0);
    v->saveStartPitchDelta();
    // During the fade the factor is applied per sample by applyPitchFade(). Including it in the
    // delta as well would apply it twice.
    EXPECT_DOUBLE_EQ(v->computePitchDeltaFromFade(), 3.0);

    // The last input is 2 to show that the fade multiplies existing values instead of replacing
    // them: 2 * 2 = 4. Entries past the fourth use the finished factor of 2.
    float values[6] = {1, 1, 1, 1, 1, 2};
    v->applyPitchFade(values, 6);

    EXPECT_FLOAT_EQ(values[0], 1.25f);
    EXPECT_FLOAT_EQ(values[1], 1.5f);
    EXPECT_FLOAT_EQ(values[2], 1.75f);
    EXPECT_FLOAT_EQ(values[3], 2.0f);
    EXPECT_FLOAT_EQ(values[4], 2.0f);
    EXPECT_FLOAT_EQ(values[5], 4.0f);
    EXPECT_FALSE(v->isPitchFadeRunning());
    // With the fade finished, the factor moves back into the delta: the saved start delta of 3
    // times 2 is 6. After the jump to 0.5 below it is 1.5, so the factor is applied to the saved
    // delta and does not pile up.
    EXPECT_DOUBLE_EQ(v->computePitchDeltaFromFade(), 6.0);

    // no time: the factor jumps
    v->setPitchFade(0.0, 0.5);
    EXPECT_DOUBLE_EQ(v->getPitchFadeFactor(), 0.5);
    EXPECT_DOUBLE_EQ(v->computePitchDeltaFromFade(), 1.5);
}

//==============================================================================
TEST_F(SynthVoiceTest, KillFadeMultipliesGeometrically)
{
    auto* s = make<TestSynth>("Synth", 1);
    s->prepareToPlay(SampleRate, BlockSize);
    auto* v = s->getTestVoice(0);

    v->setKillFadeFactor(0.5f);
    fillOnes(*v, 4);
    // The gain is multiplied before it is applied, so the first sample is already at 0.5 and the
    // fourth at 0.5^4 = 0.0625. Both channels must share one run of gains; a second run for the
    // right channel would start at 0.03125.
    v->applyKillFade(0, 4);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(v->getVoiceBuffer().getSample(c, 0), 0.5f);
        EXPECT_EQ(v->getVoiceBuffer().getSample(c, 1), 0.25f);
        EXPECT_EQ(v->getVoiceBuffer().getSample(c, 3), 0.0625f);
    }

    // The voice keeps the last gain, which lets the next block continue the fade where this one
    // stopped.
    EXPECT_EQ(v->getKillFadeGain(), 0.0625f);
}

TEST_F(SynthVoiceTest, AKilledVoiceResetsInTheSubBlockThatTakesItBelowMinus60Db)
{
    auto* s = startOneVoice(44100.0);
    auto* v = s->getTestVoice(0);

    const float factor = v->getKillFadeFactor();
    // This factor is about 0.001^(1 / 882), a fall of 60 dB in 882 samples, or 20 ms at 44.1 kHz.
    ASSERT_NEAR(factor, 0.992199f, 1e-6f);

    // the sample at which the gain first lies strictly below 0.001
    int k = 0;

    // The gain is multiplied up step by step in float, as the voice does it. Computing k with a
    // logarithm could be off by a sample because it skips the rounding of each product.
    for (float g = 1.0f; FloatSanitizers::isNotSilence(g); g *= factor)
        ++k;

    ASSERT_NEAR(k, 882, 2);

    v->killVoice();

    const int subBlock = 64;
    int blocks = 0;
    float expectedGain = 1.0f;
    bool matchesProduct = true;

    // The limit of 100 blocks keeps the test from hanging if the voice never resets.
    while (v->isActive() && blocks < 100)
    {
        auto out = render(*s, {}, subBlock);
        ++blocks;

        // Only samples before the k-th are compared, counted from the start of the kill. The rest
        // of the last sub-block lies below the threshold and is left unchecked.
        for (int i = 0; i < subBlock && blocks * subBlock - subBlock + i < k; ++i)
        {
            expectedGain *= factor;
            matchesProduct = matchesProduct && out.getSample(0, i) == expectedGain;
        }
    }

    EXPECT_TRUE(matchesProduct);
    // This rounds k up to whole sub-blocks: for k = 882, (882 + 63) / 64 = 14. The reset may not
    // wait for an extra block after the threshold is crossed.
    EXPECT_EQ(blocks, (k + subBlock - 1) / subBlock);
    EXPECT_EQ(s->getNumActiveVoices(), 0);
}

//==============================================================================
TEST_F(SynthVoiceTest, AReleasedVoiceEndsUnlessItsGainEnvelopeStillPlays)
{
    auto* s = startOneVoice();
    auto* v = s->getTestVoice(0);

    // the gate envelope plays the voice until its note-off
    v->endIfFinished();
    EXPECT_TRUE(v->isActive());

    // a bypassed gain chain no longer holds the voice
    s->getGainChain()->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    // Tail-off is allowed, yet the voice has to be idle when the call returns, since nothing is
    // rendered before the checks.
    v->stopNote(0.0f, true);

    EXPECT_TRUE(v->isInactive());
    EXPECT_EQ(v->getCurrentlyPlayingSound(), nullptr);
}

TEST_F(SynthVoiceTest, ResetReturnsTheVoiceToIdleAndListsItForRemoval)
{
    auto* s = startOneVoice();
    auto* v = s->getTestVoice(0);

    // The kill and both fades move the voice's state away from its defaults, so the checks below
    // prove that the reset restores it. A killed voice still counts as active until then.
    v->killVoice();
    v->setVolumeFade(0.1, 0.5f);
    v->setPitchFade(0.1, 2.0);
    ASSERT_EQ(s->getNumActiveVoices(), 1);

    v->resetVoice();

    EXPECT_TRUE(v->isInactive());
    EXPECT_FALSE(v->isBeingKilled());
    EXPECT_FALSE(v->isPitchFadeRunning());
    EXPECT_EQ(v->getFadeGain(), 1.0f);
    EXPECT_EQ(v->getPitchFadeFactor(), 1.0);
    EXPECT_EQ(v->getKillFadeGain(), 1.0f);
    EXPECT_EQ(v->getStartTime(), std::numeric_limits<double>::max());
    EXPECT_EQ(v->getCurrentlyPlayingNote(), -1);
    EXPECT_FALSE(v->isKeyDown());
    EXPECT_TRUE(v->getCurrentEvent().isEmpty());
    EXPECT_EQ(s->getNumActiveVoices(), 0);

    // rendering an idle voice adds nothing
    juce::AudioBuffer<float> out(2, 64);
    // The sized AudioBuffer constructor leaves its samples uninitialised, so the buffer must be
    // cleared before silence can be expected.
    out.clear();
    v->renderNextBlock(out, 0, 64);
    EXPECT_EQ(out.getMagnitude(0, 64), 0.0f);
}

TEST_F(SynthVoiceTest, AVoiceThatEndsItselfReleasesItsSharedIndexOnce)
{
    auto* a = make<SynthOf<OneShotVoice>>("A", 2);
    auto* b = make<TestSynth>("B", 2);

    a->prepareToPlay(SampleRate, BlockSize);
    b->prepareToPlay(SampleRate, BlockSize);

    UniformVoiceHandler h(a);
    a->setUniformVoiceHandler(true, &h);
    b->setUniformVoiceHandler(true, &h);

    // Both synths get the same event, so their voices share index 0 and its counter rises to 2.
    const auto e = makeNote(true, 60, 1);
    a->handleNoteOn(e);
    b->handleNoteOn(e);
    ASSERT_EQ(h.getVoiceCounter(0), 2);

    // a's voice resets itself while rendering; the end test after it must
    // not release the index a second time
    render(*a, {}, 64);

    EXPECT_TRUE(a->voice(0)->isInactive());
    // The counter goes from 2 to 1 because b still holds the index. A second release by a would
    // bring it to 0 and mark the index as free while b's voice is playing.
    EXPECT_EQ(h.getVoiceCounter(0), 1);
}

TEST_F(SynthVoiceTest, GainModulationForOneChannelVoices)
{
    struct Case
    {
        bool copyLeftToRight;
        float left, right;
    };

    // the gate envelope's constant gain of 0.5 multiplies the signal
    const Case cases[] = {{true, 0.5f, 0.5f}, {false, 0.5f, 1.5f}};

    // The left channel is 1 * 0.5 in both cases. The right channel is the copied 0.5 with the flag
    // set, and its own 3 * 0.5 = 1.5 without it.
    for (const auto& c : cases)
    {
        auto* s = make<SynthOf<LeftOnlyVoice>>("Synth", 1, 0.5f);
        s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        s->prepareToPlay(SampleRate, BlockSize);
        s->voice(0)->copyLeftToRight = c.copyLeftToRight;

        auto out = render(*s, {makeNote(true, 60, 1)}, 64);

        EXPECT_FLOAT_EQ(out.getSample(0, 10), c.left) << c.copyLeftToRight;
        EXPECT_FLOAT_EQ(out.getSample(1, 10), c.right) << c.copyLeftToRight;
    }
}

} // namespace test
} // namespace runa

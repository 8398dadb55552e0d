/*
 * Checks the polyphonic filter effect and the filter bank beneath it. The effect has two paths:
 * one shared filter that works on the summed voices in renderBlock, and one filter per voice that
 * works in renderVoice. Which path runs depends on the modulators in its chains, so many tests add
 * or remove a modulator and look at isPolyphonic. A block follows the order preRenderCallback,
 * renderVoice for each voice, then renderBlock. The later tests use the bank alone, for its modes
 * and displayed curves, and end with settings changing while another thread renders.
 */
#include "modules/effects/PolyFilterEffect.h"

#include "modules/effects/EffectProcessorChain.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace runa
{
namespace
{

using Dispatch = dispatch::DispatchType;

// The effect sits in a synth's effect chain, and preparing the synth after the add prepares the
// effect as well.
class PolyFilterEffectTest : public test::ModuleTreeTest
{
protected:
    static constexpr int NumVoices = 8;
    static constexpr int BlockSize = 512;

    PolyFilterEffectTest()
    {
        synth = make<test::TestSynth>("Synth", NumVoices);
        fx = new PolyFilterEffect(mc.get(), "Filter", NumVoices);
        synth->getEffectChain()->getHandler()->add(fx, nullptr);
        synth->prepareToPlay(44100.0, BlockSize);
    }

    void set(int index, float value) { fx->setAttribute(index, value, Dispatch::dontSendNotification); }

    // The handler receives the raw pointer. Adding a modulator can switch the effect between its
    // shared and its per-voice filter at once.
    void addTo(int chainIndex, Processor* m) { fx->getModulationChain(chainIndex)->getHandler()->add(m, nullptr); }

    // A constant has no content above 0 Hz: a high-pass takes it to zero and a low-pass lets it
    // through, so a single late sample tells whether a filter ran.
    static juce::AudioSampleBuffer makeConstant(float v)
    {
        juce::AudioSampleBuffer b(2, BlockSize);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), v, BlockSize);

        return b;
    }

    test::TestSynth* synth = nullptr;
    PolyFilterEffect* fx = nullptr;
};

TEST_F(PolyFilterEffectTest, AttributesAreStoredAndLimited)
{
    EXPECT_EQ(fx->getNumChildren(), 4);
    EXPECT_EQ(fx->getChild(2)->getId(), "Bipolar Freq Modulation");
    EXPECT_EQ(fx->getAttribute(PolyFilterEffect::Frequency), 20000.0f);
    EXPECT_EQ(fx->getAttribute(PolyFilterEffect::Mode), static_cast<float>(FilterBank::StateVariableLP));

    struct Case
    {
        int index;
        float value;
        float expected;
    };

    // Quality 300 becomes 256 while 512 stays, intensity 2 is limited to 1 and mode 4.9 is cut to
    // 4. Index 7 reads 1 although 5 was written to it.
    for (const auto& c :
         {Case{PolyFilterEffect::Quality, 300.0f, 256.0f}, Case{PolyFilterEffect::Quality, 512.0f, 512.0f},
          Case{PolyFilterEffect::BipolarIntensity, 2.0f, 1.0f},
          Case{PolyFilterEffect::BipolarIntensity, -0.25f, -0.25f}, Case{PolyFilterEffect::Mode, 4.9f, 4.0f},
          Case{PolyFilterEffect::Gain, -120.0f, -120.0f}, Case{PolyFilterEffect::Q, 3.0f, 3.0f}, Case{7, 5.0f, 1.0f}})
    {
        set(c.index, c.value);
        EXPECT_EQ(fx->getAttribute(c.index), c.expected) << c.index << " " << c.value;
    }

    // The attribute keeps -120 dB as written, while the bank receives a linear gain of 0. This
    // check and the next rely on the values that the loop above left in place.
    EXPECT_EQ(fx->getMonoBank().getGain(), 0.0f) << "-100 dB or lower is silence";
    EXPECT_EQ(fx->getMonoBank().getMode(), FilterBank::Peak);
}

TEST_F(PolyFilterEffectTest, PerVoiceModulationSwitchesToOneFilterPerVoice)
{
    struct Case
    {
        const char* name;
        int chain;
        // A function and not a finished modulator, because each one is handed over to a chain when
        // its case runs.
        std::function<Processor*()> create;
        bool polyphonic;
    };

    const Case cases[] = {
        {"voice start", PolyFilterEffect::FrequencyChain,
         [this] { return new test::TestVoiceStartModulator(mc.get(), "M", NumVoices, Modulation::GainMode); }, true},
        {"envelope", PolyFilterEffect::ResonanceChain,
         [this] { return new test::TestEnvelope(mc.get(), "M", NumVoices, Modulation::GainMode); }, true},
        {"time variant", PolyFilterEffect::FrequencyChain,
         [this] { return new test::TestRampModulator(mc.get(), "M", Modulation::GainMode); }, false},
        {"monophonic envelope", PolyFilterEffect::GainChain,
         [this]
         {
             auto* e = new test::TestEnvelope(mc.get(), "M", NumVoices, Modulation::GainMode);
             // Attribute 0 makes the envelope monophonic. It then has one value for all voices, so
             // the shared filter is enough.
             e->setAttribute(0, 1.0f, Dispatch::dontSendNotification);
             return e;
         },
         false},
    };

    set(PolyFilterEffect::Frequency, 800.0f);
    set(PolyFilterEffect::Mode, FilterBank::HighPass);
    set(PolyFilterEffect::Q, 2.0f);

    for (const auto& c : cases)
    {
        auto* m = c.create();
        addTo(c.chain, m);
        EXPECT_EQ(fx->isPolyphonic(), c.polyphonic) << c.name;

        if (c.polyphonic)
        {
            // The settings were made while the shared filter was in use. The per-voice bank must
            // take them over when it comes into use, or the sound would jump with the switch.
            auto& b = fx->getPolyBank();
            EXPECT_EQ(b.getFrequency(), 800.0) << c.name;
            EXPECT_EQ(b.getQ(), 2.0) << c.name;
            EXPECT_EQ(b.getMode(), FilterBank::HighPass) << c.name;
            EXPECT_EQ(b.getSubType(), FilterBank::BiquadSubType) << c.name;
        }

        // Removing the modulator brings back the shared filter, which also gives the next case a
        // clean start.
        fx->getModulationChain(c.chain)->getHandler()->remove(m);
        EXPECT_FALSE(fx->isPolyphonic()) << c.name << " removed";
    }
}

TEST_F(PolyFilterEffectTest, BothPathsFilterTheVoicesWithoutAllocating)
{
    set(PolyFilterEffect::Mode, FilterBank::HighPass);
    set(PolyFilterEffect::Frequency, 2000.0f);

    // The shared path has to come first, because the modulator added for the second pass stays in
    // the chain.
    for (const bool poly : {false, true})
    {
        if (poly)
            addTo(PolyFilterEffect::FrequencyChain,
                  new test::TestVoiceStartModulator(mc.get(), "VS", NumVoices, Modulation::GainMode));

        ASSERT_EQ(fx->isPolyphonic(), poly);

        for (int v = 0; v < 2; ++v)
            fx->startVoice(v, RunaEvent(RunaEvent::Type::NoteOn, 60 + v, 100, 1));

        // two voices of a constant, as a generator renders them, then their sum
        juce::AudioSampleBuffer voices[2] = {makeConstant(1.0f), makeConstant(1.0f)};
        auto sum = makeConstant(0.0f);
        long allocations = 0;

        for (int block = 0; block < 20; ++block)
        {
            // The counter covers one whole block, including the callback before rendering. Its
            // number is read before the scope ends.
            test::ScopedAllocationCounter counter;
            fx->preRenderCallback(0, BlockSize);
            sum.clear();

            for (int v = 0; v < 2; ++v)
            {
                // renderVoice may have filtered the buffer in place, so the voice's constant is
                // written again for each block.
                juce::FloatVectorOperations::fill(voices[v].getWritePointer(0), 1.0f, BlockSize);
                fx->renderVoice(v, voices[v], 0, BlockSize);
                sum.addFrom(0, 0, voices[v], 0, 0, BlockSize);
            }

            // Called in both passes, as in real playback. It filters the sum in the shared case
            // and must do no harm in the per-voice case.
            fx->renderBlock(sum, 0, BlockSize);
            allocations += counter.getNumAllocations();
        }

        EXPECT_EQ(allocations, 0) << "poly " << poly;

        // a high-pass removes the constant, per voice or from the sum
        EXPECT_LT(sum.getMagnitude(0, BlockSize - 64, 64), 0.01f) << "poly " << poly;
        // Compares the outcome with the flag itself: a per-voice filter has removed the constant
        // from the voice buffer, while the shared path must leave that buffer at 1.
        EXPECT_EQ(voices[0].getSample(0, BlockSize - 1) < 0.01f, poly) << "poly " << poly;
    }
}

TEST_F(PolyFilterEffectTest, TheSharedFilterRunsOn32BlocksAfterTheLastVoice)
{
    set(PolyFilterEffect::Mode, FilterBank::HighPass);
    set(PolyFilterEffect::Frequency, 5000.0f);

    auto dry = makeConstant(1.0f);
    auto b = dry;
    fx->renderBlock(b, 0, BlockSize);
    EXPECT_EQ(b.getSample(0, 100), 1.0f) << "inactive before a voice starts";

    // Starting a voice arms the shared filter for KeepAliveBlocks blocks. No voice is rendered
    // afterwards, so each renderBlock uses up one of them.
    fx->startVoice(0, RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));

    for (int block = 0; block < PolyFilterEffect::KeepAliveBlocks; ++block)
    {
        // Checked before each block, so the last block of the count must still be filtered. The
        // filter reports itself inactive once that block is done.
        ASSERT_TRUE(fx->isMonophonicActive()) << block;
        b = dry;
        fx->renderBlock(b, 0, BlockSize);
        EXPECT_LT(std::abs(b.getSample(0, BlockSize - 1)), 0.5f) << block;
    }

    EXPECT_FALSE(fx->isMonophonicActive());
    b = dry;
    fx->renderBlock(b, 0, BlockSize);
    // With the count used up, the block passes through untouched.
    EXPECT_EQ(b.getSample(0, BlockSize - 1), 1.0f);
}

TEST_F(PolyFilterEffectTest, ChainValuesMoveTheDisplayedFrequencyAndGain)
{
    struct Case
    {
        const char* name;
        int chain;
        float chainValue;
        float frequency;
        float gainDb;
        double expectedFrequency;
        float expectedGainFactor;
    };

    // The frequency factor scales the distance from 20 Hz: 20 + 0.5 * (10020 - 20) = 5020, and a
    // factor of 0 ends at 20. The gain factor scales the dB value: half of 12 dB is 6 dB, which is
    // 6 dB below the setting, a factor of 0.501.
    for (const auto& c :
         {Case{"frequency factor 0", PolyFilterEffect::FrequencyChain, 0.0f, 20000.0f, 0.0f, 20.0, 1.0f},
          Case{"frequency factor 0.5", PolyFilterEffect::FrequencyChain, 0.5f, 10020.0f, 0.0f, 5020.0, 1.0f},
          Case{"gain halved in dB", PolyFilterEffect::GainChain, 0.5f, 1000.0f, 12.0f, 1000.0, 0.5011872f},
          Case{"gain unchanged", PolyFilterEffect::GainChain, 1.0f, 1000.0f, 12.0f, 1000.0, 1.0f}})
    {
        auto* m = new test::TestRampModulator(mc.get(), "Ramp", Modulation::GainMode, c.chainValue);
        addTo(c.chain, m);
        set(PolyFilterEffect::Frequency, c.frequency);
        set(PolyFilterEffect::Gain, c.gainDb);
        // The started voice keeps the shared filter active, and the 20 blocks below fit within its
        // 32.
        fx->startVoice(0, RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));

        // the modulator's smoothing settles over a few blocks
        for (int block = 0; block < 20; ++block)
        {
            // Runs before renderBlock in each block, so that the modulation values are ready when
            // the filter uses them.
            fx->preRenderCallback(0, BlockSize);
            auto b = makeConstant(0.0f);
            fx->renderBlock(b, 0, BlockSize);
        }

        EXPECT_NEAR(fx->getMonoBank().getDisplayFrequency(), c.expectedFrequency, 0.01) << c.name;
        EXPECT_NEAR(fx->getMonoBank().getDisplayGainFactor(), c.expectedGainFactor, 1e-5) << c.name;

        // Without this, the next case would run with two modulators.
        fx->getModulationChain(c.chain)->getHandler()->remove(m);
    }
}

TEST_F(PolyFilterEffectTest, StateRoundTripsAndMissingValuesReadZero)
{
    set(PolyFilterEffect::Gain, 6.0f);
    set(PolyFilterEffect::Frequency, 1234.0f);
    set(PolyFilterEffect::Q, 2.5f);
    set(PolyFilterEffect::Mode, FilterBank::MoogLP);
    set(PolyFilterEffect::Quality, 1024.0f);
    set(PolyFilterEffect::BipolarIntensity, 0.5f);

    const auto saved = fx->saveToValueTree();
    auto* copy = make<PolyFilterEffect>("Copy", NumVoices);
    copy->loadFromValueTree(saved);

    for (int i = 0; i < PolyFilterEffect::numParameters; ++i)
        EXPECT_EQ(copy->getAttribute(i), fx->getAttribute(i)) << i;

    // The sub-type follows from the mode, so this shows that loading reaches the filter and not
    // just the stored attribute.
    EXPECT_EQ(copy->getMonoBank().getSubType(), FilterBank::MoogSubType);

    auto partial = saved.createCopy();
    partial.removeProperty("Frequency", nullptr);
    // Loads into a module that holds 1234 Hz, so 0 shows that a missing property overwrites the
    // value instead of keeping it.
    copy->loadFromValueTree(partial);
    EXPECT_EQ(copy->getAttribute(PolyFilterEffect::Frequency), 0.0f);
}

TEST(FilterBankTest, ModesPickSubTypesAndOnlyRealChangesRebuild)
{
    FilterBank bank(1);
    EXPECT_EQ(bank.getSubType(), FilterBank::StateVariableSubType);

    struct Case
    {
        int mode;
        int subType;
        int subMode;
    };

    // modes without a sub-type keep the running filter
    for (const auto& c : {Case{FilterBank::LowShelf, FilterBank::BiquadSubType, 2},
                          Case{FilterBank::StateVariablePeak, FilterBank::BiquadSubType, 2},
                          Case{FilterBank::StateVariableNotch, FilterBank::StateVariableSubType, 3},
                          Case{FilterBank::LadderFourPoleHP, FilterBank::StateVariableSubType, 3},
                          Case{99, FilterBank::StateVariableSubType, 3},
                          Case{FilterBank::OnePoleHighPass, FilterBank::OnePoleSubType, 1},
                          Case{FilterBank::RingMod, FilterBank::RingModSubType, 0}})
    {
        // The rows build on each other. StateVariablePeak, LadderFourPoleHP and 99 change the
        // reported mode, but sub-type and sub-mode stay as the row before left them. The order of
        // the rows is thus part of the test.
        bank.setMode(c.mode);
        EXPECT_EQ(bank.getMode(), c.mode);
        EXPECT_EQ(bank.getSubType(), c.subType) << c.mode;
        EXPECT_EQ(bank.getSubMode(), c.subMode) << c.mode;
    }

    // a low-pass holding a constant keeps its state unless the bank is rebuilt
    bank.setMode(FilterBank::LowPass);
    bank.setFrequency(100.0);

    juce::AudioSampleBuffer b(1, 4096);
    // Returns the first output sample of a block of ones. A low-pass that kept its state is
    // already near 1 there, while a cleared one starts close to 0.
    const auto renderOnes = [&]
    {
        juce::FloatVectorOperations::fill(b.getWritePointer(0), 1.0f, b.getNumSamples());
        bank.renderMono(FilterBank::RenderData(b, -1, 0, b.getNumSamples()));
        return b.getSample(0, 0);
    };

    // Charges the filter; its return value comes from the cleared state and does not matter.
    renderOnes();
    EXPECT_GT(renderOnes(), 0.9f);
    bank.setMode(FilterBank::LowPass);
    EXPECT_GT(renderOnes(), 0.9f) << "the same mode keeps the filter";
    // The sub-type stays the same here, so a change of mode within it is enough to clear the
    // state.
    bank.setMode(FilterBank::ResoLow);
    EXPECT_LT(renderOnes(), 0.1f) << "another biquad mode starts from a cleared state";
}

TEST(FilterBankTest, DisplayedCurvesAreLimited)
{
    const auto expectSame = [](const juce::IIRCoefficients& a, const juce::IIRCoefficients& b)
    {
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(a.coefficients[i], b.coefficients[i]) << i;
    };

    // 30000 Hz is limited to half the sample rate, 22050. The expected low-pass is built without a
    // Q argument.
    auto d = FilterBank::makeCoefficients(44100.0, 30000.0, 1.0, 1.0, FilterBank::LowPass);
    EXPECT_EQ(d.numStages, 1);
    expectSame(d.obj, juce::IIRCoefficients::makeLowPass(44100.0, 22050.0));

    // All four numbers are replaced: sample rate 0 by 44100, frequency 5 by 20, Q 20 by 8 and gain
    // 100 by 32.
    d = FilterBank::makeCoefficients(0.0, 5.0, 20.0, 100.0, FilterBank::Peak);
    expectSame(d.obj, juce::IIRCoefficients::makePeakFilter(44100.0, 20.0, 8.0, 32.0f));

    // The ladder is drawn as a plain low-pass with twice the Q that was passed in.
    d = FilterBank::makeCoefficients(44100.0, 1000.0, 1.0, 1.0, FilterBank::LadderFourPoleLP);
    expectSame(d.obj, juce::IIRCoefficients::makeLowPass(44100.0, 1000.0, 2.0));

    // Mode 18 has no curve to draw, and its five coefficients stay at zero.
    d = FilterBank::makeCoefficients(44100.0, 1000.0, 1.0, 1.0, 18);

    for (auto c : d.obj.coefficients)
        EXPECT_EQ(c, 0.0f);
}

TEST_F(PolyFilterEffectTest, SettingsChangeWhileTheAudioThreadRenders)
{
    // Puts the effect on its per-voice path, so both renderVoice and renderBlock have work to do
    // while the settings change.
    addTo(PolyFilterEffect::FrequencyChain,
          new test::TestVoiceStartModulator(mc.get(), "VS", NumVoices, Modulation::GainMode));
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            // The buffers belong to the audio thread alone, so the effect is the one object that
            // both threads use.
            auto voice = makeConstant(0.5f);
            auto sum = makeConstant(0.5f);
            fx->startVoice(0, RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));

            while (!done.load())
            {
                fx->preRenderCallback(0, BlockSize);
                fx->renderVoice(0, voice, 0, BlockSize);
                fx->renderBlock(sum, 0, BlockSize);
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        set(PolyFilterEffect::Mode, static_cast<float>(i % FilterBank::numFilterModes));
        set(PolyFilterEffect::Frequency, 100.0f + i);
        set(PolyFilterEffect::BipolarIntensity, (i % 3) * 0.5f - 0.5f);
        // Asking for the displayed curve belongs to the test too, as an editor would do it during
        // playback. The intensity steps through -0.5, 0 and 0.5.
        fx->getCurrentCoefficients();
    }

    done = true;
    // The bank is read after the join, when no other thread can touch it. Its mode must be that of
    // the last step, i = 299.
    audio.join();
    EXPECT_EQ(fx->getPolyBank().getMode(), 299 % FilterBank::numFilterModes);
}

} // namespace
} // namespace runa

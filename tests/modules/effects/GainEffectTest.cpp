// The gain effect: gain ramps, the delay lines, width, balance, polarity,
// its chains and their texts, and its state.

#include "modules/effects/GainEffect.h"
#include "core/util/Balance.h"
#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

class GainEffectTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 512;

    // Replaces the fixture's chain, so process and impulseDelay work on the effect made last. An
    // attribute set on the returned effect comes after prepareToPlay and is ramped or faded,
    // unless the test prepares again.
    GainEffect* makeEffect(double rate = Rate)
    {
        auto& c = makeChain();
        auto* fx = addEffect<GainEffect>(c, "Gain");
        c.prepareToPlay(rate, BlockSize);
        return fx;
    }

    /** A constant modulator of the chain (added before the chain prepares). */
    TestRampModulator* addConstant(GainEffect& fx, int chainIndex, float value)
    {
        auto* c = fx.getModulationChain(chainIndex);
        auto* m = new TestRampModulator(mc.get(), "Mod" + juce::String(chainIndex), c->getMode(), value);
        m->setIntensity(1.0f);
        c->getHandler()->add(m, nullptr);
        // Prepares once more so that the new modulator is included. This uses the fixture's Rate,
        // not a rate that was passed to makeEffect.
        chain->prepareToPlay(Rate, BlockSize);
        return m;
    }

    /** Blocks of numSamples from a stereo signal of left and right values. */
    juce::AudioSampleBuffer process(float left, float right, int numSamples = BlockSize)
    {
        auto b = makeBuffer(left, numSamples);
        juce::FloatVectorOperations::fill(b.getWritePointer(1), right, numSamples);
        renderChainBlock(*chain, b);
        return b;
    }

    /** The index of the first sample of channel 0 above 0.5, -1 if none. */
    int impulseDelay(int numBlocks = 40)
    {
        // The position is counted across blocks, so a delay may exceed one block. The default of
        // 40 blocks covers 20480 samples, more than the longest delay tested, 16383.
        for (int block = 0; block < numBlocks; ++block)
        {
            auto b = makeBuffer(0.0f, BlockSize);

            if (block == 0)
                b.setSample(0, 0, 1.0f);

            renderChainBlock(*chain, b);

            for (int i = 0; i < BlockSize; ++i)
                if (b.getSample(0, i) > 0.5f)
                    return block * BlockSize + i;
        }

        return -1;
    }
};

TEST_F(GainEffectTest, GainInDecibelsRampsOver50Milliseconds)
{
    struct Case
    {
        const char* name;
        float dB;
        // The value the attribute reads back, followed by the linear gain expected in the first
        // sample. Anything below -100 dB is stored as -100, and -100 itself is a gain of exactly
        // 0.
        float reads;
        float gain;
    };

    for (const auto& c : {Case{"unity", 0.0f, 0.0f, 1.0f}, Case{"+6 dB", 6.0f, 6.0f, std::pow(10.0f, 0.3f)},
                          Case{"-100 dB mutes", -100.0f, -100.0f, 0.0f}, Case{"below mutes", -120.0f, -100.0f, 0.0f}})
    {
        auto* fx = makeEffect();
        fx->setAttribute(GainEffect::Gain, c.dB, None);
        EXPECT_NEAR(fx->getAttribute(GainEffect::Gain), c.reads, 1e-4f) << c.name;

        // a change before prepare is taken at once by the ramps
        chain->prepareToPlay(Rate, BlockSize);
        EXPECT_NEAR(process(1.0f, 1.0f).getSample(0, 0), c.gain, 1e-5f) << c.name;
    }

    // after prepare a change ramps linearly over floor(0.05 x 44100) samples
    auto* fx = makeEffect();
    fx->setAttribute(GainEffect::Gain, -100.0f, None);
    // The way from 1 down to 0 in 2205 equal steps. The first sample has already taken one step,
    // and sample 511 has taken 512, which leaves about 0.768.
    const float step = -1.0f / 2205.0f;
    const auto first = process(1.0f, 1.0f);
    EXPECT_NEAR(first.getSample(0, 0), 1.0f + step, 1e-6f);
    EXPECT_NEAR(first.getSample(1, 511), 1.0f + 512.0f * step, 1e-5f);

    for (int i = 0; i < 4; ++i)
        process(1.0f, 1.0f);

    // Five blocks have gone by, 2560 samples, so the ramp of 2205 is over and the sixth block
    // starts at exactly 0.
    EXPECT_EQ(process(1.0f, 1.0f).getSample(0, 0), 0.0f) << "the ramp has ended";

    // the gain chain's value at the block start ramps the same way
    auto* modulated = makeEffect();
    // Although addConstant prepares the chain again, the modulation still starts from 1 and moves
    // towards 0.5 with the first block, by 0.5 / 2205 per sample.
    addConstant(*modulated, GainEffect::GainChain, 0.5f);
    EXPECT_NEAR(process(1.0f, 1.0f).getSample(0, 0), 1.0f - 0.5f / 2205.0f, 1e-6f);
    juce::ignoreUnused(fx);
}

TEST_F(GainEffectTest, DelayTimesInSamples)
{
    struct Case
    {
        const char* name;
        double rate;
        float ms;
        // The time is turned into seconds in single precision and the product is cut to a whole
        // number. 10 ms becomes slightly less than 0.01, so 440.99999 samples end up as 440. A
        // second would be 44100 samples and is held at 16383.
        int samples;
    };

    for (const auto& c :
         {Case{"10 ms at 44.1 kHz is 440, not 441", 44100.0, 10.0f, 440},
          Case{"100 ms at 48 kHz", 48000.0, 100.0f, 4800}, Case{"limited to the ring", 44100.0, 1000.0f, 16383}})
    {
        auto* fx = makeEffect(c.rate);
        fx->setAttribute(GainEffect::Delay, c.ms, None);

        // the first block crossfades to the new time
        process(0.0f, 0.0f);
        EXPECT_EQ(impulseDelay(), c.samples) << c.name;
    }

    auto* fx = makeEffect();
    // One block is enough here, because without a delay the impulse has to appear at sample 0 of
    // the same block.
    EXPECT_EQ(impulseDelay(1), 0) << "Delay 0 leaves the signal alone";
    juce::ignoreUnused(fx);
}

// A crossfade lasts 512 samples, so blocks of 256 allow a second change to arrive halfway through.
// That change must neither restart the running fade nor get lost.
TEST_F(GainEffectTest, ADelayChangeDuringACrossfadeWaitsForIt)
{
    auto* fx = makeEffect();
    fx->setAttribute(GainEffect::Delay, 10.0f, None);
    process(0.0f, 0.0f, 256); // half of the crossfade to 440 samples

    fx->setAttribute(GainEffect::Delay, 20.0f, None);

    // the running fade still reads half of the undelayed signal
    auto b = makeBuffer(0.0f, 256);
    b.setSample(0, 0, 1.0f);
    renderChainBlock(*chain, b);
    // At the middle of the fade the undelayed signal has a weight of 0.5. The delayed side still
    // reads the silence from before the impulse and adds nothing.
    EXPECT_NEAR(b.getSample(0, 0), 0.5f, 1e-6f);

    // the fade ends, the waiting one runs; then the impulse above leaves the line
    for (int i = 0; i < 6; ++i)
        process(0.0f, 0.0f, 256);

    // 20 / 1000 in single precision is 0.0199999996: 881 samples
    EXPECT_EQ(impulseDelay(), 881) << "the waiting time applies once the fade has ended";
}

TEST_F(GainEffectTest, WidthScalesTheSideSignal)
{
    struct Case
    {
        const char* name;
        float width;
        // The chain scales the distance from 100, not the width itself: 200 at 0.5 acts as 100 +
        // 100 x 0.5 = 150. The side signal then counts 1.5 times, giving 0.5 + 0.75 = 1.25 on the
        // left and -0.25 on the right.
        float chainValue; // 1: no modulator
        float left, right;
    };

    // L = 1, R = 0: mid 0.5, side -0.5
    for (const auto& c : {Case{"100 leaves it", 100.0f, 1.0f, 1.0f, 0.0f}, Case{"0 is mono", 0.0f, 1.0f, 0.5f, 0.5f},
                          Case{"200 doubles the side", 200.0f, 1.0f, 1.5f, -0.5f},
                          Case{"200 at a chain value of 0.5", 200.0f, 0.5f, 1.25f, -0.25f}})
    {
        auto* fx = makeEffect();
        fx->setAttribute(GainEffect::Width, c.width, None);

        if (c.chainValue != 1.0f)
            addConstant(*fx, GainEffect::WidthChain, c.chainValue);

        // Unlike the gain, the width isn't ramped: sample 10 of the first block already shows the
        // full effect.
        const auto b = process(1.0f, 0.0f);
        EXPECT_NEAR(b.getSample(0, 10), c.left, 1e-6f) << c.name;
        EXPECT_NEAR(b.getSample(1, 10), c.right, 1e-6f) << c.name;
        EXPECT_EQ(fx->getAttribute(GainEffect::Width), c.width) << c.name << ": the stored width stays";
    }
}

TEST_F(GainEffectTest, BalanceIsSmoothedPerBlock)
{
    auto* fx = makeEffect();
    EXPECT_EQ(process(1.0f, 1.0f).getSample(0, 0), 1.0f) << "balance 0 applies no gain";

    fx->setAttribute(GainEffect::Balance, 100.0f, None);
    // The share of the old balance kept after one block of 512 samples, exp(-0.073) = 0.93. The
    // first block after the change thus uses about 7 of the 100.
    const float b = std::exp(-juce::MathConstants<float>::twoPi * 512.0f / 44100.0f);
    EXPECT_NEAR(b, 0.93f, 0.01f);

    const auto first = process(1.0f, 1.0f);
    EXPECT_NEAR(first.getSample(0, 0), balanceGain(100.0f * (1.0f - b), true), 1e-5f);
    EXPECT_NEAR(first.getSample(1, 0), balanceGain(100.0f * (1.0f - b), false), 1e-5f);

    // After 400 blocks the remainder is around exp(-29), so the balance has reached 100: nothing
    // on the left and the square root of 2 on the right.
    for (int i = 0; i < 400; ++i)
        process(1.0f, 1.0f);

    const auto settled = process(1.0f, 1.0f);
    EXPECT_NEAR(settled.getSample(0, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(settled.getSample(1, 0), std::sqrt(2.0f), 1e-4f);

    // the pan chain scales a balance; with a balance of 0 it has no effect
    auto* centred = makeEffect();
    addConstant(*centred, GainEffect::BalanceChain, 1.0f);
    EXPECT_EQ(process(1.0f, 1.0f).getSample(0, 0), 1.0f);
}

TEST_F(GainEffectTest, PolarityNegatesTheResult)
{
    auto* fx = makeEffect();
    fx->setAttribute(GainEffect::InvertPolarity, 0.3f, None);
    EXPECT_EQ(fx->getAttribute(GainEffect::InvertPolarity), 1.0f) << "any value but 0";

    // Width 0 turns 1 and 0 into 0.5 on both channels, so the sign change shows on each. The meter
    // takes the absolute value and reads 0.5.
    fx->setAttribute(GainEffect::Width, 0.0f, None);
    const auto b = process(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(b.getSample(0, 5), -0.5f);
    EXPECT_FLOAT_EQ(b.getSample(1, 5), -0.5f);
    EXPECT_FLOAT_EQ(fx->getDisplayValues().outL, 0.5f) << "the meter shows the peak";
}

TEST_F(GainEffectTest, OneRoutedChannelIsProcessedAlone)
{
    auto* fx = makeEffect();
    fx->setAttribute(GainEffect::Gain, -100.0f, None);
    // Preparing after the change skips the ramp, so the block must be silent from its first sample
    // on.
    chain->prepareToPlay(Rate, BlockSize);

    juce::AudioSampleBuffer mono(1, BlockSize);
    juce::FloatVectorOperations::fill(mono.getWritePointer(0), 1.0f, BlockSize);
    // Calls the effect directly, as the one-channel buffer stands for a single routed channel. The
    // meter of the right side has to stay at 0.
    fx->applyEffect(mono, 0, BlockSize);
    EXPECT_EQ(mono.getMagnitude(0, 0, BlockSize), 0.0f);
    EXPECT_EQ(fx->getDisplayValues().outR, 0.0f);
}

TEST_F(GainEffectTest, ChainTextsFollowTheEffectUntilItIsGone)
{
    auto* fx = makeEffect();
    fx->setAttribute(GainEffect::Gain, -6.0f, None);
    fx->setAttribute(GainEffect::Delay, 25.0f, None);
    fx->setAttribute(GainEffect::Width, 200.0f, None);
    fx->setAttribute(GainEffect::Balance, -50.0f, None);

    struct Case
    {
        int chainIndex;
        float value;
        const char* text;
    };

    // Each text joins the attribute with the chain's value. Half the amplitude takes another 6 dB
    // off -6 dB, half of 25 ms is cut from 12.5 to 12, the width is 100 + 100 x 0.25, and half of
    // -50 is 25 to the left.
    const Case cases[] = {{GainEffect::GainChain, 0.5f, "-12.0 dB"},
                          {GainEffect::DelayChain, 0.5f, "12 ms"},
                          {GainEffect::WidthChain, 0.25f, "125%"},
                          {GainEffect::BalanceChain, 0.5f, "25 L"},
                          {GainEffect::BalanceChain, 0.0f, "C"}};

    // Kept beyond the life of the effect on purpose: the converters are called again after its
    // removal and must not reach into it then.
    std::vector<ModulatorChain::ModulatorChainHandler::TableValueConverter> converters;

    for (const auto& c : cases)
    {
        converters.push_back(fx->getModulationChain(c.chainIndex)->getTableValueConverter());
        EXPECT_EQ(converters.back()(c.value), c.text) << c.text;
    }

    // the chain ids, in order
    EXPECT_EQ(fx->getChild(0)->getId(), "Gain Modulation");
    EXPECT_EQ(fx->getChild(3)->getId(), "Pan Modulation");
    // Four chains are the only children, so the next index gives null.
    EXPECT_EQ(fx->getChild(4), nullptr);

    chain->getHandler()->remove(fx, true);
    // Runs the deferred jobs before the converters are tried, so that a deletion left to them is
    // done as well.
    flushDeferredJobs();

    for (auto& f : converters)
        EXPECT_EQ(f(0.5f), "50%") << "the plain text once the effect is gone";
}

TEST_F(GainEffectTest, StateAndMissingKeys)
{
    auto* fx = makeEffect();
    // One value for each parameter, in the order of their indices, and all of them different from
    // 0, so a parameter that isn't restored stands out.
    const float values[] = {-3.0f, 12.5f, 150.0f, 40.0f, 1.0f};

    for (int i = 0; i < GainEffect::numParameters; ++i)
        fx->setAttribute(i, values[i], None);

    const auto tree = fx->saveToValueTree();
    GainEffect copy(mc.get(), "Gain");
    copy.loadFromValueTree(tree);

    for (int i = 0; i < GainEffect::numParameters; ++i)
        EXPECT_NEAR(copy.getAttribute(i), values[i], 1e-4f) << i;

    // Saving the copy again has to give the same tree, which also covers what the attributes alone
    // don't show.
    EXPECT_TRUE(copy.saveToValueTree().isEquivalentTo(tree));

    juce::ValueTree bare("Processor");
    bare.setProperty("Type", "SimpleGain", nullptr);
    bare.setProperty("ID", "Gain", nullptr);
    // The copy still holds the values loaded above. Reading 0 afterwards shows that a missing key
    // overwrites the current value instead of leaving it.
    copy.loadFromValueTree(bare);
    EXPECT_EQ(copy.getAttribute(GainEffect::Width), 0.0f) << "a state without Width restores mono";
    EXPECT_EQ(copy.getAttribute(GainEffect::Gain), 0.0f);

    EffectProcessorChainFactoryType f(NumVoices, owner);
    // The factory is asked for the type id "SimpleGain", the one used in the saved state, whereas
    // the display name has a space. The caller owns the new effect.
    std::unique_ptr<Processor> created(f.createProcessor(juce::Identifier("SimpleGain"), "G"));
    ASSERT_NE(dynamic_cast<GainEffect*>(created.get()), nullptr);
    EXPECT_EQ(created->getName(), "Simple Gain");
    EXPECT_FALSE(dynamic_cast<GainEffect*>(created.get())->hasTail());
}

} // namespace
} // namespace test
} // namespace runa

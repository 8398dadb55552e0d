// The dynamics effect: stages, makeup, limiter look-ahead and switching,
// display values and state.

#include "modules/effects/DynamicsEffect.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <limits>

namespace runa
{
namespace test
{
namespace
{

// Feeds known signals through a dynamics effect in its chain and compares the output, the
// attributes and the saved state with values worked out by hand. makeEffect builds and prepares a
// chain and then sets the attributes; the tests render through the fixture's chain pointer, so
// makeEffect has to run before a render. Steady levels are measured by steadyGainDb over the
// settled end of a sine, and the compressor's curve is also compared with the JUCE compressor,
// measured the same way.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

class DynamicsEffectTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 256;

    // The attributes are set in the given order and after prepareToPlay, so times are converted
    // with the 44.1 kHz rate already known. A repeated call starts with a fresh chain and fresh
    // envelopes.
    DynamicsEffect* makeEffect(std::initializer_list<std::pair<int, float>> attributes = {})
    {
        auto& c = makeChain();
        auto* fx = addEffect<DynamicsEffect>(c, "Dynamics");
        c.prepareToPlay(Rate, BlockSize);

        for (const auto& [index, value] : attributes)
            fx->setAttribute(index, value, None);

        return fx;
    }

    /** Renders a sine of the amplitude for the seconds; the output's level
        change in dB over the last quarter. */
    double steadyGainDb(double amplitude, double seconds = 1.0)
    {
        // Only whole blocks are rendered: one second is 44100 / 256 = 172 blocks, and the last 43
        // of them, from block 129 on, are measured.
        const int numBlocks = static_cast<int>(seconds * Rate / BlockSize);
        double in = 0.0, out = 0.0;
        // Counts on across the blocks so that the sine stays continuous; restarting it would put a
        // jump at each block border.
        int n = 0;

        for (int block = 0; block < numBlocks; ++block)
        {
            auto b = makeBuffer(0.0f, BlockSize);

            for (int i = 0; i < BlockSize; ++i, ++n)
                for (int c = 0; c < 2; ++c)
                    b.setSample(c, i, static_cast<float>(amplitude * std::sin(0.1 * n)));

            // The chain renders in place, so the input has to be copied before the call.
            const juce::AudioSampleBuffer input(b);
            renderChainBlock(*chain, b);

            // The first three quarters give the envelopes time to settle and stay out of the sums.
            if (block >= numBlocks * 3 / 4)
                for (int i = 0; i < BlockSize; ++i)
                {
                    in += juce::square(input.getSample(0, i));
                    out += juce::square(b.getSample(0, i));
                }
        }

        // A ratio of energies, hence 10 and not 20. A fully silent output gives minus infinity,
        // which still passes a "less than" check.
        return 10.0 * std::log10(out / in);
    }
};

TEST_F(DynamicsEffectTest, WithEveryStageOffTheSignalPasses)
{
    makeEffect();
    // The seed is fixed, so a failure can be repeated with the same samples.
    juce::Random r(3);
    auto b = makeBuffer(0.0f, BlockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    const juce::AudioSampleBuffer input(b);
    renderChainBlock(*chain, b);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            ASSERT_EQ(b.getSample(c, i), input.getSample(c, i));
}

TEST_F(DynamicsEffectTest, AttributesAndMakeupGains)
{
    auto* fx = makeEffect();

    fx->setAttribute(DynamicsEffect::CompressorThreshold, -20.0f, None);
    fx->setAttribute(DynamicsEffect::CompressorRatio, 4.0f, None);
    EXPECT_FLOAT_EQ(fx->getCompressorMakeupGain(), 1.0f);
    // Threshold and ratio were set while makeup was off. Switching it on must pick them up: 20 dB
    // * (1 - 1/4) = 15 dB, a gain of about 5.62.
    fx->setAttribute(DynamicsEffect::CompressorMakeup, 1.0f, None);
    EXPECT_NEAR(fx->getCompressorMakeupGain(), std::pow(10.0, 15.0 / 20.0), 1.0e-4);
    EXPECT_FLOAT_EQ(fx->getAttribute(DynamicsEffect::CompressorRatio), 4.0f);

    fx->setAttribute(DynamicsEffect::LimiterThreshold, -6.0f, None);
    fx->setAttribute(DynamicsEffect::LimiterMakeup, 1.0f, None);
    // The limiter's makeup has no ratio in it: a threshold of -6 dB gives back the full 6 dB,
    // 10^(6/20) = 1.995.
    EXPECT_NEAR(fx->getLimiterMakeupGain(), 1.995, 1.0e-3);

    // a ratio below 1 is no compression
    for (float ratio : {0.0f, 0.5f, -3.0f})
    {
        // Makeup is still on here, so a gain of 1 shows that the limited ratio is used: 20 dB * (1
        // - 1/1) = 0 dB.
        fx->setAttribute(DynamicsEffect::CompressorRatio, ratio, None);
        EXPECT_FLOAT_EQ(fx->getAttribute(DynamicsEffect::CompressorRatio), 1.0f) << ratio;
        EXPECT_FLOAT_EQ(fx->getCompressorMakeupGain(), 1.0f) << ratio;
    }

    fx->setAttribute(DynamicsEffect::LimiterAttack, 0.0f, None);
    EXPECT_NEAR(fx->getAttribute(DynamicsEffect::LimiterAttack), 0.02f, 1.0e-6);
    fx->setAttribute(DynamicsEffect::LimiterAttack, 5.0f, None);
    // 44100 * 0.005 = 220.5, cut to 220 samples.
    EXPECT_EQ(fx->getLimiterLatency(), static_cast<int>(Rate * 0.005));
    // attacks beyond the look-ahead give the longest one; no number gives none
    for (const auto& [attack, latency] :
         {std::pair{500.0f, SimpleLimiter::MaxLookahead}, std::pair{1.0e12f, SimpleLimiter::MaxLookahead},
          std::pair{std::numeric_limits<float>::infinity(), 0}, std::pair{std::numeric_limits<float>::quiet_NaN(), 0}})
    {
        // 500 ms would be 22050 samples and 1.0e12 ms more than an int can hold; both must end at
        // MaxLookahead. Infinity is treated like NaN and gives 0, not the maximum.
        fx->setAttribute(DynamicsEffect::LimiterAttack, attack, None);
        EXPECT_EQ(fx->getLimiterLatency(), latency) << attack;
    }

    EXPECT_EQ(fx->getAttribute(18), 0.0f);
    // Reductions are outputs: the written 0.5 is ignored, and the value stays 0 as nothing has
    // been rendered yet.
    fx->setAttribute(DynamicsEffect::GateReduction, 0.5f, None);
    EXPECT_EQ(fx->getAttribute(DynamicsEffect::GateReduction), 0.0f);
}

// The reference for the static curve. Sine, duration, measured quarter and the 1 ms / 100 ms times
// match those of the test, so the two results can be compared directly.
double juceCompressorGainDb(double thresholdDb, double ratio, double amplitude)
{
    juce::dsp::Compressor<float> c;
    c.prepare({44100.0, 256, 1});
    c.setThreshold(static_cast<float>(thresholdDb));
    c.setRatio(static_cast<float>(ratio));
    c.setAttack(1.0f);
    c.setRelease(100.0f);
    double in = 0.0, out = 0.0;
    const int total = 44100;

    for (int n = 0; n < total; ++n)
    {
        const auto x = static_cast<float>(amplitude * std::sin(0.1 * n));
        const float y = c.processSample(0, x);

        // The comma operator keeps both sums under the condition.
        if (n >= total * 3 / 4)
            in += x * x, out += y * y;
    }

    return 10.0 * std::log10(out / in);
}

TEST_F(DynamicsEffectTest, CompressorStaticCurve)
{
    struct Case
    {
        float threshold, ratio, levelDb;
    };

    // Expected changes: 14 dB over at 4:1 gives -10.5 dB, a level below the threshold 0 dB, 20 dB
    // over at 2:1 gives -10 dB, and 12 dB over at 8:1 gives -10.5 dB.
    const Case cases[] = {{-20.0f, 4.0f, -6.0f}, {-20.0f, 4.0f, -30.0f}, {-30.0f, 2.0f, -10.0f}, {-12.0f, 8.0f, 0.0f}};

    for (const auto& c : cases)
    {
        makeEffect({{DynamicsEffect::CompressorEnabled, 1.0f},
                    {DynamicsEffect::CompressorThreshold, c.threshold},
                    {DynamicsEffect::CompressorRatio, c.ratio},
                    {DynamicsEffect::CompressorAttack, 1.0f},
                    {DynamicsEffect::CompressorRelease, 100.0f}});

        // levelDb is the sine's peak level, not its RMS level, so the curve is checked for a
        // detector that follows peaks.
        const double amplitude = std::pow(10.0, c.levelDb / 20.0);
        const double expected = -juce::jmax(0.0f, c.levelDb - c.threshold) * (1.0 - 1.0 / c.ratio);
        const double actual = steadyGainDb(amplitude);
        EXPECT_NEAR(actual, expected, 0.5) << c.threshold << " " << c.ratio << " " << c.levelDb;
        EXPECT_NEAR(actual, juceCompressorGainDb(c.threshold, c.ratio, amplitude), 0.5) << c.levelDb;
    }
}

TEST_F(DynamicsEffectTest, LimiterHoldsABurstBelowItsThreshold)
{
    // The look-ahead runs from less than one sample (0.02 ms) to about 441 samples (10 ms), which
    // is longer than a block and so has to carry over block borders.
    for (float attack : {0.02f, 1.0f, 10.0f})
    {
        auto* fx = makeEffect({{DynamicsEffect::LimiterEnabled, 1.0f},
                               {DynamicsEffect::LimiterThreshold, -6.0f},
                               {DynamicsEffect::LimiterAttack, attack},
                               {DynamicsEffect::LimiterRelease, 50.0f}});

        // Switching the limiter on crossfades over one block. This silent block uses up that fade;
        // otherwise the unlimited part would reach the output and spoil both the peak and the
        // first sounding sample.
        auto silence = makeBuffer(0.0f, BlockSize);
        renderChainBlock(*chain, silence);

        float peak = 0.0f;
        int firstSound = -1;

        // 20 loud blocks, then 20 silent ones that push out what the look-ahead still holds and
        // let the limiter release.
        for (int block = 0; block < 40; ++block)
        {
            auto b = makeBuffer(block < 20 ? 1.0f : 0.0f, BlockSize);

            // The right channel is the left one inverted, so a detector that summed the channels
            // would see silence.
            if (block < 20)
                juce::FloatVectorOperations::fill(b.getWritePointer(1), -1.0f, BlockSize);

            renderChainBlock(*chain, b);

            for (int i = 0; i < BlockSize; ++i)
            {
                peak = juce::jmax(peak, std::abs(b.getSample(0, i)), std::abs(b.getSample(1, i)));

                // Counted from the start of the burst, as the silent block came before block 0.
                // The position therefore equals the delay, which must be the reported latency.
                if (firstSound < 0 && b.getSample(0, i) != 0.0f)
                    firstSound = block * BlockSize + i;
            }
        }

        EXPECT_LT(juce::Decibels::gainToDecibels(peak), -5.9f) << attack;
        EXPECT_EQ(firstSound, fx->getLimiterLatency()) << attack;
        EXPECT_LT(fx->getAttribute(DynamicsEffect::LimiterReduction), 1.0f);
    }
}

TEST_F(DynamicsEffectTest, GateClosesBelowItsThreshold)
{
    // The list's element type is deduced from the first entry alone, so that entry has to spell
    // out the pair type makeEffect takes.
    const auto settings = {std::pair<int, float>{DynamicsEffect::GateEnabled, 1.0f},
                           {DynamicsEffect::GateThreshold, -30.0f},
                           {DynamicsEffect::GateAttack, 1.0f},
                           {DynamicsEffect::GateRelease, 20.0f}};
    auto* fx = makeEffect(settings);
    EXPECT_NEAR(steadyGainDb(std::pow(10.0, -10.0 / 20.0)), 0.0, 0.1);
    EXPECT_GT(fx->getAttribute(DynamicsEffect::GateReduction), 0.99f);

    // A new effect, so the gate does not start out open from the loud sine. -40 dB lies 10 dB
    // below the threshold.
    makeEffect(settings);
    EXPECT_LT(steadyGainDb(std::pow(10.0, -40.0 / 20.0)), -60.0);
}

TEST_F(DynamicsEffectTest, SwitchingTheLimiterCrossfadesOverOneBlock)
{
    // no look-ahead: the limited constant is input x threshold / input
    auto* fx = makeEffect({{DynamicsEffect::LimiterThreshold, -12.0f}, {DynamicsEffect::LimiterAttack, 0.0f}});
    // About 0.251, so a crossfade covers roughly 0.249.
    const float limited = juce::Decibels::decibelsToGain(-12.0f);

    struct Step
    {
        float enabled, first, last;
    };

    // switching on blends from 0.5 to the limited value, off the other way
    const Step steps[] = {{1.0f, 0.5f, limited}, {1.0f, limited, limited}, {0.0f, limited, 0.5f}, {0.0f, 0.5f, 0.5f}};

    // The steps share one effect and build on each other. The second and fourth set the value it
    // already has, which must not start another fade.
    for (const auto& s : steps)
    {
        fx->setAttribute(DynamicsEffect::LimiterEnabled, s.enabled, None);
        auto b = makeBuffer(0.5f, BlockSize);
        renderChainBlock(*chain, b);

        EXPECT_NEAR(b.getSample(0, 0), s.first, 1.0e-3);
        // The fade may end one step short of its target, so one step of at most 0.5 / 256 is
        // allowed on top.
        EXPECT_NEAR(b.getSample(0, BlockSize - 1), s.last, 0.5f / BlockSize + 1.0e-3);

        // A fade over the block moves about 0.001 per sample, within the limit of about 0.002; a
        // hard switch would jump by 0.249.
        for (int i = 1; i < BlockSize; ++i)
            ASSERT_LE(std::abs(b.getSample(0, i) - b.getSample(0, i - 1)), 0.5f / BlockSize) << i;
    }
}

TEST_F(DynamicsEffectTest, ReductionsRiseAtOnceAndFallSlowly)
{
    auto* fx = makeEffect({{DynamicsEffect::CompressorEnabled, 1.0f},
                           {DynamicsEffect::CompressorThreshold, -20.0f},
                           {DynamicsEffect::CompressorRatio, 8.0f},
                           {DynamicsEffect::CompressorAttack, 0.02f}});

    // an open compressor: the display jumps to 1 and stays there
    auto quiet = makeBuffer(0.01f, BlockSize);
    // 0.01 is -40 dB, 20 dB below the threshold, so the gain stays at 1.
    renderChainBlock(*chain, quiet);
    EXPECT_NEAR(fx->getAttribute(DynamicsEffect::CompressorReduction), 1.0f, 2.0e-4);

    // a loud block: the gain falls at once, the display by 0.9999 per sample
    auto loud = makeBuffer(1.0f, BlockSize);
    renderChainBlock(*chain, loud);
    // 0.9999^256 is about 0.975. The real gain is far lower by then: 20 dB over at 8:1 is -17.5
    // dB, about 0.13, so the output check below fails if the gain followed the display.
    EXPECT_NEAR(fx->getAttribute(DynamicsEffect::CompressorReduction), std::pow(0.9999, BlockSize), 2.0e-4);
    EXPECT_LT(loud.getSample(0, BlockSize - 1), 0.3f);
}

TEST_F(DynamicsEffectTest, StateKeepsSwitchesButNotReductions)
{
    auto* fx = makeEffect({{DynamicsEffect::GateEnabled, 1.0f},
                           {DynamicsEffect::CompressorEnabled, 1.0f},
                           {DynamicsEffect::CompressorRatio, 4.0f},
                           {DynamicsEffect::CompressorThreshold, -20.0f},
                           {DynamicsEffect::CompressorMakeup, 1.0f},
                           {DynamicsEffect::LimiterEnabled, 1.0f},
                           {DynamicsEffect::LimiterMakeup, 1.0f},
                           {DynamicsEffect::LimiterRelease, 77.0f}});
    auto b = makeBuffer(0.5f, BlockSize);
    renderChainBlock(*chain, b);

    const auto state = fx->saveToValueTree();
    EXPECT_FALSE(state.hasProperty("GateReduction"));
    EXPECT_EQ(state.getPropertyName(state.getNumProperties() - 1).toString(), "LimiterMakeup");

    // This effect is in no chain and is not prepared, so loading has to work without a sample
    // rate.
    DynamicsEffect restored(mc.get(), "Restored");
    restored.loadFromValueTree(state);

    for (int i = 0; i < DynamicsEffect::numParameters; ++i)
    {
        const bool reduction = i == DynamicsEffect::GateReduction || i == DynamicsEffect::CompressorReduction ||
                               i == DynamicsEffect::LimiterReduction;
        EXPECT_NEAR(restored.getAttribute(i), reduction ? 0.0f : fx->getAttribute(i), 1.0e-4) << i;
    }

    // a state without a ratio restores 1:1
    auto noRatio = state.createCopy();
    // The restored effect still holds the 4 from the first load. The missing property must set 1
    // and not leave that value standing.
    noRatio.removeProperty("CompressorRatio", nullptr);
    restored.loadFromValueTree(noRatio);
    EXPECT_FLOAT_EQ(restored.getAttribute(DynamicsEffect::CompressorRatio), 1.0f);
}

} // namespace
} // namespace test
} // namespace runa

// The saturator, the simple reverb and the empty effect.

#include "modules/effects/EmptyFX.h"
#include "modules/effects/SaturatorEffect.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

// Checks three plain effects by rendering constants, noise or an impulse through a prepared chain
// and comparing the result with the input or a worked-out value. An effect is made together with a
// new chain, its attributes are set, and the block is then processed in place. The saturator is
// also saved and restored, with one property taken out. The reverb needs several blocks, because
// its gains glide to their targets and its output depends on what it has already heard.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

class SimpleEffectsTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 128;

    // A new chain per call keeps cases apart. The chain is prepared once the effect is in it, and
    // rendering afterwards goes through that newest chain.
    template <class T>
    T* makeEffect()
    {
        auto& c = makeChain();
        auto* fx = addEffect<T>(c, "FX");
        c.prepareToPlay(Rate, BlockSize);
        return fx;
    }

    // Needs makeEffect() to have been called. Returns the one processed block.
    juce::AudioSampleBuffer render(float value)
    {
        auto b = makeBuffer(value, BlockSize);
        renderChainBlock(*chain, b);
        return b;
    }

    static juce::AudioSampleBuffer noise(int seed)
    {
        juce::Random r(seed);
        auto b = makeBuffer(0.0f, BlockSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
                b.setSample(c, i, r.nextFloat() - 0.5f);

        return b;
    }
};

TEST_F(SimpleEffectsTest, SaturatorCurve)
{
    struct Case
    {
        float saturation, wet, preGain, input, expected;
    };

    // For the amount a, k is 2a / (1 - a) and the curve is (1 + k) * x / (1 + k * |x|). With a =
    // 0.5, k is 2 and 0.5 becomes 1.5 / 2 = 0.75, while 1.0 stays 1.0. With k = 1998, 0.01 becomes
    // 19.99 / 20.98, about 0.953.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0.3f, 0.3f},     // defaults pass the signal
        {0.5f, 1.0f, 0.0f, 1.0f, 1.0f},     // k = 2
        {0.5f, 1.0f, 0.0f, 0.5f, 0.75f},    //
        {1.0f, 1.0f, 0.0f, 0.01f, 0.9525f}, // 0.999 at most: k = 1998
        {0.9f, 0.0f, 0.0f, 0.4f, 0.4f},     // dry only
        {0.5f, 1.0f, -100.0f, 0.5f, 0.0f},  // silent input gain
        {-1.0f, 1.0f, 0.0f, 1.0f, 1.0f},    // below 0 no curve
    };

    for (const auto& c : cases)
    {
        auto* fx = makeEffect<SaturatorEffect>();
        fx->setAttribute(SaturatorEffect::Saturation, c.saturation, None);
        fx->setAttribute(SaturatorEffect::WetAmount, c.wet, None);
        fx->setAttribute(SaturatorEffect::PreGain, c.preGain, None);
        const auto b = render(c.input);
        EXPECT_NEAR(b.getSample(0, 5), c.expected, 1.0e-3) << c.saturation << " " << c.input;
        EXPECT_TRUE(std::isfinite(b.getSample(1, 5)));
        // The attribute reads back as it was set, so 1.0 and -1.0 are limited for the curve but
        // not in the stored value.
        EXPECT_FLOAT_EQ(fx->getAttribute(SaturatorEffect::Saturation), c.saturation);
    }
}

TEST_F(SimpleEffectsTest, SaturatorStateAndGains)
{
    auto* fx = makeEffect<SaturatorEffect>();
    fx->setAttribute(SaturatorEffect::Saturation, 0.4f, None);
    fx->setAttribute(SaturatorEffect::PostGain, -6.0f, None);
    fx->setAttribute(SaturatorEffect::PreGain, -120.0f, None);
    EXPECT_FLOAT_EQ(fx->getAttribute(SaturatorEffect::PreGain), -100.0f);

    auto state = fx->saveToValueTree();
    EXPECT_TRUE(state.hasProperty("PostGain"));
    // This instance belongs to no chain and is not prepared, so loading a state must work without
    // either.
    SaturatorEffect restored(mc.get(), "R");
    restored.loadFromValueTree(state);

    for (int i = 0; i < SaturatorEffect::numParameters; ++i)
        EXPECT_NEAR(restored.getAttribute(i), fx->getAttribute(i), 1.0e-4) << i;

    // a missing wet amount restores a dry effect
    state.removeProperty("WetAmount", nullptr);
    restored.loadFromValueTree(state);
    EXPECT_EQ(restored.getAttribute(SaturatorEffect::WetAmount), 0.0f);
}

TEST_F(SimpleEffectsTest, ReverbHalvesAndTiesDryToWet)
{
    auto* fx = makeEffect<SimpleReverbEffect>();
    EXPECT_FLOAT_EQ(fx->getAttribute(SimpleReverbEffect::RoomSize), 0.8f);
    EXPECT_EQ(fx->getAttribute(17), 1.0f);

    // no wet signal: the dry signal halved
    fx->setAttribute(SimpleReverbEffect::WetLevel, 0.0f, None);
    EXPECT_FLOAT_EQ(fx->getAttribute(SimpleReverbEffect::DryLevel), 1.0f);
    const auto in = noise(1);
    auto b = in;

    // the reverb's dry gain is 2 x dry level, smoothed towards it at first
    for (int block = 0; block < 10; ++block)
    {
        b = in;
        renderChainBlock(*chain, b);
    }

    // The gain of 2 x 1 and the halving cancel out, so the settled output equals the input.
    for (int i = 0; i < BlockSize; ++i)
        ASSERT_NEAR(b.getSample(0, i), in.getSample(0, i), 1.0e-4) << i;

    // DryLevel changes nothing
    const auto reference = [&](bool setDry)
    {
        auto* r = makeEffect<SimpleReverbEffect>();

        if (setDry)
            r->setAttribute(SimpleReverbEffect::DryLevel, 0.1f, None);

        auto out = noise(2);

        for (int block = 0; block < 4; ++block)
            renderChainBlock(*chain, out);

        return out;
    };

    const auto a = reference(false), d = reference(true);

    for (int i = 0; i < BlockSize; ++i)
        ASSERT_EQ(a.getSample(1, i), d.getSample(1, i));

    // a tail that is killed with the voices
    auto* tail = makeEffect<SimpleReverbEffect>();
    auto impulse = makeBuffer(0.0f, BlockSize);
    impulse.setSample(0, 0, 1.0f);
    renderChainBlock(*chain, impulse);
    tail->onVoicesKilled();
    EXPECT_EQ(render(0.0f).getMagnitude(0, BlockSize), 0.0f);
}

TEST_F(SimpleEffectsTest, EmptyEffectPassesTheSignal)
{
    auto* fx = makeEffect<EmptyFX>();
    const auto in = noise(4);
    auto b = in;
    renderChainBlock(*chain, b);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < BlockSize; ++i)
            ASSERT_EQ(b.getSample(c, i), in.getSample(c, i));

    // The current value and the default differ on purpose of this check: the effect stores nothing
    // and answers with fixed numbers.
    EXPECT_EQ(fx->getAttribute(0), 0.0f);
    EXPECT_EQ(fx->getDefaultAttribute(0), 1.0f);
    EXPECT_FALSE(fx->isFadingOut());
}

} // namespace
} // namespace test
} // namespace runa

// The delay effect: first block, tempo-synced and free times, feedback,
// clearing and state.

#include "modules/effects/DelayEffect.h"
#include "frontend/MainController.h"
#include "tests/modules/effects/EffectTestHelpers.h"

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

class DelayEffectTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 512;

    DelayEffect* makeEffect()
    {
        mc->setBpm(120.0);
        auto& c = makeChain();
        auto* fx = addEffect<DelayEffect>(c, "Delay");
        c.prepareToPlay(Rate, BlockSize);
        return fx;
    }

    /** Channel 0 of numBlocks blocks after an impulse in the first. */
    std::vector<float> impulseResponse(int numBlocks)
    {
        std::vector<float> out;

        for (int block = 0; block < numBlocks; ++block)
        {
            auto b = makeBuffer(0.0f, BlockSize);

            if (block == 0)
                b.setSample(0, 0, 1.0f);

            renderChainBlock(*chain, b);
            out.insert(out.end(), b.getReadPointer(0), b.getReadPointer(0) + BlockSize);
        }

        return out;
    }
};

TEST_F(DelayEffectTest, FirstBlockPassesThenTheDelaySounds)
{
    auto* fx = makeEffect();
    fx->setAttribute(DelayEffect::TempoSync, 0.0f, None);
    fx->setAttribute(DelayEffect::DelayTimeLeft, 10.0f, None);

    auto first = makeBuffer(0.25f, BlockSize);
    renderChainBlock(*chain, first);
    EXPECT_EQ(first.getSample(0, 100), 0.25f);
    EXPECT_EQ(first.getSample(1, 300), 0.25f);

    // mix 0.5: full dry and full wet, once the time change has faded in
    for (int i = 0; i < 3; ++i)
        renderChainBlock(*chain, first);

    fx->onVoicesKilled();
    const auto r = impulseResponse(4);
    const int delay = fx->getDelaySamples(0);
    EXPECT_NEAR(delay, 0.01 * Rate, 1.0);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_NEAR(r[static_cast<size_t>(delay)], 1.0f, 1.0e-3);
    EXPECT_NEAR(r[static_cast<size_t>(2 * delay)], 0.3f, 1.0e-3);
}

TEST_F(DelayEffectTest, TempoDivisionsAndFreeTimes)
{
    struct Case
    {
        float sync, left;
        int expectedSamples;
    };

    const Case cases[] = {
        {1.0f, 8.0f, 11025},    // "1/8" at 120 bpm: 250 ms
        {1.0f, 300.0f, 14700},  // a time saved without sync: the nearest division "1/4T"
        {0.0f, 100.0f, 4410},   // free time in ms
        {0.0f, 5000.0f, 65535}, // limited to the ring
    };

    for (const auto& c : cases)
    {
        auto* fx = makeEffect();
        fx->setAttribute(DelayEffect::TempoSync, c.sync, None);
        fx->setAttribute(DelayEffect::DelayTimeLeft, c.left, None);
        EXPECT_NEAR(fx->getDelaySamples(0), c.expectedSamples, 1) << c.left;
    }

    // a state with sync and times in ms: 300 -> "1/4T", 250 -> "1/8"
    auto* fx = makeEffect();
    juce::ValueTree state = fx->saveToValueTree();
    state.setProperty("TempoSync", 1, nullptr);
    state.setProperty("DelayTimeLeft", 300, nullptr);
    state.setProperty("DelayTimeRight", 250, nullptr);
    fx->loadFromValueTree(state);
    EXPECT_EQ(fx->getAttribute(DelayEffect::DelayTimeLeft), 6.0f);
    EXPECT_EQ(fx->getAttribute(DelayEffect::DelayTimeRight), 8.0f);

    // a tempo change moves the lines; sync off keeps the last durations
    mc->setBpm(60.0);
    EXPECT_NEAR(fx->getDelaySamples(1), 22050, 1);
    fx->setAttribute(DelayEffect::TempoSync, 0.0f, None);
    EXPECT_NEAR(fx->getAttribute(DelayEffect::DelayTimeRight), 500.0f, 0.01f);
    EXPECT_NEAR(fx->getDelaySamples(1), 22050, 1);
}

TEST_F(DelayEffectTest, FullFeedbackRingsAndFiltersChangeNothing)
{
    const auto run = [&](float lowPass)
    {
        auto* fx = makeEffect();
        fx->setAttribute(DelayEffect::TempoSync, 0.0f, None);
        fx->setAttribute(DelayEffect::DelayTimeLeft, 5.0f, None);
        fx->setAttribute(DelayEffect::FeedbackLeft, 1.0f, None);
        fx->setAttribute(DelayEffect::Mix, 1.0f, None);
        fx->setAttribute(DelayEffect::LowPassFreq, lowPass, None);
        auto skip = makeBuffer(0.0f, BlockSize);

        for (int i = 0; i < 4; ++i)
            renderChainBlock(*chain, skip);
        return impulseResponse(20);
    };

    const auto r = run(20000.0f);
    const int delay = static_cast<int>(0.005f * Rate);

    for (int k = 1; k < 40; ++k)
        ASSERT_NEAR(r[static_cast<size_t>(k * delay)], 1.0f, 1.0e-4) << k;

    EXPECT_EQ(run(200.0f), r);
}

} // namespace
} // namespace test
} // namespace runa

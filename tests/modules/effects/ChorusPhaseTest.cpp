// The chorus and the phaser.

#include "modules/effects/ChorusEffect.h"
#include "modules/effects/PhaseFX.h"
#include "tests/modules/effects/EffectTestHelpers.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

// Renders a single impulse through a chain holding one chorus or phaser and compares the resulting
// samples with values worked out by hand. makeEffect builds and prepares a new chain, and
// impulseResponse plays whichever chain is current, so the effect has to be made first. The other
// checks go through attributes and saved trees, where a value must be held in range or carried
// over to a second instance.
constexpr auto None = dispatch::DispatchType::dontSendNotification;

class ChorusPhaseTest : public EffectTest
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 256;

    // The attributes go in before prepareToPlay, so the effect is prepared with them in place. A
    // further call in the same test builds another chain, and later renders go through that one.
    template <class T>
    T* makeEffect(std::initializer_list<std::pair<int, float>> attributes = {})
    {
        auto& c = makeChain();
        auto* fx = addEffect<T>(c, "FX");

        for (const auto& [index, value] : attributes)
            fx->setAttribute(index, value, None);

        c.prepareToPlay(Rate, BlockSize);
        return fx;
    }

    /** Channel 0 over numBlocks blocks of an impulse followed by silence. */
    std::vector<float> impulseResponse(int numBlocks, float left = 1.0f, float right = 1.0f)
    {
        // The samples are copied out, so a result stays valid after the next chain is built. The
        // chain keeps its state between calls: a second call on the same chain also picks up the
        // tail of the first.
        std::vector<float> out;

        for (int block = 0; block < numBlocks; ++block)
        {
            auto b = makeBuffer(0.0f, BlockSize);

            if (block == 0)
            {
                b.setSample(0, 0, left);
                b.setSample(1, 0, right);
            }

            renderChainBlock(*chain, b);
            out.insert(out.end(), b.getReadPointer(0), b.getReadPointer(0) + BlockSize);
        }

        return out;
    }
};

TEST_F(ChorusPhaseTest, ChorusHeldStillDelaysByBaseAndSweep)
{
    // rate below 0.01: phase 0, the longest delay of the parabola
    auto* fx = makeEffect<ChorusEffect>({{ChorusEffect::Rate, 0.0f},
                                         {ChorusEffect::Width, 0.5f},
                                         {ChorusEffect::Delay, 0.0f},
                                         {ChorusEffect::Feedback, 0.5f}});
    EXPECT_FLOAT_EQ(fx->getBaseDelay() + fx->getSweep(), 2000.0f * 0.25f);

    // Four blocks are 1024 samples, so a second pass of the echo at 2 * 500 = 1000 would still
    // show up.
    const auto r = impulseResponse(4);
    EXPECT_NEAR(r[0], 0.53f, 1.0e-6);

    // without feedback the echo is a single tap of -0.47
    const int delay = 500;
    EXPECT_NEAR(r[static_cast<size_t>(delay)], -0.47f, 1.0e-5);

    for (size_t i = 1; i < r.size(); ++i)
        if (i != static_cast<size_t>(delay))
        {
            ASSERT_NEAR(r[i], 0.0f, 1.0e-6) << i;
        }

    EXPECT_EQ(fx->getAttribute(9), 1.0f);
    EXPECT_EQ(fx->getDefaultAttribute(0), 1.0f);
}

TEST_F(ChorusPhaseTest, ARestoredWidthBeyondItsRangeIsHeldAtItsBound)
{
    // a plain cast of the delay such a width gives is undefined
    struct Case
    {
        float width, applied;
    };

    // These values enter through a restored tree, not through setAttribute. Width is held to 0..1
    // and NaN becomes 0; 0.7 passes and gives 2000 * 0.49 = 980 samples.
    const Case cases[] = {{1.0e20f, 1.0f}, {std::nanf(""), 0.0f}, {-3.0f, 0.0f}, {0.7f, 0.7f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        auto* chorus = makeEffect<ChorusEffect>();
        auto state = chorus->saveToValueTree();
        state.setProperty("Width", c.width, nullptr);
        chorus->loadFromValueTree(state);

        EXPECT_FLOAT_EQ(chorus->getAttribute(ChorusEffect::Width), c.applied);
        EXPECT_FLOAT_EQ(chorus->getBaseDelay() + chorus->getSweep(), 2000.0f * c.applied * c.applied);

        for (const auto v : impulseResponse(2))
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST_F(ChorusPhaseTest, PhaserMixAndRange)
{
    // mix 0 passes the input
    makeEffect<PhaseFX>({{PhaseFX::Mix, 0.0f}});
    const auto dry = impulseResponse(2);
    EXPECT_EQ(dry[0], 1.0f);
    EXPECT_EQ(dry[1], 0.0f);

    // the order of the two frequencies does not matter, once the ramps settled
    const auto settled = [&](float f1, float f2)
    {
        makeEffect<PhaseFX>({{PhaseFX::Frequency1, f1}, {PhaseFX::Frequency2, f2}});

        // 20 blocks of silence are 5120 samples, about 116 ms, for the frequencies to ramp before
        // the impulse enters.
        for (int i = 0; i < 20; ++i)
        {
            auto b = makeBuffer(0.0f, BlockSize);
            renderChainBlock(*chain, b);
        }

        return impulseResponse(4);
    };

    const auto a = settled(300.0f, 2000.0f), b = settled(2000.0f, 300.0f);

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1.0e-6) << i;

    // mix 1: the phaser alone, which holds the dry input once
    EXPECT_GT(std::abs(a[0] - 1.0f), 1.0e-3f);

    // The current chain is the one built last, with Frequency1 at 2000 and Frequency2 at 300, so
    // 1.0 reads as 300 Hz. With no processor to ask, the text falls back to a percentage.
    EXPECT_EQ(PhaseFX::getPhaseText(chain->getHandler()->getProcessor(0), 1.0f), "300 Hz");
    EXPECT_EQ(PhaseFX::getPhaseText(nullptr, 0.5f), "50%");
}

TEST_F(ChorusPhaseTest, StateRoundTrips)
{
    auto* chorus = makeEffect<ChorusEffect>({{ChorusEffect::Width, 0.2f}});
    // c2 sits in no chain and is not prepared: loading the tree alone has to set the attribute.
    ChorusEffect c2(mc.get(), "C2");
    c2.loadFromValueTree(chorus->saveToValueTree());
    EXPECT_FLOAT_EQ(c2.getAttribute(ChorusEffect::Width), 0.2f);

    auto* phase = makeEffect<PhaseFX>({{PhaseFX::Feedback, 0.1f}});
    PhaseFX p2(mc.get(), "P2");
    p2.loadFromValueTree(phase->saveToValueTree());
    EXPECT_FLOAT_EQ(p2.getAttribute(PhaseFX::Feedback), 0.1f);
}

} // namespace
} // namespace test
} // namespace runa

// The route and send effects.

#include "frontend/ModuleChangeScheduler.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/SendEffect.h"
#include "modules/synth/SendContainer.h"
#include "tests/modules/core/TestModules.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

constexpr auto None = dispatch::DispatchType::dontSendNotification;

TEST(RouteEffectTest, SendsAddChannelsInAscendingOrder)
{
    // The sends are pairs of source and destination channel, and expected lists the six channels
    // afterwards. With 0 to 2 and 2 to 4, channel 2 becomes 3 + 1 = 4 and channel 4 then becomes 5
    // + 4 = 9. Working from the original values would give 8, so the order shows in the result. A
    // send to channel 7 of 6 changes nothing.
    struct Case
    {
        std::vector<std::pair<int, int>> sends;
        float expected[6];
    };

    // channel c starts at c + 1
    const Case cases[] = {
        {{}, {1, 2, 3, 4, 5, 6}},
        {{{0, 2}, {1, 3}}, {1, 2, 4, 6, 5, 6}},
        {{{0, 2}, {2, 4}}, {1, 2, 4, 4, 9, 6}},
        {{{0, 7}}, {1, 2, 3, 4, 5, 6}},
    };

    MainController mc;

    for (const auto& c : cases)
    {
        RouteEffect fx(&mc, "Route");
        auto& m = fx.getMatrix();
        m.setNumSourceChannels(6, juce::dontSendNotification);
        m.setNumDestinationChannels(6, juce::dontSendNotification);

        for (const auto& [from, to] : c.sends)
            m.addSendConnection(from, to);

        juce::AudioSampleBuffer b(6, 32);

        for (int ch = 0; ch < 6; ++ch)
            juce::FloatVectorOperations::fill(b.getWritePointer(ch), static_cast<float>(ch + 1), 32);

        fx.processWholeBuffer(b);

        // Reads the last sample, so that a loop ending too early would be noticed.
        for (int ch = 0; ch < 6; ++ch)
            EXPECT_EQ(b.getSample(ch, 31), c.expected[ch]) << ch;
    }
}

class SendEffectTest : public ::testing::Test
{
protected:
    static constexpr double Rate = 44100.0;
    static constexpr int BlockSize = 441;

    void TearDown() override
    {
        // Jobs still waiting in the dispatcher may refer to the modules, so the message loop runs
        // until none is left, for 5 seconds at most, before the controller goes.
        runMessageLoopUntil([this] { return mc->getLockFreeDispatcher().getNumPendingJobs() == 0; }, 5000);
        mc = nullptr;
    }

    SendEffect* setUpSend(int containerChannels)
    {
        container = new SendContainer(mc.get(), "Send");
        mc->getChain().getHandler()->add(container, nullptr);
        send = new SendEffect(mc.get(), "Send FX");
        mc->getChain().getEffectChain()->getHandler()->add(send, nullptr);
        mc->getChain().prepareToPlay(Rate, BlockSize);
        // Comes after prepareToPlay, so that the channel count chosen by the test is the one that
        // stands.
        container->getInternalBuffer().setSize(containerChannels, BlockSize);
        return send;
    }

    /** One block of 0.5 through the send; the container's block. */
    juce::AudioSampleBuffer sendBlock()
    {
        // The container's buffer starts empty, so the returned block holds just what this call has
        // sent.
        container->getInternalBuffer().clear();
        juce::AudioSampleBuffer b(2, BlockSize);
        juce::FloatVectorOperations::fill(b.getWritePointer(0), 0.5f, BlockSize);
        juce::FloatVectorOperations::fill(b.getWritePointer(1), 0.25f, BlockSize);
        send->applyEffect(b, 0, BlockSize);
        // The send copies the signal and leaves its own input unchanged.
        EXPECT_EQ(b.getSample(0, 10), 0.5f);
        return container->getInternalBuffer();
    }

    std::unique_ptr<MasterChainController> mc = std::make_unique<MasterChainController>();
    // Handed over to the controller's chains, so both pointers are invalid once TearDown has reset
    // mc.
    SendContainer* container = nullptr;
    SendEffect* send = nullptr;
};

TEST_F(SendEffectTest, IndexOffsetAndChannels)
{
    setUpSend(2);
    // Without smoothing the gain applies from the first sample, so the levels below can be exact.
    send->setAttribute(SendEffect::Smoothing, 0.0f, None);
    send->setAttribute(SendEffect::Gain, 0.0f, None);

    // Indices count from 1: 0 means no container, and 2 goes past the only one. Both leave the
    // send unconnected and silent.
    for (int index : {0, 2})
    {
        send->setAttribute(SendEffect::SendIndex, static_cast<float>(index), None);
        EXPECT_EQ(send->getContainer(), nullptr);
        EXPECT_EQ(sendBlock().getMagnitude(0, BlockSize), 0.0f);
    }

    send->setAttribute(SendEffect::SendIndex, 1.0f, None);
    EXPECT_EQ(send->getContainer(), container);

    // an offset beyond the container lands on its last pair
    send->setAttribute(SendEffect::ChannelOffset, 4.0f, None);
    // The container has two channels, so offset 4 falls back to channels 0 and 1.
    auto out = sendBlock();
    EXPECT_FLOAT_EQ(out.getSample(0, 100), 0.5f);
    EXPECT_FLOAT_EQ(out.getSample(1, 100), 0.25f);

    // a one-channel container gets the left channel only
    container->getInternalBuffer().setSize(1, BlockSize);
    out = sendBlock();
    EXPECT_EQ(out.getNumChannels(), 1);
    EXPECT_FLOAT_EQ(out.getSample(0, 100), 0.5f);
}

TEST_F(SendEffectTest, StoredIndexAndOffsetBeyondTheIntRangeAreTheNearestInt)
{
    setUpSend(2);

    // The stored float is turned into an int by cutting the fraction, with the ends of the int
    // range as limits and 0 for NaN. The largest int has no exact float, so both sides of that
    // comparison round to 2147483648.
    const struct
    {
        float stored;
        float expected;
    } cases[] = {{1.0e30f, 2147483647.0f}, {-1.0e30f, -2147483648.0f}, {NAN, 0.0f}, {3.75f, 3.0f}};

    for (const auto& c : cases)
        for (auto index : {SendEffect::ChannelOffset, SendEffect::SendIndex})
        {
            send->setAttribute(index, c.stored, None);
            EXPECT_EQ(send->getAttribute(index), c.expected) << c.stored;
        }
}

TEST_F(SendEffectTest, GainRampsOver80Milliseconds)
{
    setUpSend(2);
    send->setAttribute(SendEffect::SendIndex, 1.0f, None);
    // A new send is silent, so the ramp starts from zero. Smoothing is not set here and is on by
    // default.
    EXPECT_EQ(send->getAttribute(SendEffect::Gain), -100.0f);
    send->setAttribute(SendEffect::Gain, 0.0f, None);

    // 8 blocks of 10 ms, each ramping inside (a block ends one ramp step
    // short of where the next starts)
    float previousEnd = 0.0f;
    // The signal of 0.5 rises over 8 blocks of 441 samples, about 0.00014 per sample. The factor
    // 1.1 below leaves room for rounding.
    const float step = 0.5f / 8.0f / BlockSize;

    for (int block = 0; block < 8; ++block)
    {
        const auto out = sendBlock();
        EXPECT_NEAR(out.getSample(0, 0), previousEnd, step * 1.1f) << block;
        EXPECT_GT(out.getSample(0, BlockSize - 1), out.getSample(0, 0)) << block;
        previousEnd = out.getSample(0, BlockSize - 1);
    }

    EXPECT_NEAR(previousEnd, 0.5f, step * 1.1f);
    // The ninth block already has the full level throughout, so the ramp does not run past its
    // target.
    EXPECT_FLOAT_EQ(sendBlock().getSample(0, 10), 0.5f);

    // the state restores level, index and smoothing (1 when missing)
    auto state = send->saveToValueTree();
    state.removeProperty("Smoothing", nullptr);
    // Not part of any chain, yet it finds the container through the controller and the stored
    // index.
    SendEffect restored(mc.get(), "R");
    restored.loadFromValueTree(state);
    EXPECT_EQ(restored.getAttribute(SendEffect::Gain), 0.0f);
    EXPECT_EQ(restored.getAttribute(SendEffect::SendIndex), 1.0f);
    EXPECT_EQ(restored.getAttribute(SendEffect::Smoothing), 1.0f);
    EXPECT_EQ(restored.getContainer(), container);
}

} // namespace
} // namespace test
} // namespace runa

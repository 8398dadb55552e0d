/*
 * Checks the flag that tells listeners when the host has stopped sending audio blocks.
 * noteBlockProcessed() stores the time of a block, and checkBypassState() compares it with the
 * current time against a threshold of ten host blocks, calling the broadcaster's listeners when
 * the flag changes. Most tests pass in made-up times, so the results do not depend on real
 * waiting; the last one lets the real clock run the check.
 */
#include "frontend/PluginBypassHandler.h"

#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

struct BypassRecorder
{
    std::vector<bool> values;
    JUCE_DECLARE_WEAK_REFERENCEABLE(BypassRecorder)
};

class PluginBypassHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sets the threshold used throughout the fixture: 10 * 512 / 44100 s, or 116 ms.
        mc.prepareToPlay(44100.0, 512);
        handler.start();
        handler.getBroadcaster().addListener(
            recorder, [](BypassRecorder& r, bool bypassed) { r.values.push_back(bypassed); }, false);
    }

    test::MasterChainController mc;
    MainController::PluginBypassHandler handler{&mc};
    // Declared after the handler and so destroyed before it, which is why the recorder has to be
    // weakly referenceable.
    BypassRecorder recorder;
};

TEST(PluginBypassThreshold, TenHostBlocksInMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        int threshold;
    };

    // The result is rounded, not cut: 10 * 512 / 48000 s is 106.67 ms and gives 107. A sample rate
    // of zero or less gives 0.
    const Case cases[] = {{44100.0, 512, 116},  {48000.0, 512, 107}, {96000.0, 64, 7},
                          {44100.0, 4096, 929}, {0.0, 512, 0},       {-1.0, 512, 0}};

    for (const auto& c : cases)
        EXPECT_EQ(MainController::PluginBypassHandler::getBypassThresholdMs(c.sampleRate, c.blockSize), c.threshold)
            << c.sampleRate << " " << c.blockSize;
}

TEST_F(PluginBypassHandlerTest, MissingBlocksTurnTheFlagOnAndTheNextBlockOff)
{
    uint32_t now = 1000;

    // blocks every 12 ms keep it off
    for (int i = 0; i < 20; ++i)
    {
        handler.noteBlockProcessed(now);
        now += 12;
        handler.checkBypassState(now);
    }

    EXPECT_FALSE(handler.isBypassed());
    EXPECT_TRUE(recorder.values.empty());

    // a pause of 200 ms turns it on at the next tick, once
    now += 200;
    // The last block was noted 12 ms before the pause began, so the gap is 212 ms.
    handler.checkBypassState(now);
    EXPECT_TRUE(handler.isBypassed());
    handler.checkBypassState(now + 30);
    EXPECT_EQ(recorder.values, std::vector<bool>{true});

    // the first block afterwards turns it off on the following tick
    handler.noteBlockProcessed(now + 40);
    handler.checkBypassState(now + 60);
    EXPECT_FALSE(handler.isBypassed());
    EXPECT_EQ(recorder.values, (std::vector<bool>{true, false}));

    handler.checkBypassState(now + 90);
    EXPECT_EQ(recorder.values.size(), 2u);
}

TEST_F(PluginBypassHandlerTest, JustBelowTheThresholdIsNotBypassed)
{
    handler.noteBlockProcessed(5000);
    handler.checkBypassState(5000 + 116);
    EXPECT_FALSE(handler.isBypassed());

    // The gap must exceed the threshold: 116 ms still counts as running, 117 does not.
    handler.checkBypassState(5000 + 117);
    EXPECT_TRUE(handler.isBypassed());
}

TEST_F(PluginBypassHandlerTest, NothingIsCheckedBeforePrepareOrWithoutListeners)
{
    test::MasterChainController unprepared;
    MainController::PluginBypassHandler idle(&unprepared);
    BypassRecorder r;
    idle.getBroadcaster().addListener(
        r, [](BypassRecorder& rec, bool b) { rec.values.push_back(b); }, false);

    idle.noteBlockProcessed(0);
    idle.checkBypassState(100000);
    EXPECT_FALSE(idle.isBypassed());
    EXPECT_TRUE(r.values.empty());

    // Here the controller is prepared and the gap is huge, but without a listener the check is
    // skipped.
    MainController::PluginBypassHandler unheard(&mc);
    unheard.noteBlockProcessed(0);
    unheard.checkBypassState(100000);
    EXPECT_FALSE(unheard.isBypassed());
}

TEST_F(PluginBypassHandlerTest, TheMillisecondCounterMayWrap)
{
    const uint32_t nearWrap = 0xffffffffu - 20u;

    // The elapsed time is an unsigned difference, so it stays right across the wrap: 50 ms is
    // under the threshold and 200 ms is over it.
    handler.noteBlockProcessed(nearWrap);
    handler.checkBypassState(nearWrap + 50u); // wraps to 29
    EXPECT_FALSE(handler.isBypassed());

    handler.checkBypassState(nearWrap + 200u);
    EXPECT_TRUE(handler.isBypassed());
}

TEST_F(PluginBypassHandlerTest, ThePooledClockRunsTheCheck)
{
    // Puts the last block a second into the past, so the first check made by the running clock
    // should find the gap too long.
    handler.noteBlockProcessed(juce::Time::getMillisecondCounter() - 1000);

    // Bounds the wait, so a clock that does not run fails the test instead of hanging it.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    while (!handler.isBypassed() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

    EXPECT_TRUE(handler.isBypassed());
    EXPECT_EQ(recorder.values, std::vector<bool>{true});
}

} // namespace
} // namespace runa

/*
 * Checks that posts made through the updater on any thread end in one call of its function on the
 * message thread. The PooledUIUpdater it is given delivers while the message loop runs, so each
 * test posts first and then drives the loop.
 */
#include "core/threads/LockFreeUpdater.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace runa
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

TEST(LockFreeUpdater, PostFromAnotherThreadRunsTheFunctionOnTheNextTick)
{
    PooledUIUpdater updater;
    LockFreeUpdater u(&updater);

    int calls = 0;
    bool onMessageThread = false;
    u.function = [&]
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };

    std::thread audio(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                u.sendPooledChangeMessage();
        });
    // The loop has not run yet, so all 50 posts fall before the first tick and must collapse into
    // one call.
    audio.join();

    ASSERT_TRUE(runMessageLoopUntil([&] { return calls == 1; }));
    runMessageLoopFor(100);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMessageThread);
}

TEST(LockFreeUpdater, WithoutFunctionOrAfterDestructionNothingRuns)
{
    PooledUIUpdater updater;

    {
        LockFreeUpdater empty(&updater);
        empty.sendPooledChangeMessage();
        runMessageLoopFor(100);
    }

    int calls = 0;
    auto u = std::make_unique<LockFreeUpdater>(&updater);
    u->function = [&] { ++calls; };
    u->sendPooledChangeMessage();
    // Destroyed between post and tick, so the pending call must be dropped.
    u = nullptr;

    runMessageLoopFor(150);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace runa

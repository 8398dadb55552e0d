/*
 * Checks an updater whose trigger only sets a flag that a poll on the message thread picks up
 * later. Triggers between two polls therefore merge into one handleAsyncUpdate(), and cancelling
 * or suspending decides what becomes of the flag.
 */
#include "core/threads/LockfreeAsyncUpdater.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

struct CountingUpdater : public LockfreeAsyncUpdater
{
    void handleAsyncUpdate() override
    {
        ++calls;
        // Once false it stays false, so one call on a wrong thread is enough to fail the check at
        // the end.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();

        if (onUpdate)
            onUpdate();
    }

    int calls = 0;
    bool onMessageThread = true;
    std::function<void()> onUpdate;
};

TEST(LockfreeAsyncUpdater, TriggersWithinOnePeriodGiveOneUpdate)
{
    CountingUpdater u;

    for (int i = 0; i < 10; ++i)
        u.triggerAsyncUpdate();

    ASSERT_TRUE(runMessageLoopUntil([&] { return u.calls == 1; }));
    // Time for further polls, in which a flag that was not cleared would show as a second call.
    runMessageLoopFor(150);
    EXPECT_EQ(u.calls, 1);
    EXPECT_TRUE(u.onMessageThread);
}

TEST(LockfreeAsyncUpdater, CancelBeforeThePollGivesNone)
{
    CountingUpdater u;
    u.triggerAsyncUpdate();
    u.cancelPendingUpdate();

    runMessageLoopFor(200);
    EXPECT_EQ(u.calls, 0);
}

TEST(LockfreeAsyncUpdater, SuspendedUpdaterKeepsItsFlag)
{
    CountingUpdater u;
    u.suspend(true);
    u.triggerAsyncUpdate();

    runMessageLoopFor(200);
    EXPECT_EQ(u.calls, 0);

    u.suspend(false);
    EXPECT_TRUE(runMessageLoopUntil([&] { return u.calls == 1; }));
}

TEST(LockfreeAsyncUpdater, TriggerDuringTheUpdateIsServedOnTheNextPoll)
{
    CountingUpdater u;
    u.onUpdate = [&]
    {
        // Only the first call triggers again; without this condition the updates would never end.
        if (u.calls == 1)
            u.triggerAsyncUpdate();
    };

    u.triggerAsyncUpdate();
    ASSERT_TRUE(runMessageLoopUntil([&] { return u.calls == 2; }));
    runMessageLoopFor(150);
    EXPECT_EQ(u.calls, 2);
}

// Triggers from an audio-like thread while the message thread polls: the
// update that follows the last trigger sees the last value.
TEST(LockfreeAsyncUpdater, ConcurrentTriggersAreNeverLost)
{
    std::atomic<int> value{0};
    int seen = -1;

    CountingUpdater u;
    u.onUpdate = [&] { seen = value.load(); };

    constexpr int numTriggers = 5000;
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            for (int i = 0; i < numTriggers; ++i)
            {
                // The value is raised before the trigger, so the update that serves the last
                // trigger reads the final 5000.
                ++value;
                u.triggerAsyncUpdate();

                if (i % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
            }

            done = true;
        });

    const bool ok = runMessageLoopUntil([&] { return done && seen == numTriggers; }, 60000);
    audio.join();

    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, numTriggers);
    // Triggers may merge, but none may cause more than one update.
    EXPECT_LE(u.calls, numTriggers);
}

} // namespace
} // namespace runa

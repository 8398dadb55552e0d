/*
 * Tests how UpdateDispatcher gathers triggers from its listeners and delivers them on the message
 * thread. A trigger marks a listener as pending, and further triggers add nothing until a tick
 * calls handleAsyncUpdate. Some tests call timerCallback directly, so that one call is exactly one
 * tick; the others run the message loop and let the dispatcher's own timer do the work.
 */
#include "core/objects/UpdateDispatcher.h"
#include "tests/core/dispatch/DispatchTestHelpers.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using dispatch::test::runMessageLoopUntil;

struct CountingListener : public UpdateDispatcher::Listener
{
    using UpdateDispatcher::Listener::Listener;

    void handleAsyncUpdate() override
    {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++calls;
    }

    std::atomic<int> calls{0};
};

class UpdateDispatcherTest : public ::testing::Test
{
protected:
    // As a fixture member it outlives the listeners declared in a test body, so these can still
    // sign off from it when they are destroyed.
    UpdateDispatcher dispatcher{nullptr};
};

TEST_F(UpdateDispatcherTest, ManyTriggersBetweenTwoTicksGiveOneCall)
{
    CountingListener l(&dispatcher);

    for (int i = 0; i < 1000; ++i)
        l.triggerAsyncUpdate();

    EXPECT_TRUE(l.isPending());
    dispatcher.timerCallback();
    EXPECT_EQ(l.calls.load(), 1);
    EXPECT_FALSE(l.isPending());

    dispatcher.timerCallback();
    EXPECT_EQ(l.calls.load(), 1);
}

TEST_F(UpdateDispatcherTest, CancelledUpdateIsSkippedUntilTheNextTick)
{
    CountingListener l(&dispatcher);

    // The second trigger finds the listener still pending and does not undo the cancel. The tick
    // then uses up both the pending mark and the cancel without a call, so the next trigger counts
    // again.
    l.triggerAsyncUpdate();
    l.cancelPendingUpdate();
    l.triggerAsyncUpdate(); // still pending: the cancel stays in force
    dispatcher.timerCallback();
    EXPECT_EQ(l.calls.load(), 0);

    l.triggerAsyncUpdate();
    dispatcher.timerCallback();
    EXPECT_EQ(l.calls.load(), 1);

    // If a cancel were remembered while nothing is pending, it would swallow the trigger that
    // follows and the count would stay at 1.
    l.cancelPendingUpdate(); // nothing pending: no effect
    l.triggerAsyncUpdate();
    dispatcher.timerCallback();
    EXPECT_EQ(l.calls.load(), 2);
}

TEST_F(UpdateDispatcherTest, DestroyedListenerIsNeverCalled)
{
    auto gone = std::make_unique<CountingListener>(&dispatcher);
    CountingListener kept(&dispatcher);

    gone->triggerAsyncUpdate();
    kept.triggerAsyncUpdate();
    // Destroyed with its trigger outstanding and ahead of kept's; the tick must pass over it and
    // still reach kept.
    gone.reset();

    dispatcher.timerCallback();
    EXPECT_EQ(kept.calls.load(), 1);
}

TEST_F(UpdateDispatcherTest, ListenerOutlivingItsDispatcherIsHarmless)
{
    auto d = std::make_unique<UpdateDispatcher>(nullptr);
    CountingListener l(d.get());

    l.triggerAsyncUpdate();
    // The outstanding update is dropped, not delivered, and neither the later trigger nor the
    // listener's destructor may touch the dead dispatcher.
    d.reset();
    l.triggerAsyncUpdate();
    EXPECT_EQ(l.calls.load(), 0);
}

TEST_F(UpdateDispatcherTest, TriggersFromOtherThreadsArriveOnTheMessageThread)
{
    std::vector<std::unique_ptr<CountingListener>> listeners;

    for (int i = 0; i < 50; ++i)
        listeners.push_back(std::make_unique<CountingListener>(&dispatcher));

    std::vector<std::thread> threads;

    // The vector is complete before the threads start and does not change while they run, so they
    // can all walk it without a lock. Each listener gets 4 * 200 = 800 triggers, which may merge
    // into far fewer calls; hence the check for at least one.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < 200; ++round)
                    for (auto& l : listeners)
                        l->triggerAsyncUpdate();
            });

    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(runMessageLoopUntil(
        [&]
        {
            // A listener that was called but is pending again still has a delivery to come, so
            // both conditions are needed.
            for (auto& l : listeners)
                if (l->calls.load() == 0 || l->isPending())
                    return false;

            return true;
        }));

    for (auto& l : listeners)
        EXPECT_GE(l->calls.load(), 1);
}

TEST_F(UpdateDispatcherTest, SuspendedTimerDeliversNothingUntilResumed)
{
    CountingListener l(&dispatcher);

    dispatcher.suspendTimer(true);
    l.triggerAsyncUpdate();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    EXPECT_EQ(l.calls.load(), 0);

    // No new trigger is made here: the one from the suspended time must have been kept.
    dispatcher.suspendTimer(false);
    EXPECT_TRUE(runMessageLoopUntil([&] { return l.calls.load() == 1; }));
}

TEST_F(UpdateDispatcherTest, ListenerTriggeringItselfDoesNotHoldTheMessageThread)
{
    struct Retrigger : public UpdateDispatcher::Listener
    {
        using UpdateDispatcher::Listener::Listener;

        void handleAsyncUpdate() override
        {
            ++calls;
            // This only works if the pending mark is cleared before the handler runs; otherwise
            // the trigger would merge into the update being served and be lost.
            triggerAsyncUpdate();
        }

        int calls = 0;
    };

    Retrigger l(&dispatcher);
    l.triggerAsyncUpdate();
    dispatcher.timerCallback(); // returns
    EXPECT_GE(l.calls, 1);
    EXPECT_EQ(l.calls, 1) << "one call per tick, not a loop until a budget runs out";
    EXPECT_TRUE(l.isPending());

    const int before = l.calls;
    dispatcher.timerCallback();
    EXPECT_GT(l.calls, before) << "the retrigger is served on the next tick";
    EXPECT_EQ(l.calls, 2);
}

TEST_F(UpdateDispatcherTest, MoreListenersThanTheQueueHoldsAreAllDelivered)
{
    std::vector<std::unique_ptr<CountingListener>> listeners;

    for (int i = 0; i < UpdateDispatcher::QueueCapacity + 500; ++i)
        listeners.push_back(std::make_unique<CountingListener>(&dispatcher));

    // All triggers are made before the message loop runs, so 500 more updates than the queue can
    // hold are waiting at once. The surplus must be neither lost nor delivered twice.
    for (auto& l : listeners)
        l->triggerAsyncUpdate();

    EXPECT_TRUE(runMessageLoopUntil(
        [&]
        {
            for (auto& l : listeners)
                if (l->calls.load() == 0)
                    return false;

            return true;
        }));

    for (auto& l : listeners)
        EXPECT_EQ(l->calls.load(), 1);
}

} // namespace
} // namespace runa

/*
 * Checks the updater that gathers change messages and timer ticks and delivers them on the message
 * thread. Broadcasters post from any thread and stay pending until a tick calls their listeners,
 * while simple timers are called on the ticks themselves. Nothing is delivered unless the message
 * loop runs, so the tests decide by driving it what falls between two ticks. They also cover
 * listeners, broadcasters, timers and updaters that are destroyed while something is still
 * pending.
 */
#include "core/threads/PooledUIUpdater.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

struct CountingListener : public PooledUIUpdater::Listener
{
    void changeCallback(PooledUIUpdater::Broadcaster*) override { ++calls; }

    int calls = 0;
};

struct CountingTimer : public PooledUIUpdater::SimpleTimer
{
    CountingTimer(PooledUIUpdater* u, bool startNow) : SimpleTimer(u)
    {
        // Started here and not in the base, when this class's own members, the counter and the
        // function, already exist.
        if (startNow)
            start();
    }

    void timerCallback() override
    {
        ++calls;

        if (onTick)
            onTick();
    }

    std::atomic<int> calls{0};
    std::function<void()> onTick;
};

// The updater may tick a timer the moment it is registered, so constructing
// the base must not register it while the derived part is still being built.
TEST(PooledUIUpdater, NoTickReachesATimerWhoseConstructionHasNotFinished)
{
    struct SlowlyBuilt : public PooledUIUpdater::SimpleTimer
    {
        // By the time this body runs, calls already reach this class's timerCallback(), so a tick
        // that came too early is counted and does not go unnoticed.
        explicit SlowlyBuilt(PooledUIUpdater* u) : SimpleTimer(u)
        {
            // the message thread keeps ticking while the rest is set up
            runMessageLoopFor(150);
            built = true;
        }

        void timerCallback() override { ++(built ? calls : callsBeforeBuilt); }

        bool built = false;
        int callsBeforeBuilt = 0;
        int calls = 0;
    };

    PooledUIUpdater updater;
    SlowlyBuilt t(&updater);

    EXPECT_EQ(t.callsBeforeBuilt, 0);
    EXPECT_FALSE(t.isTimerRunning());

    t.start();
    EXPECT_TRUE(runMessageLoopUntil([&] { return t.calls > 0; }));
}

TEST(PooledUIUpdater, ManyPostsBetweenTicksGiveOneCallPerListener)
{
    PooledUIUpdater updater;
    PooledUIUpdater::Broadcaster b;
    CountingListener l1, l2;

    b.setUpdater(&updater);
    b.addListener(&l1);
    b.addListener(&l2);
    // Added a second time on purpose: the listener must still get one call per delivery.
    b.addListener(&l1);

    for (int i = 0; i < 100; ++i)
        b.postChangeMessage();

    ASSERT_TRUE(runMessageLoopUntil([&] { return l1.calls > 0 && l2.calls > 0; }));
    // More ticks pass here, so a message delivered twice would show in the counts below.
    runMessageLoopFor(100);

    EXPECT_EQ(l1.calls, 1);
    EXPECT_EQ(l2.calls, 1);

    b.removeListener(&l1);
    b.postChangeMessage();
    ASSERT_TRUE(runMessageLoopUntil([&] { return l2.calls == 2; }));
    EXPECT_EQ(l1.calls, 1);
}

TEST(PooledUIUpdater, DeadListenersAndBroadcastersAreSkipped)
{
    PooledUIUpdater updater;
    CountingListener survivor;
    auto doomed = std::make_unique<CountingListener>();

    PooledUIUpdater::Broadcaster b;
    b.setUpdater(&updater);
    b.addListener(doomed.get());
    b.addListener(&survivor);

    auto gone = std::make_unique<PooledUIUpdater::Broadcaster>();
    CountingListener ofGone;
    gone->setUpdater(&updater);
    gone->addListener(&ofGone);

    b.postChangeMessage();
    gone->postChangeMessage();
    // Both are destroyed after the post and before any tick, so the pending delivery meets a
    // listener and a broadcaster that no longer exist.
    doomed = nullptr;
    gone = nullptr;

    ASSERT_TRUE(runMessageLoopUntil([&] { return survivor.calls == 1; }));
    runMessageLoopFor(100);
    EXPECT_EQ(ofGone.calls, 0);
}

TEST(PooledUIUpdater, PostWithoutUpdaterIsNotKeptPending)
{
    PooledUIUpdater updater;
    PooledUIUpdater::Broadcaster b;
    CountingListener l;
    b.addListener(&l);

    // There is no updater to take this post. Had it left the broadcaster marked as pending, the
    // post after setUpdater() would be taken for a repeat and never be delivered.
    b.postChangeMessage();
    runMessageLoopFor(100);
    EXPECT_EQ(l.calls, 0);

    b.setUpdater(&updater);
    b.postChangeMessage();
    EXPECT_TRUE(runMessageLoopUntil([&] { return l.calls == 1; }));
}

TEST(PooledUIUpdater, PostAfterUpdaterIsGoneDoesNothing)
{
    auto updater = std::make_unique<PooledUIUpdater>();
    PooledUIUpdater::Broadcaster b;
    CountingListener l;
    b.setUpdater(updater.get());
    b.addListener(&l);
    b.postChangeMessage();

    // The first post is still waiting when the updater goes, and the second finds it gone; neither
    // may reach the listener.
    updater = nullptr;
    b.postChangeMessage();
    runMessageLoopFor(100);
    EXPECT_EQ(l.calls, 0);
}

// A broadcaster posted again during its own delivery is delivered once more.
TEST(PooledUIUpdater, PostDuringDeliveryIsDeliveredAgain)
{
    PooledUIUpdater updater;
    PooledUIUpdater::Broadcaster b;

    struct Reposter : public PooledUIUpdater::Listener
    {
        void changeCallback(PooledUIUpdater::Broadcaster* src) override
        {
            // Posts again on the first call only, which ends the chain at two deliveries. The
            // pending mark must be cleared before the listeners are called, or this post would be
            // swallowed.
            if (++calls == 1)
                src->postChangeMessage();
        }

        int calls = 0;
    } l;

    b.setUpdater(&updater);
    b.addListener(&l);
    b.postChangeMessage();

    EXPECT_TRUE(runMessageLoopUntil([&] { return l.calls == 2; }));
}

// Posts from other threads while the message thread delivers: the last value
// set before a post is always seen by a later delivery.
TEST(PooledUIUpdater, ConcurrentPostsAreNeverLost)
{
    PooledUIUpdater updater;
    PooledUIUpdater::Broadcaster b;
    std::atomic<int> sent{0};

    struct Watcher : public PooledUIUpdater::Listener
    {
        explicit Watcher(std::atomic<int>& s) : source(s) {}

        void changeCallback(PooledUIUpdater::Broadcaster*) override
        {
            // Reads the counter at delivery time, so one call can stand for many posts.
            seen = source.load();
            ++calls;
        }

        std::atomic<int>& source;
        int seen = -1;
        int calls = 0;
    } w(sent);

    b.setUpdater(&updater);
    b.addListener(&w);

    constexpr int numThreads = 3;
    constexpr int postsPerThread = 2000;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < postsPerThread; ++i)
                {
                    // Raised before the post: the delivery that follows the last post then sees
                    // the full 6000.
                    ++sent;
                    b.postChangeMessage();

                    if (i % 64 == 0)
                        std::this_thread::yield();
                }

                ++finished;
            });
    }

    // The loop has to run while the threads post, since delivery at the same time as posting is
    // what is tested; they are joined only afterwards.
    const bool done = runMessageLoopUntil(
        [&] { return finished.load() == numThreads && w.seen == numThreads * postsPerThread; }, 30000);

    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(done);
    EXPECT_EQ(w.seen, numThreads * postsPerThread);
    EXPECT_GE(w.calls, 1);
    // Fewer calls than posts, because posts made before a delivery merge into it.
    EXPECT_LT(w.calls, numThreads * postsPerThread);
}

// More broadcasters post between two ticks than the queue holds: those whose
// push failed are not left marked pending, so posting them again delivers them.
TEST(PooledUIUpdater, BroadcasterRefusedByAFullQueueCanPostAgain)
{
    PooledUIUpdater updater;

    struct Collector : public PooledUIUpdater::Listener
    {
        void changeCallback(PooledUIUpdater::Broadcaster* b) override { seen.insert(b); }

        std::set<PooledUIUpdater::Broadcaster*> seen;
    } collector;

    // A thousand more than fit, and each broadcaster takes its own place in the queue, so some
    // pushes must fail.
    constexpr int numBroadcasters = PooledUIUpdater::QueueCapacity + 1000;
    std::vector<std::unique_ptr<PooledUIUpdater::Broadcaster>> broadcasters;

    for (int i = 0; i < numBroadcasters; ++i)
    {
        broadcasters.push_back(std::make_unique<PooledUIUpdater::Broadcaster>());
        broadcasters.back()->setUpdater(&updater);
        broadcasters.back()->addListener(&collector);
    }

    // no tick runs while this thread posts
    for (auto& b : broadcasters)
        b->postChangeMessage();

    ASSERT_TRUE(runMessageLoopUntil([&] { return !collector.seen.empty(); }));
    runMessageLoopFor(100);

    ASSERT_GE(collector.seen.size(), (size_t)PooledUIUpdater::QueueCapacity);
    // Proves that the queue really was full; otherwise the second round below would test nothing.
    ASSERT_LT(collector.seen.size(), (size_t)numBroadcasters);

    for (auto& b : broadcasters)
    {
        // Only those that were refused post again. One still marked as pending from the failed
        // push would stay missing from the set, and the wait below would time out.
        if (collector.seen.count(b.get()) == 0)
            b->postChangeMessage();
    }

    EXPECT_TRUE(runMessageLoopUntil([&] { return collector.seen.size() == (size_t)numBroadcasters; }));
}

TEST(PooledUIUpdaterSimpleTimer, StartingTwiceRegistersOnceAndStopEndsCalls)
{
    PooledUIUpdater updater;
    CountingTimer twice(&updater, false), once(&updater, false);

    twice.start();
    twice.start();
    once.start();
    EXPECT_TRUE(twice.isTimerRunning());

    // The second timer is the yardstick: a timer registered twice would have about ten calls by
    // the time this one has five.
    ASSERT_TRUE(runMessageLoopUntil([&] { return once.calls >= 5; }));

    // both are visited in the same tick passes
    EXPECT_LE(std::abs(twice.calls - once.calls), 1);

    twice.stop();
    EXPECT_FALSE(twice.isTimerRunning());
    const int stoppedAt = twice.calls;
    const int onceAt = once.calls;
    // Waits for three more ticks of the running timer, so that the stopped one had its chances to
    // be called.
    ASSERT_TRUE(runMessageLoopUntil([&] { return once.calls >= onceAt + 3; }));
    EXPECT_EQ(twice.calls, stoppedAt);
}

TEST(PooledUIUpdaterSimpleTimer, StaysStoppedWithoutLivingUpdater)
{
    // Asks to start within the constructor although there is no updater, which must leave the
    // timer stopped and not fail.
    CountingTimer none(nullptr, true);
    EXPECT_FALSE(none.isTimerRunning());

    auto updater = std::make_unique<PooledUIUpdater>();
    CountingTimer t(updater.get(), false);
    // The timer outlives its updater here, so start() has to notice that the updater is gone.
    updater = nullptr;

    t.start();
    EXPECT_FALSE(t.isTimerRunning());
}

TEST(PooledUIUpdaterSimpleTimer, StartFromAnotherThreadTakesEffectOnMessageThread)
{
    PooledUIUpdater updater;
    CountingTimer t(&updater, false);

    std::thread worker([&] { t.start(); });
    // The start was only requested on the worker; it is carried out once the message loop runs
    // below. The stop further down works in the same way, which is why its effect is waited for.
    worker.join();

    EXPECT_TRUE(runMessageLoopUntil([&] { return t.calls > 0; }));
    EXPECT_TRUE(t.isTimerRunning());

    std::thread stopper([&] { t.stop(); });
    stopper.join();
    EXPECT_TRUE(runMessageLoopUntil([&] { return !t.isTimerRunning(); }));
}

// Starting, stopping and destroying timers from inside a timer callback takes
// the re-entrant timer-list lock again.
TEST(PooledUIUpdaterSimpleTimer, TimersMayChangeTheListFromTheirCallback)
{
    PooledUIUpdater updater;
    CountingTimer other(&updater, false);
    CountingTimer starter(&updater, true);
    auto victim = std::make_unique<CountingTimer>(&updater, true);

    // One tick starts a timer, destroys another that may still be due in the same pass, and stops
    // the timer being called. The pass over the list must cope with all three. Since the starter
    // stops itself, this body runs once.
    starter.onTick = [&]
    {
        other.start();
        victim = nullptr;
        starter.stop();
    };

    EXPECT_TRUE(runMessageLoopUntil([&] { return other.calls >= 2; }));
    EXPECT_FALSE(starter.isTimerRunning());
    EXPECT_EQ(victim, nullptr);
}

// A timer destroyed off the message thread cannot unregister at once; its
// dead entry is dropped by the next tick.
TEST(PooledUIUpdaterSimpleTimer, TimerDestroyedOnAnotherThreadLeavesADeadEntry)
{
    PooledUIUpdater updater;
    CountingTimer reference(&updater, true);
    auto t = std::make_unique<CountingTimer>(&updater, true);

    ASSERT_TRUE(runMessageLoopUntil([&] { return t->calls > 0; }));

    // no tick runs while the main thread waits for the worker
    std::thread worker([&] { t = nullptr; });
    worker.join();

    const int before = reference.calls;
    // Three more ticks of the other timer show that the pass gets beyond the dead entry and goes
    // on.
    EXPECT_TRUE(runMessageLoopUntil([&] { return reference.calls >= before + 3; }));
}

TEST(PooledUIUpdater, SuspendedUpdaterKeepsPostsAndDeliversEachOnceAfterResume)
{
    PooledUIUpdater updater;
    CountingTimer t(&updater, true);
    PooledUIUpdater::Broadcaster b1, b2;
    CountingListener l1, l2;
    b1.setUpdater(&updater);
    b2.setUpdater(&updater);
    b1.addListener(&l1);
    b2.addListener(&l2);

    ASSERT_TRUE(runMessageLoopUntil([&] { return t.calls > 0; }));

    updater.suspendTimer(true);
    EXPECT_TRUE(updater.isSuspended());
    // Taken after suspending, on the thread that delivers the ticks, so no tick can slip in
    // between and the count must stay the same.
    const int ticksBefore = t.calls;

    for (int i = 0; i < 10; ++i)
    {
        b1.postChangeMessage();
        b2.postChangeMessage();
    }

    // Long enough for several ticks if the updater were still running.
    runMessageLoopFor(250);
    EXPECT_EQ(t.calls, ticksBefore);
    EXPECT_EQ(l1.calls, 0);
    EXPECT_EQ(l2.calls, 0);

    updater.suspendTimer(false);
    ASSERT_TRUE(runMessageLoopUntil([&] { return l1.calls > 0 && l2.calls > 0 && t.calls > ticksBefore; }));
    runMessageLoopFor(100);
    // The ten posts of each broadcaster were kept as a single pending message, not as ten.
    EXPECT_EQ(l1.calls, 1);
    EXPECT_EQ(l2.calls, 1);
}

} // namespace
} // namespace runa

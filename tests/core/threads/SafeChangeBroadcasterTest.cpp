/*
 * Checks how change messages reach listeners by the synchronous, asynchronous and pooled paths,
 * and what happens when listeners or the broadcaster vanish. The test thread also serves as the
 * message thread, so deferred calls arrive only while a test runs the message loop. Tests
 * therefore send first, check that nothing has come too early where that matters, and then run the
 * loop until an expected count or value appears. Later tests change the list, block or delete the
 * broadcaster from inside a callback, and the last one mixes all paths under load.
 */
#include "core/threads/SafeChangeBroadcaster.h"
#include "tests/core/threads/HeldLock.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace runa
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

// Records deliveries in plain fields, which works because the calls are expected on the message
// thread. A test sets onCall to act from inside a delivery.
struct Counter : public SafeChangeListener
{
    void changeListenerCallback(SafeChangeBroadcaster* b) override
    {
        ++calls;
        lastSource = b;
        // Once a call comes in on another thread this stays false, so a single check at the end
        // covers all calls.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();

        // Runs last so that the record is complete even if the hook deletes the broadcaster.
        if (onCall)
            onCall();
    }

    int calls = 0;
    SafeChangeBroadcaster* lastSource = nullptr;
    bool onMessageThread = true;
    std::function<void()> onCall;
};

TEST(SafeChangeBroadcaster, SynchronousSendSkipsDeletedListeners)
{
    SafeChangeBroadcaster b("test");
    EXPECT_EQ(b.getName(), "test");

    Counter survivor;
    auto doomed = std::make_unique<Counter>();
    b.addChangeListener(doomed.get());
    b.addChangeListener(&survivor);
    // The listener dies while still registered and ahead of the survivor, so the walk has to pass
    // its entry and go on.
    doomed = nullptr;

    b.sendSynchronousChangeMessage();
    b.sendSynchronousChangeMessage();
    EXPECT_EQ(survivor.calls, 2);
    EXPECT_EQ(survivor.lastSource, &b);
}

TEST(SafeChangeBroadcaster, ListenerAddedTwiceIsCalledOnceAndRemovedFromBothPaths)
{
    // Declared before the broadcaster, so it is destroyed after it.
    PooledUIUpdater updater;
    SafeChangeBroadcaster b;
    b.setUpdater(&updater);

    Counter l;
    b.addChangeListener(&l);
    b.addChangeListener(&l);

    b.sendSynchronousChangeMessage();
    EXPECT_EQ(l.calls, 1);

    b.sendPooledChangeMessage();
    ASSERT_TRUE(runMessageLoopUntil([&] { return l.calls == 2; }));
    // The wait above ends at the first pooled call; running on gives a duplicate time to show up.
    runMessageLoopFor(100);
    EXPECT_EQ(l.calls, 2);
    EXPECT_EQ(l.lastSource, &b);

    // One removal has to silence all three paths, although the listener was added twice.
    b.removeChangeListener(&l);
    b.sendSynchronousChangeMessage();
    b.sendPooledChangeMessage();
    b.sendChangeMessage();
    runMessageLoopFor(150);
    EXPECT_EQ(l.calls, 2);
}

TEST(SafeChangeBroadcaster, AsyncSendsBeforeDeliveryGiveOneCall)
{
    SafeChangeBroadcaster b;
    Counter l;
    b.addChangeListener(&l);

    for (int i = 0; i < 20; ++i)
        b.sendChangeMessage("ignored");

    // Still 0 because the loop has not run: the 20 sends are pending and then collapse into one
    // call.
    EXPECT_EQ(l.calls, 0);
    ASSERT_TRUE(runMessageLoopUntil([&] { return l.calls == 1; }));
    runMessageLoopFor(100);
    EXPECT_EQ(l.calls, 1);
}

TEST(SafeChangeBroadcaster, SynchronousSendFromAnotherThreadIsDeferredToTheMessageThread)
{
    SafeChangeBroadcaster b;
    Counter l;
    b.addChangeListener(&l);

    std::thread worker([&] { b.sendSynchronousChangeMessage(); });
    // After the join the send has returned, so 0 calls shows that the worker did not deliver the
    // message itself.
    worker.join();
    EXPECT_EQ(l.calls, 0);

    ASSERT_TRUE(runMessageLoopUntil([&] { return l.calls == 1; }));
    runMessageLoopFor(100);
    EXPECT_EQ(l.calls, 1);
    EXPECT_TRUE(l.onMessageThread);
}

// The list lock is re-entrant: a listener may add and remove listeners, and
// the walk goes on over the changed list.
TEST(SafeChangeBroadcaster, ListenersMayChangeTheListDuringASend)
{
    SafeChangeBroadcaster b;
    Counter first, removed, added;

    first.onCall = [&]
    {
        b.removeChangeListener(&removed);
        b.addChangeListener(&added);
    };

    // Order matters: first must run before removed to take it out ahead of its turn. added goes in
    // during the same walk and is still reached, hence 1, 0 and 1 calls.
    b.addChangeListener(&first);
    b.addChangeListener(&removed);
    b.sendSynchronousChangeMessage();

    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(removed.calls, 0);
    EXPECT_EQ(added.calls, 1);
}

// A listener that waits for a lock (as script listeners wait for the script
// lock) must not keep a thread holding that lock from adding a listener: both
// would wait for ever if the list lock were held during the call.
TEST(SafeChangeBroadcaster, AListenerWaitingForALockDoesNotBlockAThreadHoldingIt)
{
    SafeChangeBroadcaster b;
    Counter waiting, added;
    test::HeldLock scriptLock;
    waiting.onCall = [&] { scriptLock.waitInCall(); };
    b.addChangeListener(&waiting);

    // The two callables are the two sides of the possible deadlock: one adds a listener, the other
    // makes the send whose callback waits for the lock.
    EXPECT_TRUE(scriptLock.run([&] { b.addChangeListener(&added); }, [&] { b.sendSynchronousChangeMessage(); }));
}

TEST(SafeChangeBroadcaster, ARemovalOnAnotherThreadWaitsForTheCallInProgress)
{
    SafeChangeBroadcaster b;
    Counter slow;
    test::RemovalDuringACall removal;
    slow.onCall = [&] { removal.enterAndLinger(); };
    b.addChangeListener(&slow);

    // A caller may destroy its listener as soon as the removal returns, so the removal must not
    // return while the callback is still running.
    EXPECT_TRUE(
        removal.removalWaited([&] { b.removeChangeListener(&slow); }, [&] { b.sendSynchronousChangeMessage(); }));
}

TEST(SafeChangeBroadcaster, AListenerMayDeleteTheBroadcaster)
{
    auto b = std::make_unique<SafeChangeBroadcaster>();
    Counter deleting, later;
    // The broadcaster goes away in the middle of its own send, which must then stop without
    // reaching the next listener.
    deleting.onCall = [&] { b = nullptr; };

    b->addChangeListener(&deleting);
    b->addChangeListener(&later);
    b->sendSynchronousChangeMessage();

    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(later.calls, 0);
}

TEST(SafeChangeBroadcaster, PooledCallbackOfAnotherBroadcasterGivesNull)
{
    PooledUIUpdater updater;
    PooledUIUpdater::Broadcaster plain;
    Counter l;
    plain.setUpdater(&updater);
    // The listener is attached straight to a pooled broadcaster that is no SafeChangeBroadcaster,
    // so there is no valid source to pass on and the callback gets null.
    plain.addListener(&l);
    plain.postChangeMessage();

    ASSERT_TRUE(runMessageLoopUntil([&] { return l.calls == 1; }));
    EXPECT_EQ(l.lastSource, nullptr);
}

// An audio-like producer sends pooled and async messages, a worker sends
// synchronous ones (deferred) and adds and removes a listener, and the message
// thread delivers. Every listener sees the final value, and listeners deleted
// without unregistering are never called.
TEST(SafeChangeBroadcaster, ConcurrentSendersLoseNothingAndSkipDeletedListeners)
{
    PooledUIUpdater updater;
    SafeChangeBroadcaster b;
    b.setUpdater(&updater);

    std::atomic<int> value{0};
    // Needs no lock: watchers are created, destroyed and called on the test thread.
    std::set<const void*> alive;
    int callsOnDeleted = 0;

    struct Watcher : public SafeChangeListener
    {
        Watcher(std::atomic<int>& v, std::set<const void*>& a, int& bad) : value(v), aliveSet(a), callsOnDeleted(bad)
        {
            aliveSet.insert(this);
        }

        ~Watcher() override { aliveSet.erase(this); }

        void changeListenerCallback(SafeChangeBroadcaster*) override
        {
            if (aliveSet.count(this) == 0)
                ++callsOnDeleted;

            // Reads the current value, not one tied to a send, so merged messages still leave the
            // newest value here.
            seen = value.load();
            ++calls;
        }

        std::atomic<int>& value;
        std::set<const void*>& aliveSet;
        int& callsOnDeleted;
        int seen = -1;
        int calls = 0;
    };

    Watcher steady(value, alive, callsOnDeleted);
    Watcher toggled(value, alive, callsOnDeleted);

    {
        // These eight die at the end of this block while still registered, and steady is added
        // behind them, so each walk has to get past them first.
        std::vector<std::unique_ptr<Watcher>> temporary;

        for (int i = 0; i < 8; ++i)
        {
            temporary.push_back(std::make_unique<Watcher>(value, alive, callsOnDeleted));
            b.addChangeListener(temporary.back().get());
        }

        b.addChangeListener(&steady);
    }

    constexpr int numSends = 3000;
    std::atomic<bool> producerDone{false}, workerDone{false};

    std::thread producer(
        [&]
        {
            for (int i = 0; i < numSends; ++i)
            {
                // Raised before the send, so a delivery caused by the last send sees the final
                // 3000.
                ++value;

                if (i % 2 == 0)
                    b.sendPooledChangeMessage();
                else
                    b.sendChangeMessage();

                if (i % 32 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }

            producerDone = true;
        });

    std::thread worker(
        [&]
        {
            for (int i = 0; i < numSends / 10; ++i)
            {
                if (i % 2 == 0)
                    b.addChangeListener(&toggled);
                else
                    b.removeChangeListener(&toggled);

                b.sendSynchronousChangeMessage();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }

            // The loop's last round, i = 299, is odd and removes toggled. Without adding it again
            // and sending once more, it could miss the final value if the producer had already
            // finished.
            b.addChangeListener(&toggled);
            b.sendSynchronousChangeMessage();
            workerDone = true;
        });

    // The loop must run while the threads work, because deliveries happen here. The result is
    // asserted only after the joins, since returning early with joinable threads would end the
    // process.
    const bool finished = runMessageLoopUntil([&] { return producerDone && workerDone; }, 60000);

    producer.join();
    worker.join();
    ASSERT_TRUE(finished);

    // the deliveries of the last sends are still on their way
    EXPECT_TRUE(runMessageLoopUntil([&] { return steady.seen == numSends && toggled.seen == numSends; }));

    EXPECT_EQ(callsOnDeleted, 0);
    EXPECT_GT(steady.calls, 0);
    // There are 3000 producer sends and 301 worker sends, so even one call for each stays well
    // below 6000.
    EXPECT_LT(steady.calls, 2 * numSends);
}

} // namespace
} // namespace runa

/*
 * Checks how a broadcaster stores values and delivers them to listeners it refers to weakly, at
 * once or later on the message thread. A test sends values, runs the message loop itself where
 * delivery is deferred, and compares what the listeners recorded with the expected sequence.
 * Waiting for the expected values is often followed by a short further run of the loop, so that
 * surplus deliveries show up too. The threaded tests keep the message loop on the test's own
 * thread while others send or change the list, and join them before asserting. Where a pooled
 * updater is used, it is declared before its broadcaster and so outlives it.
 */
#include "core/broadcasters/LambdaBroadcaster.h"
#include "tests/core/threads/HangGuard.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::HangGuard;
using test::runMessageLoopFor;
using test::runMessageLoopUntil;

// Records the values it is given, in order. The vector has no lock, so a test may read it only on
// the delivering thread or once deliveries have ended. The weak reference is what lets a
// broadcaster notice that a receiver was deleted.
struct Receiver
{
    void onValue(int v) { values.push_back(v); }

    // The broadcaster hands the listener back as the first argument, so one function serves all
    // receivers and captures nothing.
    static void callback(Receiver& r, int v) { r.onValue(v); }

    std::vector<int> values;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Receiver)
};

TEST(LambdaBroadcaster, AddingWithTheInitialValueCallsAtOnce)
{
    LambdaBroadcaster<int> b;
    Receiver with, without;

    b.addListener(with, Receiver::callback, true);
    b.addListener(without, Receiver::callback, false);

    // Nothing has been sent yet, so the initial call carries the default int, 0.
    EXPECT_EQ(with.values, (std::vector<int>{0}));
    EXPECT_TRUE(without.values.empty());
    EXPECT_EQ(b.getNumListeners(), 2);

    b.sendMessage(juce::sendNotificationSync, 5);
    EXPECT_EQ(with.values, (std::vector<int>{0, 5}));
    EXPECT_EQ(without.values, (std::vector<int>{5}));
}

TEST(LambdaBroadcaster, DontSendNotificationOnlyStoresTheValue)
{
    LambdaBroadcaster<int, juce::String> b;
    std::vector<juce::String> seen;

    // Exists only to be weakly referenced; the lambda below writes to seen instead of to its
    // owner.
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE(Owner)
    } o;

    b.addListener(
        o, [&](Owner&, int v, juce::String s) { seen.push_back(juce::String(v) + s); }, false);

    b.sendMessage(juce::dontSendNotification, 7, "x");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(std::get<0>(b.getLastValue()), 7);
    EXPECT_EQ(std::get<1>(b.getLastValue()), "x");

    Receiver late;
    LambdaBroadcaster<int> ints;
    // Stored while there is no listener at all, and still handed to the one that joins afterwards.
    ints.sendMessage(juce::dontSendNotification, 42);
    ints.addListener(late, Receiver::callback, true);
    EXPECT_EQ(late.values, (std::vector<int>{42}));
}

TEST(LambdaBroadcaster, AsyncSendsDeliverTheLastValueOrEveryQueuedValue)
{
    struct Case
    {
        bool withQueue;
        std::vector<int> expected;
    };

    // Without a queue the three sends collapse into one delivery of the last value, 3. With a
    // queue each of 1, 2 and 3 arrives.
    const Case cases[] = {{false, {3}}, {true, {1, 2, 3}}};

    for (const auto& c : cases)
    {
        LambdaBroadcaster<int> b;

        if (c.withQueue)
            b.enableQueue(16);

        Receiver r1, r2;
        b.addListener(r1, Receiver::callback, false);
        b.addListener(r2, Receiver::callback, false);

        b.sendMessage(juce::sendNotificationAsync, 1);
        b.sendMessage(juce::sendNotificationAsync, 2);
        b.sendMessage(juce::sendNotificationAsync, 3);
        // An asynchronous send must not call listeners from inside sendMessage, even though this
        // is the message thread.
        EXPECT_TRUE(r1.values.empty());

        // The wait ends as soon as the expected number is reached, so the extra 100 ms below is
        // what would reveal a delivery too many.
        ASSERT_TRUE(runMessageLoopUntil([&] { return r2.values.size() >= c.expected.size(); }));
        runMessageLoopFor(100);

        EXPECT_EQ(r1.values, c.expected) << "queue " << c.withQueue;
        EXPECT_EQ(r2.values, c.expected) << "queue " << c.withQueue;
    }
}

TEST(LambdaBroadcaster, SynchronousSendAlsoDeliversStillQueuedValues)
{
    LambdaBroadcaster<int> b;
    b.enableQueue(16);
    Receiver r;
    b.addListener(r, Receiver::callback, false);

    b.sendMessage(juce::sendNotificationAsync, 1);
    b.sendMessage(juce::sendNotificationAsync, 2);
    // No message loop has run yet, so this call itself must deliver 1 and 2 from the queue before
    // its own 3.
    b.sendMessage(juce::sendNotification, 3);
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3}));

    // the async update that was triggered finds nothing left
    runMessageLoopFor(100);
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3}));
}

TEST(LambdaBroadcaster, ValueSentWhileTheQueueIsFullIsOnlyStored)
{
    LambdaBroadcaster<int> b;
    // The smallest request; the queue may still hold more than one value, so the test relies on no
    // exact capacity.
    b.enableQueue(1);
    Receiver r;
    b.addListener(r, Receiver::callback, false);

    // The message loop does not run while the queue fills, so nothing is taken out of it between
    // the sends.
    int sent = 0;

    // fill the queue's room, however large its blocks made it
    for (; sent < 10000; ++sent)
        b.sendMessage(juce::sendNotificationAsync, sent);

    // The queue has no room for -1, but the synchronous send still delivers what was queued before
    // it.
    b.sendMessage(juce::sendNotificationSync, -1);
    EXPECT_EQ(std::get<0>(b.getLastValue()), -1);
    ASSERT_FALSE(r.values.empty());
    // Fewer than 10000 values proves that the queue really ran full; otherwise the check on -1
    // would mean nothing.
    EXPECT_LT(r.values.size(), 10000u);
    // The oldest value is still there, so a full queue turns new values away and does not
    // overwrite old ones.
    EXPECT_EQ(r.values.front(), 0);
    EXPECT_NE(r.values.back(), -1);
}

TEST(LambdaBroadcaster, DeletedListenerIsSkippedAndDroppedOnTheNextSend)
{
    LambdaBroadcaster<int> b;
    Receiver survivor;
    auto doomed = std::make_unique<Receiver>();

    b.addListener(*doomed, Receiver::callback, false);
    b.addListener(survivor, Receiver::callback, false);
    doomed = nullptr;

    // Deleting a listener does not touch the list by itself: its entry still counts until the next
    // send clears it out.
    EXPECT_EQ(b.getNumListeners(), 2);
    b.sendMessage(juce::sendNotificationSync, 1);
    EXPECT_EQ(b.getNumListeners(), 1);
    EXPECT_EQ(survivor.values, (std::vector<int>{1}));
}

// The pooled clock ticks for a broadcaster only while someone listens, and a
// dead listener leaves at the next change of the list.
TEST(LambdaBroadcaster, TheLockFreeClockRunsWhileThereAreListeners)
{
    PooledUIUpdater updater;
    LambdaBroadcaster<int> b;
    b.enableLockFreeUpdate(&updater);

    Receiver first;
    auto second = std::make_unique<Receiver>();

    b.addListener(first, Receiver::callback, false);
    b.addListener(*second, Receiver::callback, false);
    EXPECT_TRUE(b.isLockFreeUpdateRunning());

    // Leaves a dead entry beside first. Adding third drops it, so the count is first and third, 2,
    // and not 3.
    second = nullptr;
    Receiver third;
    b.addListener(third, Receiver::callback, false);
    EXPECT_EQ(b.getNumListeners(), 2) << "the dead one was dropped by the change";

    b.removeListener(&first);
    // One listener, third, is left, so the clock must go on; only the removal of the last one
    // stops it.
    EXPECT_TRUE(b.isLockFreeUpdateRunning());
    b.removeListener(&third);
    EXPECT_FALSE(b.isLockFreeUpdateRunning());

    // The clock has to start again after it was stopped, not only on the first listener ever
    // added.
    b.addListener(first, Receiver::callback, true);
    EXPECT_TRUE(b.isLockFreeUpdateRunning());
    EXPECT_EQ(first.values, (std::vector<int>{0})) << "the initial value of a broadcaster that never sent";
}

TEST(LambdaBroadcaster, RemovingListeners)
{
    LambdaBroadcaster<int> b;
    Receiver twice, other;

    b.addListener(twice, Receiver::callback, false);
    b.addListener(other, Receiver::callback, false);
    // The same receiver a second time, which makes three entries in the list.
    b.addListener(twice, Receiver::callback, false);

    // One call removes both entries of the receiver, which leaves 1 of the 3.
    EXPECT_TRUE(b.removeListener(&twice));
    EXPECT_EQ(b.getNumListeners(), 1);

    b.sendMessage(juce::sendNotificationSync, 1);
    EXPECT_TRUE(twice.values.empty());
    EXPECT_EQ(other.values, (std::vector<int>{1}));

    b.removeAllListeners();
    EXPECT_EQ(b.getNumListeners(), 0);
    b.sendMessage(juce::sendNotificationSync, 2);
    // Sending without listeners is allowed and still stores the value, so the last value read
    // below is 3.
    b.sendMessage(juce::sendNotificationAsync, 3);
    runMessageLoopFor(100);
    EXPECT_EQ(other.values, (std::vector<int>{1}));
    EXPECT_EQ(std::get<0>(b.getLastValue()), 3);
}

TEST(LambdaBroadcaster, LockFreeUpdaterDeliversOnTheNextTick)
{
    PooledUIUpdater updater;
    LambdaBroadcaster<int> b;
    b.enableLockFreeUpdate(&updater);

    Receiver r;
    // Written by the probe's callback and checked at the end, to show which thread the updater
    // delivers on.
    bool onMessageThread = false;

    struct Probe
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE(Probe)
    } probe;

    b.addListener(r, Receiver::callback, false);
    b.addListener(
        probe, [&](Probe&, int) { onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); },
        false);

    std::thread audio(
        [&]
        {
            for (int i = 1; i <= 10; ++i)
                b.sendMessage(juce::sendNotificationAsync, i);
        });
    // Joined before the message loop runs, so all ten sends come before the first tick that can
    // deliver. That makes the result exact: one call with 10.
    audio.join();

    // Nothing may have been delivered on the sending thread. The join above makes this read of the
    // vector well ordered.
    EXPECT_TRUE(r.values.empty());
    ASSERT_TRUE(runMessageLoopUntil([&] { return !r.values.empty(); }));
    runMessageLoopFor(100);
    EXPECT_EQ(r.values, (std::vector<int>{10}));
    EXPECT_TRUE(onMessageThread);
}

// Set up on another thread while the message thread ticks, with no signal
// back: only the updater's own start may order its set-up before its first
// tick (a ThreadSanitizer build reports a tick that reaches a half-made one).
TEST(LambdaBroadcaster, LockFreeUpdateCanBeEnabledOffTheMessageThreadWhileTheClockTicks)
{
    PooledUIUpdater updater;
    LambdaBroadcaster<int> b;

    std::thread setup([&] { b.enableLockFreeUpdate(&updater); });
    runMessageLoopFor(200);
    // Joined only after the loop has run: an earlier join would order the set-up before the ticks
    // and hide what the test looks for.
    setup.join();

    Receiver r;
    b.addListener(r, Receiver::callback, false);
    b.sendMessage(juce::sendNotificationAsync, 5);
    ASSERT_TRUE(runMessageLoopUntil([&] { return !r.values.empty(); }));
    EXPECT_EQ(r.values, (std::vector<int>{5}));
}

// While another thread holds the list for writing, a synchronous send delivers
// nothing at once; the delivery is re-armed and runs on the message thread
// (through the pooled flag when the broadcaster has a lock-free updater).
TEST(LambdaBroadcaster, BusyListDefersTheDeliveryToTheMessageThread)
{
    // One way for the delivery to be re-armed, or to read the list, when the list is busy.
    struct Case
    {
        const char* name;
        bool lockFree;
        bool copyList;
    };

    const Case cases[] = {
        {"async updater", false, false}, {"lock-free updater", true, false}, {"copied list", false, true}};

    // Dropping the dead listener below destroys this inside the write scope,
    // which then stays held until the test opens the gate.
    struct Gate
    {
        // entered tells the test that the writer is inside the write scope; open lets the writer
        // leave it.
        std::atomic<bool> entered{false}, open{false};
    };

    // Shared by the copies of the listener's lambda, so it is destroyed once, when the last copy
    // goes.
    struct HoldOnDestroy
    {
        explicit HoldOnDestroy(Gate& g) : gate(g) {}

        ~HoldOnDestroy()
        {
            gate.entered = true;

            while (!gate.open.load())
                std::this_thread::yield();
        }

        Gate& gate;
    };

    for (const auto& c : cases)
    {
        Gate gate;
        PooledUIUpdater updater;
        LambdaBroadcaster<int> b;
        b.setCopyListenersBeforeSending(c.copyList);

        if (c.lockFree)
            b.enableLockFreeUpdate(&updater);

        Receiver r;
        // Added first and deleted below, so that removeDanglingListeners has an entry to drop
        // while r stays in the list.
        auto doomed = std::make_unique<Receiver>();

        {
            // The inner block ends this local reference, leaving only those held through the
            // listener's lambda. If it lived on, dropping the listener would not run the
            // destructor and the wait for entered would never end.
            auto hold = std::make_shared<HoldOnDestroy>(gate);
            b.addListener(
                *doomed, [hold](Receiver&, int) {}, false);
        }

        b.addListener(r, Receiver::callback, false);
        doomed = nullptr;

        // Needs its own thread, since it stays blocked in the destructor until the gate opens.
        std::thread writer([&] { b.removeDanglingListeners(); });

        // Without this wait the send below could come before the write scope and be delivered at
        // once.
        while (!gate.entered.load())
            std::this_thread::yield();

        b.sendMessage(juce::sendNotificationSync, 5);
        EXPECT_TRUE(r.values.empty()) << c.name;

        // Has to come before the join: the writer spins until the gate is open, so joining first
        // would hang.
        gate.open = true;
        writer.join();

        EXPECT_TRUE(runMessageLoopUntil([&] { return !r.values.empty(); })) << c.name;
        // Gives a second delivery of the same value time to arrive, since 5 must be heard exactly
        // once.
        runMessageLoopFor(50);
        EXPECT_EQ(r.values, (std::vector<int>{5})) << c.name;
        EXPECT_EQ(b.getNumListeners(), 1) << c.name;
    }
}

// With the list copied before delivery, a listener may remove itself.
TEST(LambdaBroadcaster, CopiedListCanBeChangedByItsListeners)
{
    LambdaBroadcaster<int> b;
    b.setCopyListenersBeforeSending(true);

    Receiver other;
    int calls = 0;

    struct SelfRemover
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE(SelfRemover)
    } remover;

    // Removes itself during its first call. It therefore counts one call for two sends, while the
    // listener behind it in the list still gets both values.
    b.addListener(
        remover,
        [&](SelfRemover& self, int)
        {
            ++calls;
            b.removeListener(&self);
        },
        false);
    b.addListener(other, Receiver::callback, false);

    b.sendMessage(juce::sendNotificationSync, 1);
    b.sendMessage(juce::sendNotificationSync, 2);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(b.getNumListeners(), 1);
}

// A listener that adds or removes listeners of the broadcaster calling it
// neither hangs nor upsets the running delivery, for every kind of
// broadcaster and for deliveries at once and on the message thread: a removed
// listener is not called again, an added one hears the next value (or the
// last one at once when asked to), and the list keeps its order.
TEST(LambdaBroadcaster, ListenersMayChangeTheListOfTheirBroadcaster)
{
    // One set-up of the broadcaster; the three flags choose its clock, its queue and whether the
    // list is copied before sending.
    struct Kind
    {
        const char* name;
        bool lockFree, queue, copyList;
    };

    const Kind kinds[] = {{"async updater", false, false, false},
                          {"lock-free updater", true, false, false},
                          {"queue", false, true, false},
                          {"queue on the lock-free updater", true, true, false},
                          {"copied list", false, false, true}};

    // What the first listener does to the list from inside its own callback.
    enum class Action
    {
        RemoveItself,
        AddAnother,
        AddAnotherWithTheLastValue,
        RemoveTheNext,
        RemoveAll
    };

    struct Case
    {
        const char* name;
        Action action;
        std::vector<std::string> expected; // "listener:value" for the values 1 and 2
        // Counts a and b at the start: 2 less those removed, plus 1 if c was added.
        int numListenersAfter;
    };

    // "a" acts in its first call, "b" follows it in the list, "c" is added
    const Case cases[] = {
        {"remove itself", Action::RemoveItself, {"a:1", "b:1", "b:2"}, 1},
        {"add another", Action::AddAnother, {"a:1", "b:1", "a:2", "b:2", "c:2"}, 3},
        {"add another with the last value",
         Action::AddAnotherWithTheLastValue,
         {"a:1", "c:1", "b:1", "a:2", "b:2", "c:2"},
         3},
        {"remove the next", Action::RemoveTheNext, {"a:1", "a:2"}, 1},
        {"remove all", Action::RemoveAll, {"a:1"}, 0},
    };

    struct Named
    {
        explicit Named(std::string n) : name(std::move(n)) {}
        std::string name;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Named)
    };

    // Lives through all 50 runs: 5 kinds, 2 ways of sending and 5 actions.
    const HangGuard guard("a listener changing its broadcaster's listeners");

    for (const auto& k : kinds)
    {
        for (const bool async : {false, true})
        {
            for (const auto& c : cases)
            {
                const auto what = std::string(k.name) + (async ? ", async, " : ", sync, ") + c.name;
                // Each run gets a new updater and broadcaster, so no listener, stored value or
                // running clock carries over to the next.
                PooledUIUpdater updater;
                LambdaBroadcaster<int> b;

                if (k.lockFree)
                    b.enableLockFreeUpdate(&updater);

                if (k.queue)
                    b.enableQueue(16);

                b.setCopyListenersBeforeSending(k.copyList);

                std::vector<std::string> log;
                Named na{"a"}, nb{"b"}, nc{"c"};
                bool acted = false;

                // Writes entries such as "b:2", the form used in the expected lists.
                auto logValue = [&log](Named& n, int v) { log.push_back(n.name + ":" + std::to_string(v)); };

                b.addListener(
                    na,
                    [&](Named& n, int v)
                    {
                        // Logged before the action, so "a:1" comes first even when the action
                        // calls c at once, which gives a:1, c:1, b:1.
                        logValue(n, v);

                        // The exchange returns the old value: false on the first call, which goes
                        // on to act, and true on later ones, which only log.
                        if (std::exchange(acted, true))
                            return;

                        switch (c.action)
                        {
                        case Action::RemoveItself:
                            b.removeListener(&n);
                            break;
                        case Action::AddAnother:
                            b.addListener(nc, logValue, false);
                            break;
                        case Action::AddAnotherWithTheLastValue:
                            b.addListener(nc, logValue, true);
                            break;
                        case Action::RemoveTheNext:
                            b.removeListener(&nb);
                            break;
                        case Action::RemoveAll:
                            b.removeAllListeners();
                            break;
                        }
                    },
                    false);
                // Added second, so it is next in line while a acts: it is the listener that must
                // be skipped when a removes it.
                b.addListener(nb, logValue, false);

                for (const int v : {1, 2})
                {
                    const auto suffix = ":" + std::to_string(v);
                    // Counts the entries due once v has been sent, by the number after the colon.
                    // For "add another" that is 2 after value 1 (a:1, b:1) and 5 after value 2.
                    size_t expectedSoFar = 0;

                    for (const auto& e : c.expected)
                        if (std::stoi(e.substr(e.find(':') + 1)) <= v)
                            ++expectedSoFar;

                    b.sendMessage(async ? juce::sendNotificationAsync : juce::sendNotificationSync, v);

                    // The result is not needed: if the wait runs out, the size check below fails
                    // and names the run. For "remove all" the count is already reached at value 2,
                    // so the wait cannot show a late call.
                    if (async)
                        runMessageLoopUntil([&] { return log.size() >= expectedSoFar; }, 2000);

                    EXPECT_EQ(log.size(), expectedSoFar) << what << ", after " << v;
                }

                // Time for late asynchronous calls to appear before the whole log is compared.
                runMessageLoopFor(async ? 60 : 0);
                EXPECT_EQ(log, c.expected) << what;
                EXPECT_EQ(b.getNumListeners(), c.numListenersAfter) << what;
                // The clock must follow the list even when it changes during a delivery: after
                // "remove all" it has stopped, and with one or three listeners left it runs.
                EXPECT_EQ(b.isLockFreeUpdateRunning(), k.lockFree && c.numListenersAfter > 0) << what;
            }
        }
    }
}

// An audio-like thread sends every value asynchronously through the queue, a
// worker adds, removes and deletes listeners, and the message thread delivers
// on the pooled clock. The steady listener gets every value once and in
// order; the others get increasing values and none after their deletion.
TEST(LambdaBroadcaster, ConcurrentSendingAndListenerChurn)
{
    PooledUIUpdater updater;
    LambdaBroadcaster<int> b;
    constexpr int numValues = 6000;
    // Room for every value even if none is taken out before the last send. A full queue only
    // stores a value, and the steady listener would then miss it.
    b.enableQueue(numValues + 64);
    b.enableLockFreeUpdate(&updater);

    std::mutex aliveLock;
    // Addresses of the churned listeners that may be called now. The worker changes the set and
    // the callback reads it on another thread, so both take aliveLock.
    std::set<const void*> alive;
    std::atomic<int> callsOnDeleted{0};

    struct Churned
    {
        std::vector<int> values;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Churned)
    };

    // Checks the listener's address against the set before recording, so a call that comes after
    // the listener was taken out is counted.
    auto onChurned = [&](Churned& c, int v)
    {
        {
            std::lock_guard<std::mutex> sl(aliveLock);

            if (alive.count(&c) == 0)
                ++callsOnDeleted;
        }

        c.values.push_back(v);
    };

    Receiver steady;
    b.addListener(steady, Receiver::callback, false);

    std::atomic<bool> producerDone{false}, workerDone{false};
    std::atomic<int> orderErrors{0}, churnedWithValues{0};

    std::thread producer(
        [&]
        {
            for (int i = 1; i <= numValues; ++i)
            {
                b.sendMessage(juce::sendNotificationAsync, i);

                // 300 pauses of at least 1 ms spread the sending over time, so that ticks and list
                // changes happen while values still arrive.
                if (i % 20 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }

            producerDone = true;
        });

    std::thread worker(
        [&]
        {
            while (!producerDone)
            {
                auto c = std::make_unique<Churned>();

                {
                    // Entered before the listener is added, since a delivery may call it as soon
                    // as it is in the list.
                    std::lock_guard<std::mutex> sl(aliveLock);
                    alive.insert(c.get());
                }

                b.addListener(*c, onChurned, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                b.removeListener(c.get());

                // removal waits for a running delivery, so the values are
                // complete and no further call can come
                for (size_t i = 1; i < c->values.size(); ++i)
                {
                    // Values must strictly increase, so an equal value, one delivered twice, is an
                    // error as well. Where the sequence starts depends on when the listener
                    // joined.
                    if (c->values[i] <= c->values[i - 1])
                        ++orderErrors;
                }

                if (!c->values.empty())
                    ++churnedWithValues;

                {
                    // Taken out after the removal but before the deletion, so no address stays in
                    // the set once its object is gone and the memory can be used again.
                    std::lock_guard<std::mutex> sl(aliveLock);
                    alive.erase(c.get());
                }

                c = nullptr;
            }

            workerDone = true;
        });

    // The message loop runs here because the deliveries happen on this thread, which also makes it
    // right to read the steady listener's size without a lock.
    const bool finished = runMessageLoopUntil(
        [&] { return producerDone && workerDone && steady.values.size() >= (size_t)numValues; }, 60000);

    // Both joins come before the first ASSERT, which returns from the test on failure; destroying
    // a thread that is still joinable would end the program.
    producer.join();
    worker.join();
    runMessageLoopFor(100);

    ASSERT_TRUE(finished);
    ASSERT_EQ(steady.values.size(), (size_t)numValues);

    // Position i must hold i + 1, so a lost, repeated or swapped value fails at the first place it
    // matters.
    for (int i = 0; i < numValues; ++i)
        ASSERT_EQ(steady.values[(size_t)i], i + 1);

    EXPECT_EQ(orderErrors.load(), 0);
    EXPECT_EQ(callsOnDeleted.load(), 0);
    // At least one churned listener must have heard something, or the checks on their order would
    // have tested nothing.
    EXPECT_GT(churnedWithValues.load(), 0);
    EXPECT_EQ(b.getNumListeners(), 1);
}

// Two threads send queued values at once while a worker adds and removes
// listeners and a reader asks for the last value: every value reaches the
// steady listener once, each sender's values in its order.
TEST(LambdaBroadcaster, TwoSendersWhileListenersComeAndGo)
{
    PooledUIUpdater updater;
    LambdaBroadcaster<int> b;
    constexpr int numValues = 3000;
    // Room for both senders' values, 2 * 3000 + 64 = 6064, so that none is turned away.
    b.enableQueue(2 * numValues + 64);
    b.enableLockFreeUpdate(&updater);

    Receiver steady;
    b.addListener(steady, Receiver::callback, false);

    std::atomic<int> sendersDone{0};
    std::atomic<bool> workerDone{false};

    // The sign marks the sender: one thread sends 1 to 3000, the other -1 to -3000, so each value
    // in the mixed result can be traced to its source.
    auto send = [&](int sign)
    {
        for (int i = 1; i <= numValues; ++i)
        {
            b.sendMessage(juce::sendNotificationAsync, sign * i);

            if (i % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }

        ++sendersDone;
    };

    std::thread up(send, 1), down(send, -1);

    std::thread worker(
        [&]
        {
            while (sendersDone < 2)
            {
                auto r = std::make_unique<Receiver>();
                b.addListener(*r, Receiver::callback, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Only the read matters here: it happens while both senders may be storing a new
                // last value.
                std::get<0>(b.getLastValue());
                b.removeListener(r.get());
            }

            workerDone = true;
        });

    const bool finished = runMessageLoopUntil(
        [&] { return sendersDone == 2 && workerDone && steady.values.size() >= (size_t)(2 * numValues); }, 60000);

    up.join();
    down.join();
    worker.join();

    ASSERT_TRUE(finished);
    ASSERT_EQ(steady.values.size(), (size_t)(2 * numValues));

    int lastUp = 0, lastDown = 0;

    // The two senders may mix in any way, but each must count up by one. After -4 the next
    // negative value has to be -5, since 5 is 4 + 1; a gap, a repeat or a swap fails. Starting
    // from 0 makes the first value of each 1 or -1.
    for (const int v : steady.values)
    {
        auto& last = v > 0 ? lastUp : lastDown;
        ASSERT_EQ(std::abs(v), std::abs(last) + 1);
        last = v;
    }

    EXPECT_EQ(b.getNumListeners(), 1);
}

// An audio-like thread sends queued values asynchronously while the message
// thread sends its own synchronously between the pooled ticks and a worker
// adds and removes listeners: the steady listener gets every value of both
// senders once, each sender's in its order, and only on the message thread.
TEST(LambdaBroadcaster, AudioAndMessageThreadSendWhileListenersComeAndGo)
{
    PooledUIUpdater updater;
    LambdaBroadcaster<int> b;
    constexpr int numValues = 2000;
    b.enableQueue(2 * numValues + 64);
    b.enableLockFreeUpdate(&updater);

    std::atomic<bool> audioDone{false}, workerDone{false};
    std::atomic<int> callsElsewhere{0};

    // Its vector is filled without a lock, which relies on all calls coming on the message thread;
    // the callback below counts those that do not.
    struct Steady
    {
        std::vector<int> values;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Steady)
    } steady;

    b.addListener(
        steady,
        [&](Steady& s, int v)
        {
            if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++callsElsewhere;

            s.values.push_back(v);
        },
        false);

    std::thread audio(
        [&]
        {
            for (int i = 1; i <= numValues; ++i)
            {
                b.sendMessage(juce::sendNotificationAsync, i);

                // 80 pauses of at least 1 ms, so the audio thread is still sending while the
                // message thread sends its own values.
                if (i % 25 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }

            audioDone = true;
        });

    std::thread worker(
        [&]
        {
            while (!audioDone)
            {
                auto r = std::make_unique<Receiver>();
                b.addListener(*r, Receiver::callback, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                b.removeListener(r.get());
            }

            workerDone = true;
        });

    // Used only by the condition below, on this thread, so it need not be atomic.
    int sentHere = 0;

    const bool finished = runMessageLoopUntil(
        [&]
        {
            // Each check of the condition sends one more value, from -1 down to -2000. This places
            // the synchronous sends between the loop's own deliveries instead of in one burst.
            if (sentHere < numValues)
                b.sendMessage(juce::sendNotificationSync, -(++sentHere));

            return audioDone && workerDone && sentHere == numValues && steady.values.size() >= (size_t)(2 * numValues);
        },
        60000);

    audio.join();
    worker.join();

    ASSERT_TRUE(finished);
    ASSERT_EQ(steady.values.size(), (size_t)(2 * numValues));

    int lastAudio = 0, lastMessage = 0;

    for (const int v : steady.values)
    {
        // Positive values come from the audio thread and negative ones from the message thread;
        // each side must count up by one on its own, whatever the mix.
        auto& last = v > 0 ? lastAudio : lastMessage;
        ASSERT_EQ(std::abs(v), std::abs(last) + 1);
        last = v;
    }

    EXPECT_EQ(callsElsewhere.load(), 0);
    // Each listener the worker added was also removed by it, so only the steady one may be left.
    EXPECT_EQ(b.getNumListeners(), 1);
}

} // namespace
} // namespace runa

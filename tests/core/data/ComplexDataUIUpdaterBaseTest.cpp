/*
 * Checks how ComplexDataUIUpdaterBase delivers events to its listeners, either at once or on the
 * timer of a PooledUIUpdater. Asynchronous sends share one pending slot in which the heavier type
 * wins, and a content or index change is followed by the last display value. That is why many
 * tests expect two events for one send. The later tests cover the listener list itself: locking,
 * removal during a call, dead listeners and the limit on their number. Timed delivery needs a
 * running message loop, which the helpers provide.
 */
#include "core/data/ComplexDataUIUpdaterBase.h"
#include "tests/core/threads/HeldLock.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace runa
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;
using EventType = ComplexDataUIUpdaterBase::EventType;

struct Recorder : public ComplexDataUIUpdaterBase::EventListener
{
    void onComplexDataEvent(EventType t, juce::var v) override { events.emplace_back(t, v); }

    std::vector<std::pair<EventType, juce::var>> events;
};

struct ComplexDataBus : public ::testing::Test
{
    ComplexDataBus()
    {
        bus.setUpdater(&updater);
        bus.addEventListener(&listener);
    }

    // lets the 30 ms clock deliver whatever is pending
    void tick(int ms = 150) { runMessageLoopFor(ms); }

    // Declared before the bus so that it is destroyed after it; the bus keeps using this updater's
    // timer.
    PooledUIUpdater updater;
    ComplexDataUIUpdaterBase bus;
    Recorder listener;
};

TEST_F(ComplexDataBus, HeaviestAsyncEventOfATickWinsAndIsFollowedByTheDisplayValue)
{
    // Ten sends within one tick leave just the last value, 0.9, which then arrives behind the
    // heavier index change.
    for (int i = 0; i < 10; ++i)
        bus.sendDisplayValueMessage(0.1f * (float)i, juce::sendNotificationAsync);

    bus.sendIndexChangeMessage(juce::sendNotificationAsync, 4);

    ASSERT_TRUE(runMessageLoopUntil([&] { return listener.events.size() >= 2; }));
    // Runs on for about five more timer periods, so a surplus event would show up in the count
    // below.
    tick();

    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].first, EventType::IndexChange);
    EXPECT_EQ((int)listener.events[0].second, 4);
    EXPECT_EQ(listener.events[1].first, EventType::DisplayValue);
    EXPECT_FLOAT_EQ((float)listener.events[1].second, 0.9f);
}

TEST_F(ComplexDataBus, LighterAsyncEventDoesNotReplaceThePendingOne)
{
    bus.sendIndexChangeMessage(juce::sendNotificationAsync, 7);
    bus.sendDisplayValueMessage(0.25f, juce::sendNotificationAsync);
    // The stored value changes with the send itself, even though the pending index change keeps
    // its place and nothing has been delivered yet.
    EXPECT_FLOAT_EQ(bus.getLastDisplayValue(), 0.25f);

    ASSERT_TRUE(runMessageLoopUntil([&] { return listener.events.size() >= 2; }));
    tick();

    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].first, EventType::IndexChange);
    EXPECT_EQ((int)listener.events[0].second, 7);
    EXPECT_FLOAT_EQ((float)listener.events[1].second, 0.25f);
}

TEST_F(ComplexDataBus, UnforcedSyncSendThatIsEqualOrLighterCallsNobodyAndDropsThePendingEvent)
{
    // One step queues an event, the other makes a synchronous send that does not outweigh it.
    struct Case
    {
        const char* name;
        std::function<void(ComplexDataUIUpdaterBase&)> pend;
        std::function<void(ComplexDataUIUpdaterBase&)> send;
    };

    const Case cases[] = {
        {"equal value", [](auto& b) { b.sendDisplayValueMessage(0.5f, juce::sendNotificationAsync); },
         [](auto& b) { b.sendDisplayValueMessage(0.5f, juce::sendNotificationSync, false); }},
        {"lighter type", [](auto& b) { b.sendIndexChangeMessage(juce::sendNotificationAsync, 3); },
         [](auto& b) { b.sendDisplayValueMessage(0.75f, juce::sendNotificationSync, false); }},
    };

    for (const auto& c : cases)
    {
        listener.events.clear();
        c.pend(bus);
        c.send(bus);
        EXPECT_TRUE(listener.events.empty()) << c.name;

        // Without this wait the test could not tell a dropped event from one that is merely
        // delivered later.
        tick();
        EXPECT_TRUE(listener.events.empty()) << c.name;
    }
}

TEST_F(ComplexDataBus, SynchronousSendsCallAtOnce)
{
    // Synchronous by default: both events have arrived when the call returns. No display value was
    // sent before, so the second one carries the initial 1.0.
    bus.sendContentChangeMessage();
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].first, EventType::ContentChange);
    EXPECT_TRUE(listener.events[0].second.isVoid());
    EXPECT_EQ(listener.events[1].first, EventType::DisplayValue);
    EXPECT_FLOAT_EQ((float)listener.events[1].second, 1.0f);

    listener.events.clear();
    // The forced flag gets the value through whatever came before. A display value has no
    // follow-up, hence one event and not two.
    bus.sendDisplayValueMessage(0.3f, juce::sendNotificationSync, true);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].first, EventType::DisplayValue);

    listener.events.clear();
    bus.sendIndexChangeMessage(juce::dontSendNotification, 1);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(ComplexDataBus, DisplayValueFromTheAudioThreadWaitsBehindHeavierEvents)
{
    bus.sendDisplayValueIfIdle(0.6f);
    EXPECT_FLOAT_EQ(bus.getLastDisplayValue(), 0.6f);
    EXPECT_TRUE(listener.events.empty());

    ASSERT_TRUE(runMessageLoopUntil([&] { return !listener.events.empty(); }));
    tick();
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].first, EventType::DisplayValue);
    EXPECT_FLOAT_EQ((float)listener.events[0].second, 0.6f);

    listener.events.clear();
    bus.sendIndexChangeMessage(juce::sendNotificationAsync, 2);
    // The pending index change stays in place, but the new value is stored and goes out as the
    // display value behind it.
    bus.sendDisplayValueIfIdle(0.8f);
    ASSERT_TRUE(runMessageLoopUntil([&] { return listener.events.size() >= 2; }));
    EXPECT_EQ(listener.events[0].first, EventType::IndexChange);
    EXPECT_EQ((int)listener.events[0].second, 2);
    EXPECT_FLOAT_EQ((float)listener.events[1].second, 0.8f);
}

TEST_F(ComplexDataBus, ListenerAddedTwiceIsCalledOnceAndRemovedListenerNotAtAll)
{
    bus.addEventListener(&listener);
    bus.sendContentChangeMessage();
    // One content change makes two events per registration; a second registration would have made
    // four.
    EXPECT_EQ(listener.events.size(), 2u);

    bus.removeEventListener(&listener);
    listener.events.clear();
    bus.sendContentChangeMessage();
    bus.sendIndexChangeMessage(juce::sendNotificationAsync, 1);
    tick();
    EXPECT_TRUE(listener.events.empty());
}

// Counts every call but runs the hook only for events other than display values. One content
// change therefore gives two calls and one run of the hook.
struct Calling : public ComplexDataUIUpdaterBase::EventListener
{
    void onComplexDataEvent(EventType t, juce::var) override
    {
        ++calls;

        if (t != EventType::DisplayValue && onCall)
            onCall();
    }

    int calls = 0;
    std::function<void()> onCall;
};

// Listeners are called outside the bus lock: one that waits for a lock (as
// script listeners wait for the script lock) does not keep a thread holding
// that lock from adding a listener, and one that removes a later listener
// keeps that one from being called.
TEST(ComplexDataUIUpdaterBase, ListenersAreCalledOutsideTheBusLock)
{
    ComplexDataUIUpdaterBase bus;
    Calling waiting, removed, added;
    test::HeldLock scriptLock;

    waiting.onCall = [&]
    {
        // This listener stands later in the list of the send in progress, so the bus has to notice
        // the removal between two calls.
        bus.removeEventListener(&removed);
        scriptLock.waitInCall();
    };

    bus.addEventListener(&waiting);
    bus.addEventListener(&removed);

    EXPECT_TRUE(scriptLock.run([&] { bus.addEventListener(&added); }, [&] { bus.sendContentChangeMessage(); }));
    EXPECT_EQ(waiting.calls, 2);
    EXPECT_EQ(removed.calls, 0);
    // A listener added during a send is not part of it, not even for the display value that
    // follows.
    EXPECT_EQ(added.calls, 0);
}

TEST(ComplexDataUIUpdaterBase, ARemovalOnAnotherThreadWaitsForTheCallInProgress)
{
    ComplexDataUIUpdaterBase bus;
    Calling slow;
    test::RemovalDuringACall removal;
    slow.onCall = [&] { removal.enterAndLinger(); };
    bus.addEventListener(&slow);

    // Once the removal returns, no call into the listener may still be running on another thread;
    // otherwise its owner could not destroy it right after removing it.
    EXPECT_TRUE(
        removal.removalWaited([&] { bus.removeEventListener(&slow); }, [&] { bus.sendContentChangeMessage(); }));
    EXPECT_EQ(slow.calls, 1) << "the display value that follows is not sent to a removed listener";
}

TEST(ComplexDataUIUpdaterBase, OnlyTheFirst127ListenersAreCalledUntilADeadOneFreesASlot)
{
    ComplexDataUIUpdaterBase bus;
    std::vector<std::unique_ptr<Recorder>> listeners;

    for (int i = 0; i < 128; ++i)
    {
        // The bus is given plain pointers, so each recorder gets its own allocation and keeps its
        // address while the vector grows.
        listeners.push_back(std::make_unique<Recorder>());
        bus.addEventListener(listeners.back().get());
    }

    bus.sendContentChangeMessage();

    for (int i = 0; i < 127; ++i)
        EXPECT_EQ(listeners[(size_t)i]->events.size(), 2u) << i;

    EXPECT_TRUE(listeners[127]->events.empty());

    // Destroyed without being removed first. The list was full, so the newcomer gets its events
    // only if the dead entry's slot is used again.
    listeners[5] = nullptr;
    Recorder newcomer;
    bus.addEventListener(&newcomer);
    bus.sendContentChangeMessage();
    EXPECT_EQ(newcomer.events.size(), 2u);
}

// Events sent before the bus has a timer stay pending; the first tick after a
// UI updater and a listener are present delivers them.
TEST(ComplexDataUIUpdaterBase, AsyncEventsWaitForAnUpdaterAndAListener)
{
    ComplexDataUIUpdaterBase bus;
    EXPECT_FLOAT_EQ(bus.getLastDisplayValue(), 1.0f);
    EXPECT_EQ(bus.getGlobalUIUpdater(), nullptr);

    Recorder l;
    bus.addEventListener(&l);
    bus.sendIndexChangeMessage(juce::sendNotificationAsync, 9);
    // The listener alone is not enough: without an updater there is no timer, and the event stays
    // pending.
    runMessageLoopFor(150);
    EXPECT_TRUE(l.events.empty());

    PooledUIUpdater updater, other;
    bus.setUpdater(&updater);
    // Ignored, as the bus keeps its first updater. The index change sent earlier is then delivered
    // on that one's timer.
    bus.setUpdater(&other);
    EXPECT_EQ(bus.getGlobalUIUpdater(), &updater);

    ASSERT_TRUE(runMessageLoopUntil([&] { return !l.events.empty(); }));
    EXPECT_EQ(l.events[0].first, EventType::IndexChange);
    EXPECT_EQ((int)l.events[0].second, 9);
}

} // namespace
} // namespace runa

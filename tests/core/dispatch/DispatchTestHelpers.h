/*
 * Gives the dispatch tests a small tree to work on: a root over a real updater with one manager, a
 * source that can send on a chosen slot, and a listener that records what it receives. A test
 * sends through the source and then either calls the fixture's tick to flush at once or runs the
 * message loop until a condition holds. Sources and listeners disconnect in their own destructors,
 * while the members that a delivery uses still exist.
 */
#pragma once

#include "core/dispatch/Listener.h"
#include "core/dispatch/RootObject.h"
#include "core/dispatch/Source.h"
#include "core/dispatch/SourceManager.h"
#include "core/threads/PooledUIUpdater.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace runa::dispatch::test
{

/** Drives the message loop until the condition holds or the time is up. */
inline bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    // The condition is tested before the clock, so one that already holds returns true even with a
    // timeout of 0.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        // Running the loop in slices of about 5 ms lets timers and messages through while the
        // condition is polled often. Call this on the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    return true;
}

/** A source with a number of slot groups named "g0", "g1", ... */
class TestSource : public Source
{
public:
    TestSource(SourceManager& m, const char* id, int numGroups = 2, int numSlots = 8) : Source(m, nullptr, id)
    {
        // The table has eight names, so numGroups must not exceed 8.
        static const char* names[] = {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7"};

        for (int i = 0; i < numGroups; ++i)
        {
            auto* g = groups.add(new SlotGroup(this, static_cast<std::uint8_t>(i), names[i]));
            g->setNumSlots(static_cast<std::uint8_t>(numSlots));
        }

        // Attaching comes last, so the manager meets a source whose groups and slot counts are
        // already set.
        attachToManager();
    }

    // Detaching here, not in a base class, keeps the groups and the overrides below usable until
    // the manager has let go.
    ~TestSource() override { detachFromManager(); }

    int getNumSlotGroups() const override { return groups.size(); }
    SlotGroup* getSlotGroup(std::uint8_t index) override { return groups[index]; }

    bool send(int group, int slot, DispatchType n)
    {
        return groups[group]->sendChangeMessage(static_cast<std::uint8_t>(slot), n);
    }

private:
    juce::OwnedArray<SlotGroup> groups;
};

/** Records every event it gets (thread-safe). */
class RecordingListener : public Listener
{
public:
    struct Owner : public ListenerOwner
    {
    };

    RecordingListener(RootObject& r, std::vector<std::string>* sharedLog = nullptr, std::string logName = {})
        : Listener(r, owner), log(sharedLog), name(std::move(logName))
    {
    }

    // The connections must go before the mutex and the event list are destroyed, as slotChanged
    // uses both.
    ~RecordingListener() override { removeAllConnections(); }

    void slotChanged(const EventData& e) override
    {
        const std::lock_guard<std::mutex> sl(mutex);
        events.push_back(e);

        if (log != nullptr)
            log->push_back(name);
    }

    // Returns a copy, so a test can walk through the events while another thread is still
    // delivering.
    std::vector<EventData> getEvents() const
    {
        const std::lock_guard<std::mutex> sl(mutex);
        return events;
    }

    size_t getNumEvents() const
    {
        const std::lock_guard<std::mutex> sl(mutex);
        return events.size();
    }

    void clear()
    {
        const std::lock_guard<std::mutex> sl(mutex);
        events.clear();
    }

    /** The changed slots of an event as a list. */
    static std::vector<int> slotsOf(const EventData& e)
    {
        std::vector<int> s;

        for (int i = 0; i < 32; ++i)
            if (e.changedSlots.isBitSet(i))
                s.push_back(i);

        return s;
    }

private:
    Owner owner;
    mutable std::mutex mutex;
    std::vector<EventData> events;
    std::vector<std::string>* log;
    std::string name;
};

/** A root over a real updater with one source manager "test". */
class DispatchFixture : public ::testing::Test
{
protected:
    /** One tick of the manager's clock, on the calling (message) thread. */
    void tick() { manager.timerCallback(); }

    // The order matters: the root takes the updater's address and the manager takes the root, and
    // destruction runs the other way round.
    PooledUIUpdater updater;
    RootObject root{&updater};
    SourceManager manager{root, "test"};
};

} // namespace runa::dispatch::test

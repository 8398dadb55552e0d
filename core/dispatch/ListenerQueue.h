#pragma once

#include "core/dispatch/DispatchTypes.h"
#include "core/dispatch/Signal.h"
#include "core/util/VoiceBitMap.h"

#include <atomic>
#include <cstdint>

namespace runa
{
namespace dispatch
{

class Listener;
class Source;

/** The listeners of one delivery kind of a slot group: a signal over the
    event records, with a state. A queue that is not running keeps the
    pending marks of its group; a suspended or shut-down queue is blocked,
    so emitting calls nobody. */
class ListenerQueue
{
public:
    using SlotBitmap = VoiceBitMap<32, std::uint8_t, true>;

    /** The record delivered to listeners. */
    struct EventData
    {
        Source* source = nullptr;
        EventType type = EventType::SlotChange;
        std::uint8_t slotGroupIndex = 0;
        std::uint8_t slotIndex = 0;
        SlotBitmap changedSlots;
    };

    ListenerQueue() = default;
    ~ListenerQueue();

    bool hasListeners() const noexcept { return signal.hasConnectedSlots(); }
    int getNumListeners() const noexcept { return static_cast<int>(signal.getNumSlots()); }

    /** Connects the listener's delivery to this queue. */
    void connect(Listener& l);

    /** Cuts the listener's connection, waiting for a delivery to it that runs
        on another thread. */
    void disconnect(Listener& l) noexcept;

    /** Cuts every connection. */
    void disconnectAll() noexcept { signal.disconnectAll(); }

    using EmitResult = Signal<const EventData&>::EmitResult;

    /** Calls every connected listener with the record (nobody while
        blocked). */
    EmitResult emit(const EventData& e) { return signal.emit(e); }

    State getState() const noexcept { return static_cast<State>(state.load()); }

    /** Takes the state; the queue is blocked while suspended or shut down. */
    void setState(State newState) noexcept;

    bool isBlocked() const noexcept { return signal.isBlocked(); }
    void setBlocked(bool shouldBeBlocked) noexcept { signal.setBlocked(shouldBeBlocked); }

    ListenerQueue(const ListenerQueue&) = delete;
    ListenerQueue& operator=(const ListenerQueue&) = delete;

private:
    std::atomic<int> state{static_cast<int>(State::Running)};
    Signal<const EventData&> signal;
};

} // namespace dispatch
} // namespace runa

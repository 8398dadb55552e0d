#pragma once

#include "core/dispatch/ListenerQueue.h"
#include "core/dispatch/RootObject.h"
#include "core/dispatch/Signal.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa
{
namespace dispatch
{

class Source;
class SourceManager;

/** Interface of the owners of listeners. */
class ListenerOwner
{
public:
    virtual ~ListenerOwner() = default;
};

/** A receiver that registers with listener queues of sources and gets
    their event records through slotChanged().

    Each registration adds one entry per chosen queue: the dispatch type
    chooses the sync queue for sync, the async hiprio queue for async hiprio
    and the async queue for any other value. A record emitted by a queue is
    delivered once per entry registered on that queue for the emitting slot
    group; kind 10 and 11 entries only when the changed slots contain their
    slot or share one with their set (a kind 11 delivery carries only the
    shared slots).

    A listener has 32 entry places with a count capped at 31: registrations
    beyond the 31st overwrite the last place without being counted and
    deliver nothing.

    A subclass whose slotChanged() uses its own members calls
    removeAllConnections() in its destructor.
*/
class Listener : public Queueable, public SignalObserver
{
public:
    using EventData = ListenerQueue::EventData;
    using SlotBitmap = ListenerQueue::SlotBitmap;

    static constexpr int NumRegistrationPlaces = 32;
    static constexpr int MaxNumRegistrations = NumRegistrationPlaces - 1;

    Listener(RootObject& root, ListenerOwner& owner);
    ~Listener() override;

    HashedCharPtr getDispatchId() const override { return HashedCharPtr("listener"); }

    virtual void slotChanged(const EventData& e) = 0;

    /** Kind 8: one entry per listed slot group. */
    void addListenerToSlotGroups(Source& s, const std::uint8_t* slotGroupIndexes, int count, DispatchType n);

    /** Kind 9. */
    void addListenerToSlotGroup(Source& s, std::uint8_t slotGroupIndex, DispatchType n);

    /** Kind 10. */
    void addListenerToSingleSlot(Source& s, std::uint8_t slotGroupIndex, std::uint8_t slot, DispatchType n);

    /** Kind 11; a slot above 31 throws std::out_of_range("out of bounds")
        before anything is registered. */
    void addListenerToSlotSet(Source& s, std::uint8_t slotGroupIndex, const std::uint8_t* slots, int count,
                              DispatchType n);

    /** Kind 12: for every slot group of every source the manager holds now,
        one entry per queue chosen as in Source::forEachListenerQueue. */
    void addListenerToAllSources(SourceManager& manager, DispatchType n);

    /** Removes the entries on the source's queues of kind n (send: all three)
        and disconnects from those queues. */
    void removeFromSource(Source& s, DispatchType n);

    ListenerOwner& getOwner() const noexcept { return owner; }

    /** The counted registration entries. */
    int getNumRegistrations() const noexcept;

protected:
    /** Cuts every connection and drops every entry; waits for deliveries to
        this listener that run on other threads. */
    void removeAllConnections() noexcept;

private:
    friend class ListenerQueue;

    struct Registration
    {
        ListenerQueue* queue = nullptr;
        Source* source = nullptr;
        EventType kind = EventType::Nop;
        std::uint8_t slotGroupIndex = 0;
        std::uint8_t slot = 0;
        DispatchType dispatchType = DispatchType::dontSendNotification;
        SlotBitmap slots;
    };

    /** Called by the queues this listener is connected to. */
    void deliver(ListenerQueue* q, const EventData& e);

    void addRegistration(Source& s, std::uint8_t slotGroupIndex, EventType kind, std::uint8_t slot, DispatchType n,
                         const SlotBitmap& slots);
    void addRegistrationOnQueue(ListenerQueue* q, Source& s, std::uint8_t slotGroupIndex, EventType kind,
                                std::uint8_t slot, DispatchType queueKind, const SlotBitmap& slots);

    ListenerOwner& owner;
    juce::SpinLock registrationLock;
    Registration registrations[NumRegistrationPlaces];
    int numRegistrations = 0;

    JUCE_DECLARE_NON_COPYABLE(Listener)
};

} // namespace dispatch
} // namespace runa

/*
 * Keeps a listener's table of registrations and turns each queue event into the callbacks those
 * entries ask for. The add methods reduce their request to entries tied to one queue, source and
 * slot group, and connect the listener to a queue with its first entry there. When a queue
 * delivers an event, the matching entries are collected as event records under the registration
 * lock, and the callbacks run after it is released. Removal clears the entries before it
 * disconnects, so a delivery that begins in between finds nothing to call.
 */
#include "core/dispatch/Listener.h"

#include "core/dispatch/Source.h"
#include "core/dispatch/SourceManager.h"

#include <new>
#include <stdexcept>
#include <type_traits>

namespace runa
{
namespace dispatch
{

// deliver() creates records with placement new and never runs their destructors, which is only
// correct while EventData has a trivial one.
static_assert(std::is_trivially_destructible<Listener::EventData>::value, "records are built in raw storage");

Listener::Listener(RootObject& r, ListenerOwner& o) : Queueable(r), owner(o)
{
    root.addChild(this);
}

Listener::~Listener()
{
    // Connections are dropped while the listener is still a child of the root, the reverse of the
    // order in which they came about.
    removeAllConnections();
    root.removeChild(this);
}

void Listener::addListenerToSlotGroups(Source& s, const std::uint8_t* slotGroupIndexes, int count, DispatchType n)
{
    // Each group takes its own place in the table, and an index without a slot group is skipped by
    // addRegistration().
    for (int i = 0; i < count; ++i)
        addRegistration(s, slotGroupIndexes[i], EventType::ListenerToSlotGroups, 0, n, {});
}

void Listener::addListenerToSlotGroup(Source& s, std::uint8_t slotGroupIndex, DispatchType n)
{
    addRegistration(s, slotGroupIndex, EventType::ListenerToSlotGroup, 0, n, {});
}

void Listener::addListenerToSingleSlot(Source& s, std::uint8_t slotGroupIndex, std::uint8_t slot, DispatchType n)
{
    addRegistration(s, slotGroupIndex, EventType::ListenerToSingleSlot, slot, n, {});
}

void Listener::addListenerToSlotSet(Source& s, std::uint8_t slotGroupIndex, const std::uint8_t* slots, int count,
                                    DispatchType n)
{
    SlotBitmap set;

    for (int i = 0; i < count; ++i)
    {
        // The check comes before anything is registered, so a bad slot index throws and leaves the
        // table unchanged. Slots 0 to 31 fit the bitmap, and duplicates merge into one bit. With a
        // count of 0 the entry is still stored, but its empty set never intersects an event.
        if (slots[i] > 31)
            throw std::out_of_range("out of bounds");

        set.setBit(slots[i]);
    }

    addRegistration(s, slotGroupIndex, EventType::ListenerToSlotSet, 0, n, set);
}

void Listener::addListenerToAllSources(SourceManager& manager, DispatchType n)
{
    manager.callForEachSource(
        [&](Source& s)
        {
            // This walk already supplies the queue and its kind, so the entries skip the lookup in
            // addRegistration(). One entry is stored per visited queue, so a manager with many
            // sources uses up the table quickly.
            s.forEachListenerQueue(
                n, [&](std::uint8_t groupIndex, DispatchType kind, ListenerQueue* q)
                { addRegistrationOnQueue(q, s, groupIndex, EventType::ListenerToAllSources, 0, kind, {}); });
        });
}

void Listener::removeFromSource(Source& s, DispatchType n)
{
    // Only the queues visited for this notification kind are cleaned; entries on the source's
    // other queues stay.
    s.forEachListenerQueue(n,
                           [&](std::uint8_t, DispatchType, ListenerQueue* q)
                           {
                               bool wasRegistered = false;

                               {
                                   const juce::SpinLock::ScopedLockType sl(registrationLock);

                                   for (int i = 0; i < numRegistrations;)
                                   {
                                       if (registrations[i].queue == q)
                                       {
                                           wasRegistered = true;
                                           // The last entry fills the gap and i stays put, so that
                                           // the moved entry is tested too. Removing A from A, B,
                                           // C gives C, B and looks at C next. Callbacks follow
                                           // table order, so a removal can change their order.
                                           registrations[i] = registrations[numRegistrations - 1];
                                           registrations[numRegistrations - 1] = {};
                                           --numRegistrations;
                                       }
                                       else
                                       {
                                           ++i;
                                       }
                                   }
                               }

                               // Entries share one connection per queue, so a single disconnect
                               // after the loop covers all those removed.
                               if (wasRegistered)
                                   q->disconnect(*this);
                           });
}

int Listener::getNumRegistrations() const noexcept
{
    const juce::SpinLock::ScopedLockType sl(registrationLock);
    return numRegistrations;
}

void Listener::removeAllConnections() noexcept
{
    {
        const juce::SpinLock::ScopedLockType sl(registrationLock);

        // Clears every place, including the uncounted last one that a full table writes to.
        for (auto& r : registrations)
            r = {};

        numRegistrations = 0;
    }

    disconnectAllSignals();
}

void Listener::addRegistration(Source& s, std::uint8_t slotGroupIndex, EventType kind, std::uint8_t slot,
                               DispatchType n, const SlotBitmap& slots)
{
    auto* g = s.getSlotGroup(slotGroupIndex);

    if (g == nullptr)
        return;

    // The entry records the kind of the queue it sits on, which need not be the kind the caller
    // passed.
    const auto queueKind = SlotGroup::getQueueKind(n);
    addRegistrationOnQueue(g->getListenerQueue(queueKind), s, slotGroupIndex, kind, slot, queueKind, slots);
}

void Listener::addRegistrationOnQueue(ListenerQueue* q, Source& s, std::uint8_t slotGroupIndex, EventType kind,
                                      std::uint8_t slot, DispatchType queueKind, const SlotBitmap& slots)
{
    // The lock is held up to the end, including the connect() call. juce::SpinLock is not
    // re-entrant, so connecting must not lead back into deliver() or another registration on this
    // thread.
    const juce::SpinLock::ScopedLockType sl(registrationLock);

    bool needsConnection = true;

    // Looks for an earlier entry on the same queue before the new one is stored. With single-slot
    // entries for slots 2 and 5 on one queue, the first connects and the second only adds an
    // entry.
    for (int i = 0; i < numRegistrations; ++i)
        needsConnection = needsConnection && registrations[i].queue != q;

    Registration r;
    r.queue = q;
    r.source = &s;
    r.kind = kind;
    r.slotGroupIndex = slotGroupIndex;
    r.slot = slot;
    r.dispatchType = queueKind;
    r.slots = slots;

    // The uncounted place is never read by deliver(), and returning here also skips the
    // connection, so this registration yields no callbacks.
    if (numRegistrations >= MaxNumRegistrations)
    {
        // full: the last place is overwritten and not counted
        registrations[MaxNumRegistrations] = r;
        return;
    }

    registrations[numRegistrations++] = r;

    // one connection per queue, however many entries it carries
    if (needsConnection)
        q->connect(*this);
}

// Runs when a queue passes on an event. Each entry yields at most one record, so one storage place
// per registration is enough and nothing is allocated. Several entries may match the same event,
// and the listener is then called once for each.
void Listener::deliver(ListenerQueue* q, const EventData& e)
{
    // records are built only for the matching entries
    alignas(EventData) unsigned char storage[sizeof(EventData) * NumRegistrationPlaces];
    auto* calls = reinterpret_cast<EventData*>(storage);
    int numCalls = 0;

    {
        const juce::SpinLock::ScopedLockType sl(registrationLock);

        for (int i = 0; i < numRegistrations; ++i)
        {
            const auto& r = registrations[i];

            // An entry must agree on queue, source and slot group before its kind is considered.
            if (r.queue != q || r.source != e.source || r.slotGroupIndex != e.slotGroupIndex)
                continue;

            switch (r.kind)
            {
            case EventType::ListenerToSlotGroups:
            case EventType::ListenerToAllSources:
            {
                auto& c = *new (calls + numCalls++) EventData(e);
                c.type = r.kind;
                // These kinds report the set stored with the entry, which is the default one, and
                // not the slots that changed. The listener learns the source and group only.
                c.changedSlots = r.slots;
                break;
            }
            case EventType::ListenerToSlotGroup:
            {
                // The event's changed slots pass through unfiltered, and the call is made even
                // when that set is empty.
                auto& c = *new (calls + numCalls++) EventData(e);
                c.type = r.kind;
                break;
            }
            case EventType::ListenerToSingleSlot:
            {
                if (!e.changedSlots.isEmpty() && e.changedSlots.isBitSet(r.slot))
                {
                    auto& c = *new (calls + numCalls++) EventData(e);
                    c.type = r.kind;
                    // The record names the registered slot, while its changedSlots still holds all
                    // the slots of the event.
                    c.slotIndex = r.slot;
                }
                break;
            }
            case EventType::ListenerToSlotSet:
            {
                if (!e.changedSlots.isEmpty() && e.changedSlots.intersects(r.slots))
                {
                    auto& c = *new (calls + numCalls++) EventData(e);
                    c.type = r.kind;
                    // Narrows the record to the slots that both changed and were asked for:
                    // changed slots 1, 3, 5 against a registered set of 3, 4, 5 give 3 and 5.
                    c.changedSlots = SlotBitmap();

                    for (int slot = 0; slot < 32; ++slot)
                        if (e.changedSlots.isBitSet(slot) && r.slots.isBitSet(slot))
                            c.changedSlots.setBit(slot);
                }
                break;
            }
            default:
                break;
            }
        }
    }

    // called without the lock, so that a listener may register or remove
    // itself from inside its callback
    for (int i = 0; i < numCalls; ++i)
        slotChanged(calls[i]);
}

} // namespace dispatch
} // namespace runa

/*
 * Turns slot marks into change events. sendChangeMessage sets a bit in the pending word of each
 * queue, flush picks the queues for a dispatch type, and flushQueue emits one word as a single
 * record. The words are independent, so a sync flush leaves the same changes pending for the other
 * two queues.
 */
#include "core/dispatch/SlotGroup.h"

#include <algorithm>

namespace runa
{
namespace dispatch
{

SlotGroup::SlotGroup(Source* s, std::uint8_t groupIndex, const HashedCharPtr& groupId)
    : source(s), index(groupIndex), id(groupId)
{
}

SlotGroup::~SlotGroup()
{
    for (auto& p : pending)
        p.store(0);

    for (auto& q : queues)
        q.disconnectAll();
}

bool SlotGroup::sendChangeMessage(std::uint8_t slot, DispatchType n)
{
    if (slot >= numSlots.load())
        return false;

    // The slot count never exceeds 32, so the shift stays in range; slot 3 gives 8.
    const std::uint32_t bit = 1u << slot;

    // sync, async hiprio, async
    for (auto& p : pending)
        if ((p.load(std::memory_order_relaxed) & bit) == 0)
            p.fetch_or(bit);

    if (n == DispatchType::sendNotification || n == DispatchType::sendNotificationSync)
        flush(DispatchType::sendNotificationSync);

    return true;
}

bool SlotGroup::flush(DispatchType n)
{
    bool result = false;

    if (n == DispatchType::sendNotificationAsync)
    {
        result = flush(DispatchType::sendNotificationSync);
        // The call stands left of || so that an earlier true cannot skip it.
        result = flush(DispatchType::sendNotificationAsyncHiPriority) || result;
    }
    else if (n == DispatchType::sendNotificationAsyncHiPriority)
    {
        result = flush(DispatchType::sendNotificationSync);
    }

    return flushQueue(queueIndex(n)) || result;
}

bool SlotGroup::flushQueue(int q)
{
    auto& queue = queues[q];
    auto& marks = pending[q];

    // a running queue takes the marks; any other keeps them for later
    const bool running = queue.getState() == State::Running;
    const std::uint32_t bits = running ? marks.exchange(0) : marks.load();

    if (bits == 0)
        return false;

    ListenerQueue::EventData e;
    e.source = source;
    e.type = EventType::SlotChange;
    e.slotGroupIndex = index;
    e.slotIndex = 0;
    e.changedSlots = toBitmap(bits);

    const auto r = queue.emit(e);

    // suspended between taking the marks and emitting: keep them for later
    if (r == ListenerQueue::EmitResult::Blocked && running)
        marks.fetch_or(bits);

    // Blocked counts as true although nobody was called. With NoSlots, the marks a running queue
    // took are gone, so a listener that connects later does not get them.
    return r != ListenerQueue::EmitResult::NoSlots;
}

void SlotGroup::setNumSlots(std::uint8_t n) noexcept
{
    const auto limited = static_cast<std::uint8_t>(std::min<int>(n, MaxSlots));
    auto current = numSlots.load();

    // A failed exchange reloads current, so the loop ends once another thread has raised the count
    // far enough. Asking for 40 gives 32; asking for 4 after 8 changes nothing.
    while (limited > current && !numSlots.compare_exchange_weak(current, limited))
    {
    }
}

ListenerQueue::SlotBitmap SlotGroup::getPendingSlots(DispatchType n) const noexcept
{
    return toBitmap(pending[queueIndex(n)].load());
}

ListenerQueue::SlotBitmap SlotGroup::toBitmap(std::uint32_t bits) noexcept
{
    ListenerQueue::SlotBitmap b;

    // For bits 5, binary 101, this sets slots 0 and 2.
    for (int i = 0; bits != 0; ++i, bits >>= 1)
        if ((bits & 1u) != 0)
            b.setBit(i);

    return b;
}

} // namespace dispatch
} // namespace runa

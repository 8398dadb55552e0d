#pragma once

#include "core/dispatch/CharPtr.h"
#include "core/dispatch/DispatchTypes.h"
#include "core/dispatch/ListenerQueue.h"

#include <atomic>
#include <cstdint>

namespace runa
{
namespace dispatch
{

class Source;

/** Up to 32 numbered slots of a source with a name, three pending sets and
    three listener queues, one of each per delivery kind (sync, async hiprio,
    async).

    Sending marks a slot in the three pending sets; a flush of a kind turns
    all marks of its set into one event carrying the changed slots. Marking
    is an atomic or on a 32-bit word and a flush takes the marks with an
    atomic exchange, so marks made while a flush runs on another thread go to
    the next flush instead of being lost.
*/
class SlotGroup
{
public:
    static constexpr int MaxSlots = 32;

    SlotGroup(Source* source, std::uint8_t index, const HashedCharPtr& id);
    ~SlotGroup();

    /** false for a slot at or above the slot count. Otherwise marks the slot
        in all three sets and, for send and sync, flushes the sync queue at
        once on the calling thread. A type of 0 still marks the slot. */
    bool sendChangeMessage(std::uint8_t slot, DispatchType n);

    /** Emits the marks of kind n (async first flushes sync and async hiprio,
        async hiprio first flushes sync); returns whether anything was
        emitted. A queue that is not running keeps its marks. */
    bool flush(DispatchType n);

    /** Raises the slot count (never lowers it); at most 32. */
    void setNumSlots(std::uint8_t n) noexcept;
    std::uint8_t getNumSlots() const noexcept { return numSlots.load(); }

    std::uint8_t getIndex() const noexcept { return index; }
    const HashedCharPtr& getId() const noexcept { return id; }
    Source* getSource() const noexcept { return source; }

    /** The queue of kind n: sync for 2, async hiprio for 4, async otherwise. */
    ListenerQueue* getListenerQueue(DispatchType n) noexcept { return &queues[queueIndex(n)]; }

    /** The marks waiting for the queue of kind n. */
    ListenerQueue::SlotBitmap getPendingSlots(DispatchType n) const noexcept;

    /** The queue kind that a dispatch type chooses. */
    static DispatchType getQueueKind(DispatchType n) noexcept
    {
        switch (n)
        {
        case DispatchType::sendNotificationSync:
            return DispatchType::sendNotificationSync;
        case DispatchType::sendNotificationAsyncHiPriority:
            return DispatchType::sendNotificationAsyncHiPriority;
        default:
            return DispatchType::sendNotificationAsync;
        }
    }

    SlotGroup(const SlotGroup&) = delete;
    SlotGroup& operator=(const SlotGroup&) = delete;

private:
    enum QueueIndex
    {
        SyncQueue = 0,
        HiPriorityQueue = 1,
        AsyncQueue = 2,
        NumQueues = 3
    };

    static int queueIndex(DispatchType n) noexcept
    {
        switch (getQueueKind(n))
        {
        case DispatchType::sendNotificationSync:
            return SyncQueue;
        case DispatchType::sendNotificationAsyncHiPriority:
            return HiPriorityQueue;
        default:
            return AsyncQueue;
        }
    }

    static ListenerQueue::SlotBitmap toBitmap(std::uint32_t bits) noexcept;

    bool flushQueue(int queue);

    Source* const source;
    const std::uint8_t index;
    HashedCharPtr id;
    std::atomic<std::uint32_t> pending[NumQueues] = {};
    ListenerQueue queues[NumQueues];
    std::atomic<std::uint8_t> numSlots{0};
};

} // namespace dispatch
} // namespace runa

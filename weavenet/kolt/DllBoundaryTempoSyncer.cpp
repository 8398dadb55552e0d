/*
 * Relays tempo, play state and position to a list of weakly held items. A notification stores the
 * new value and walks the list under the read lock, while registration and removal change the list
 * under the write lock. A new item is then sent the stored state, so it need not wait for the next
 * change.
 */
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"

#include <utility>

namespace kolt
{
namespace Types
{

DllBoundaryTempoSyncer::DllBoundaryTempoSyncer()
{
    items.reserve(NumItemSlots);
}

DllBoundaryTempoSyncer::~DllBoundaryTempoSyncer()
{
    // waits for a notification that is still walking the items
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

    items.clear();
}

template <typename Fn>
void DllBoundaryTempoSyncer::callItems(Fn&& f)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        // the copy keeps the item's shared record alive while it is asked
        const juce::WeakReference<runa::TempoListener> item(items[i]);

        if (auto* l = item.get())
            f(*l);
    }
}

void DllBoundaryTempoSyncer::tempoChanged(double newTempo)
{
    if (newTempo == tempo.load())
        return;

    // Storing under the lock means an item registering at the same time is either listed already
    // or reads the new value afterwards.
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    tempo.store(newTempo);
    callItems([newTempo](runa::TempoListener& l) { l.tempoChanged(newTempo); });
}

void DllBoundaryTempoSyncer::onTransportChange(bool isPlaying, double ppqPosition)
{
    if (isPlaying == playing.load() && ppqPosition == position.load())
        return;

    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    playing.store(isPlaying);
    position.store(ppqPosition);
    callItems([isPlaying, ppqPosition](runa::TempoListener& l) { l.onTransportChange(isPlaying, ppqPosition); });
}

void DllBoundaryTempoSyncer::onResync(double ppqPosition)
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    position.store(ppqPosition);
    callItems([ppqPosition](runa::TempoListener& l) { l.onResync(ppqPosition); });
}

void DllBoundaryTempoSyncer::registerItem(runa::TempoListener* item)
{
    if (item == nullptr)
        return;

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

        bool listed = false;

        // Entries of destroyed items give null and cannot match, as item is not null here.
        for (const auto& i : items)
            listed |= i.get() == item;

        if (!listed)
            items.emplace_back(item);
    }

    item->tempoChanged(tempo.load());
    item->onTransportChange(playing.load(), position.load());
}

// Waits for running notifications, so afterwards none is still calling the item. Removing B from
// A, B, C, D leaves A, D, C. The match needs the item's weak references to be still valid.
void DllBoundaryTempoSyncer::deregisterItem(runa::TempoListener* item)
{
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].get() == item)
        {
            if (i + 1 != items.size())
                items[i] = std::move(items.back());

            items.pop_back();
            return;
        }
    }
}

} // namespace Types
} // namespace kolt

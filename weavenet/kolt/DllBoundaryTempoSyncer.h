#pragma once

#include "core/objects/TempoListener.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace kolt
{
namespace Types
{

/** Brings tempo and transport across the node boundary.

    A compiled node cannot register with the main controller itself, so its
    host owns one of these, registers it as an ordinary tempo listener and
    hands it to the nodes through the voice handler. Tempo-following nodes
    register their listener items here; the syncer keeps the last tempo,
    play state and position and passes each change on.

    Notifications take the read side of the lock, so several may run at once;
    registering and removing take the write side. The list has room for 256
    items and grows at a registration beyond that (which never runs on the
    audio thread). Items are held by weak
    reference: one that was destroyed without removing itself is skipped.

    It also carries two pointers nodes read while they are prepared: the
    preparation context and the event-data storage, both set by the owner.
*/
class DllBoundaryTempoSyncer : public runa::TempoListener
{
public:
    /** The items the list holds without growing. */
    static constexpr int NumItemSlots = 256;

    DllBoundaryTempoSyncer();
    ~DllBoundaryTempoSyncer() override;

    /** Stores a changed tempo and tells the items; nothing when unchanged. */
    void tempoChanged(double newTempo) override;

    /** Stores a changed play state or position and tells the items; nothing
        when both are unchanged. */
    void onTransportChange(bool isPlaying, double ppqPosition) override;

    /** Stores the position and tells the items, changed or not. */
    void onResync(double ppqPosition) override;

    /** Lists the item once, then sends it the stored tempo and transport
        state (also when it was listed already). */
    void registerItem(runa::TempoListener* item);

    /** Takes the item out of the list (the last listed item moves into its
        slot). Items call it from their destructors. */
    void deregisterItem(runa::TempoListener* item);

    double getTempo() const noexcept { return tempo.load(); }
    bool isPlaying() const noexcept { return playing.load(); }
    double getPosition() const noexcept { return position.load(); }
    int getNumItems() const noexcept { return static_cast<int>(items.size()); }

    /** The current preparation context: the host points it at a field of its
        own; containers replace it while they prepare their children. */
    void* contextPointer = nullptr;

    /** The global routing manager's event-data storage, or null; the owner
        sets it before each prepare. */
    void* eventStorage = nullptr;

private:
    template <typename Fn>
    void callItems(Fn&& f);

    std::atomic<double> tempo{120.0};
    std::atomic<bool> playing{false};
    std::atomic<double> position{0.0};

    runa::ReadWriteSpinLock lock;

    std::vector<juce::WeakReference<runa::TempoListener>> items;

    JUCE_DECLARE_NON_COPYABLE(DllBoundaryTempoSyncer)
};

} // namespace Types
} // namespace kolt

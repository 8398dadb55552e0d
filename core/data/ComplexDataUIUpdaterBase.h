#pragma once

#include "core/threads/PooledUIUpdater.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace runa
{

/** The update bus of a shared data object: display values, index changes and
    content changes, delivered at once on the sending thread or coalesced on
    the 30 ms PooledUIUpdater clock.

    Asynchronous senders keep only the heaviest pending event per tick. The
    bus owns a timer only while it has both a UI updater and a listener.

    The listener lock guards the list, not the calls: a send copies the
    listeners into a fixed array on the stack (no allocation) and checks each
    again under the lock before calling it outside, so a listener may take
    the script lock in its callback. A removal on another thread waits for a
    call of that listener in progress. Only when all eight call slots are
    taken by concurrent sends is a call made under the lock.
*/
class ComplexDataUIUpdaterBase
{
public:
    /** Ordered by weight. */
    enum class EventType
    {
        Idle = 0,
        DisplayValue = 1,
        IndexChange = 2,
        ContentChange = 3
    };

    class EventListener
    {
    public:
        virtual ~EventListener();

        virtual void onComplexDataEvent(EventType t, juce::var newValue) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(EventListener)
    };

    static constexpr int NumListenerSlots = 128;

    ComplexDataUIUpdaterBase() = default;
    virtual ~ComplexDataUIUpdaterBase();

    /** Attaches the UI updater once; later calls are ignored. */
    void setUpdater(PooledUIUpdater* updater);
    PooledUIUpdater* getGlobalUIUpdater() const noexcept { return globalUIUpdater; }

    void addEventListener(EventListener* l);
    void removeEventListener(EventListener* l);

    void sendDisplayValueMessage(float newValue, juce::NotificationType n, bool forceUpdate = false);
    void sendIndexChangeMessage(juce::NotificationType n, int index);
    void sendContentChangeMessage();

    /** For the audio thread: stores the display value and marks it pending
        unless a heavier event waits. No lock, no listener call. */
    void sendDisplayValueIfIdle(float newValue) noexcept;

    float getLastDisplayValue() const noexcept { return lastDisplayValue.load(std::memory_order_relaxed); }

    void sendUpdate(EventType t, const juce::var& v, juce::NotificationType n, bool forceUpdate);

private:
    class Updater : public PooledUIUpdater::SimpleTimer
    {
    public:
        Updater(ComplexDataUIUpdaterBase& p, PooledUIUpdater* u) : SimpleTimer(u), parent(p) {}

        void timerCallback() override;

    private:
        ComplexDataUIUpdaterBase& parent;
    };

    // Under the bus lock: creates or retires the timer. The caller starts a
    // new one and lets a retired one go after releasing the lock, so that the
    // bus lock is never held while the timer list is locked.
    void updateUpdater(std::shared_ptr<Updater>& toStart, std::shared_ptr<Updater>& toRelease);
    void removeSlot(int index);

    PooledUIUpdater* globalUIUpdater = nullptr;
    juce::CriticalSection updateLock;
    std::shared_ptr<Updater> currentUpdater;
    std::atomic<float> lastDisplayValue{1.0f};
    std::atomic<EventType> pendingEvent{EventType::Idle};
    // written by asynchronous senders on any thread, read by the updater
    juce::SpinLock lastValueLock;
    juce::var lastValue;

    std::array<juce::WeakReference<EventListener>, NumListenerSlots> listeners;
    int numListeners = 0;

    // Listeners being called right now, with the calling thread, so that a
    // removal on another thread waits until the call has returned.
    static constexpr int NumCallSlots = 8;

    struct CallSlot
    {
        std::atomic<EventListener*> listener{nullptr};
        std::atomic<void*> thread{nullptr};
    };

    int claimCallSlot(EventListener* l);
    void waitForCallsOf(EventListener* l) const;

    std::array<CallSlot, NumCallSlots> callSlots;

    JUCE_DECLARE_NON_COPYABLE(ComplexDataUIUpdaterBase)
};

} // namespace runa

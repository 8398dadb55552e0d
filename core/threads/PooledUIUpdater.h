#pragma once

#include "core/threads/LockfreeQueue.h"
#include "core/threads/SuspendableTimer.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace runa
{

/** The one 30 ms message-thread clock of a plug-in instance.

    Each tick first calls every running SimpleTimer, then delivers every
    Broadcaster that posted since the last tick, once however often it posted.
    While the updater is suspended nothing runs and posts stay queued.
*/
class PooledUIUpdater : public SuspendableTimer
{
public:
    /** A periodic refresher called on every tick while it is running.

        It never starts itself: call start() once the object that overrides
        timerCallback() is fully constructed, since the message thread may
        tick it the moment it is registered. */
    class SimpleTimer
    {
    public:
        explicit SimpleTimer(PooledUIUpdater* updater);
        virtual ~SimpleTimer();

        virtual void timerCallback() = 0;

        void start() { setRunning(true); }
        void stop() { setRunning(false); }

        bool isTimerRunning() const noexcept { return running.load(); }

        /** Registers or unregisters the timer, at once on the message thread,
            otherwise through an asynchronous call to it. Nothing happens
            without a living updater. */
        void setRunning(bool shouldRun);

    private:
        void applyRunning(bool shouldRun);

        JUCE_DECLARE_WEAK_REFERENCEABLE(SimpleTimer)

        std::atomic<bool> running{false};
        juce::WeakReference<PooledUIUpdater> updater;

        JUCE_DECLARE_NON_COPYABLE(SimpleTimer)
    };

    class Broadcaster;

    /** Receives the pooled change messages of the broadcasters it is added to. */
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void changeCallback(Broadcaster* b) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Posts coalesced change messages from any thread to the updater's next
        tick. A delivery calls the listeners that are in the list when it
        starts. */
    class Broadcaster
    {
    public:
        Broadcaster();
        virtual ~Broadcaster();

        /** The updater that delivers the messages (null clears it). */
        void setUpdater(PooledUIUpdater* newUpdater);

        void addListener(Listener* l);
        void removeListener(Listener* l);

        /** Queues this broadcaster for the next tick unless it already is.
            Callable from any thread; neither waits nor allocates after the
            first post. */
        void postChangeMessage();

    private:
        friend class PooledUIUpdater;

        void deliver();

        std::atomic<bool> pending{false};
        juce::CriticalSection listenerLock;
        juce::Array<juce::WeakReference<Listener>> listeners;
        juce::WeakReference<PooledUIUpdater> updater;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Broadcaster)
        JUCE_DECLARE_NON_COPYABLE(Broadcaster)
    };

    static constexpr int TimerInterval = 30;
    static constexpr int QueueCapacity = 8192;

    PooledUIUpdater();
    ~PooledUIUpdater() override;

    void timerCallback() override;

private:
    void registerTimer(SimpleTimer* t);
    void unregisterTimer(SimpleTimer* t);

    juce::CriticalSection timerLock;
    juce::Array<juce::WeakReference<SimpleTimer>> timers;
    LockfreeQueue<juce::WeakReference<Broadcaster>> pendingBroadcasters;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PooledUIUpdater)
    JUCE_DECLARE_NON_COPYABLE(PooledUIUpdater)
};

} // namespace runa

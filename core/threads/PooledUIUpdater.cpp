/*
 * Runs periodic refreshers and coalesced change messages from one message-thread tick. Timers
 * enter and leave the updater's list through setRunning(), which moves to the message thread when
 * it has to, and the tick walks that list under timerLock. Broadcasters instead push a weak
 * reference to themselves into a queue, with a pending flag that turns repeated posts into one
 * entry; the tick drains that queue after the timers and calls deliver(). The links between these
 * objects are weak references, checked for null before use.
 */
#include "core/threads/PooledUIUpdater.h"

#include "core/util/WeakListenerList.h"

#include <juce_events/juce_events.h>

namespace runa
{

namespace
{
bool isMessageThreadOrLocked()
{
    return juce::MessageManager::existsAndIsLockedByCurrentThread();
}
} // namespace

//==============================================================================
PooledUIUpdater::SimpleTimer::SimpleTimer(PooledUIUpdater* u) : updater(u) {}

PooledUIUpdater::SimpleTimer::~SimpleTimer()
{
    stop();
    // Away from the message thread, stop() only posts a call, which does nothing once this
    // reference is cleared. The list entry then reads as null and a later tick drops it.
    masterReference.clear();
}

void PooledUIUpdater::SimpleTimer::setRunning(bool shouldRun)
{
    if (updater.get() == nullptr)
        return;

    if (isMessageThreadOrLocked())
    {
        applyRunning(shouldRun);
        return;
    }

    // The timer may be deleted before the posted call runs, so the call must not capture a plain
    // pointer.
    juce::WeakReference<SimpleTimer> safeThis(this);

    juce::MessageManager::callAsync(
        [safeThis, shouldRun]()
        {
            if (auto* t = safeThis.get())
            {
                if (t->updater.get() != nullptr)
                    t->applyRunning(shouldRun);
            }
        });
}

void PooledUIUpdater::SimpleTimer::applyRunning(bool shouldRun)
{
    auto* u = updater.get();

    if (u == nullptr)
        return;

    // After a start() from another thread, isTimerRunning() keeps its old answer until the posted
    // call gets here.
    running = shouldRun;

    if (shouldRun)
        u->registerTimer(this);
    else
        u->unregisterTimer(this);
}

//==============================================================================
PooledUIUpdater::Listener::~Listener()
{
    masterReference.clear();
}

//==============================================================================
PooledUIUpdater::Broadcaster::Broadcaster() = default;

PooledUIUpdater::Broadcaster::~Broadcaster()
{
    masterReference.clear();
}

void PooledUIUpdater::Broadcaster::setUpdater(PooledUIUpdater* newUpdater)
{
    updater = newUpdater;
}

void PooledUIUpdater::Broadcaster::addListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::addOnce(listeners, l);
}

void PooledUIUpdater::Broadcaster::removeListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::remove(listeners, l);
}

void PooledUIUpdater::Broadcaster::postChangeMessage()
{
    if (pending.load())
        return;

    auto* u = updater.get();

    if (u == nullptr)
        return;

    // Two threads may both pass the first check; the exchange returns false to just one of them,
    // so one entry is queued.
    if (pending.exchange(true))
        return;

    // A failed push would leave the broadcaster marked forever with nothing
    // queued to clear the mark, so a later post may try again.
    if (!u->pendingBroadcasters.push(juce::WeakReference<Broadcaster>(this)))
        pending = false;
}

void PooledUIUpdater::Broadcaster::deliver()
{
    // Cleared before the listeners run, so a post made during their calls queues the broadcaster
    // again instead of being lost.
    pending = false;

    // The list as it is when the delivery starts; it may be changed from
    // another thread while the listeners run.
    juce::Array<juce::WeakReference<Listener>> current;

    {
        const juce::ScopedLock sl(listenerLock);
        current = listeners;
    }

    for (const auto& l : current)
    {
        if (auto* listener = l.get())
            listener->changeCallback(this);
    }
}

//==============================================================================
PooledUIUpdater::PooledUIUpdater() : pendingBroadcasters(QueueCapacity)
{
    suspendTimer(false);
    startTimer(TimerInterval);
}

PooledUIUpdater::~PooledUIUpdater()
{
    // From here on timers and broadcasters see a null updater and stop registering or posting.
    masterReference.clear();
    stopTimer();
    pendingBroadcasters.clear();
}

void PooledUIUpdater::timerCallback()
{
    {
        const juce::ScopedLock sl(timerLock);

        for (int i = 0; i < timers.size();)
        {
            if (auto* t = timers.getReference(i).get())
            {
                t->timerCallback();
                ++i;
            }
            else
            {
                // The index stays put because the next entry moves into this slot: with a dead
                // entry at 1, the one from 2 is read at 1 next.
                timers.remove(i);
            }
        }
    }

    juce::WeakReference<Broadcaster> b;

    while (pendingBroadcasters.pop(b))
    {
        if (auto* broadcaster = b.get())
            broadcaster->deliver();
    }
}

void PooledUIUpdater::registerTimer(SimpleTimer* t)
{
    const juce::ScopedLock sl(timerLock);

    for (const auto& existing : timers)
    {
        if (existing.get() == t)
            return;
    }

    timers.add(juce::WeakReference<SimpleTimer>(t));
}

void PooledUIUpdater::unregisterTimer(SimpleTimer* t)
{
    const juce::ScopedLock sl(timerLock);

    for (int i = timers.size(); --i >= 0;)
    {
        if (timers.getReference(i).get() == t)
            timers.remove(i);
    }
}

} // namespace runa

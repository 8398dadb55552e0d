/*
 * Delivers change events to listeners, either at once on the sending thread or later from a timer
 * callback that replays the pending event. The listener slots and the Updater change under
 * updateLock, while lastValueLock covers the pending value. Listeners are normally called with no
 * lock held; call slots record who is being called on which thread, which lets a removal wait
 * until the listener is no longer in use.
 */
#include "core/data/ComplexDataUIUpdaterBase.h"

#include <algorithm>
#include <thread>

namespace runa
{

ComplexDataUIUpdaterBase::EventListener::~EventListener()
{
    masterReference.clear();
}

ComplexDataUIUpdaterBase::~ComplexDataUIUpdaterBase()
{
    {
        const juce::ScopedLock sl(updateLock);

        for (auto& l : listeners)
            l = nullptr;

        numListeners = 0;
    }

    currentUpdater = nullptr;
}

void ComplexDataUIUpdaterBase::setUpdater(PooledUIUpdater* updater)
{
    if (globalUIUpdater != nullptr)
        return;

    // Both outlive the lock scope below: toStart keeps the Updater alive until it has been
    // started, even if another thread drops currentUpdater, and toRelease lets go of the old one
    // only after the lock is released.
    std::shared_ptr<Updater> toStart, toRelease;

    {
        const juce::ScopedLock sl(updateLock);
        globalUIUpdater = updater;
        updateUpdater(toStart, toRelease);
    }

    if (toStart != nullptr)
        toStart->start();
}

// Needs updateLock and an index below numListeners. The last listener moves into the gap, which
// keeps the used slots packed but not in order: removing slot 0 of A, B, C leaves C, B.
void ComplexDataUIUpdaterBase::removeSlot(int index)
{
    const int last = numListeners - 1;

    if (index != last)
        listeners[static_cast<size_t>(index)] = listeners[static_cast<size_t>(last)];

    listeners[static_cast<size_t>(last)] = nullptr;
    numListeners = std::max(0, last);
}

void ComplexDataUIUpdaterBase::addEventListener(EventListener* l)
{
    std::shared_ptr<Updater> toStart, toRelease;

    {
        const juce::ScopedLock sl(updateLock);

        // Clears out listeners that were deleted without being removed. After a removal the index
        // stays, because the slot now holds a listener not yet looked at.
        for (int i = 0; i < numListeners;)
        {
            if (listeners[static_cast<size_t>(i)].get() == nullptr)
                removeSlot(i);
            else
                ++i;
        }

        bool found = false;

        for (int i = 0; i < numListeners; ++i)
            found |= listeners[static_cast<size_t>(i)].get() == l;

        if (!found && l != nullptr)
        {
            // slot 127 takes a listener beyond the 127th, but is never delivered to
            listeners[static_cast<size_t>(numListeners)] = l;
            numListeners = std::min(numListeners + 1, NumListenerSlots - 1);
        }

        updateUpdater(toStart, toRelease);
    }

    if (toStart != nullptr)
        toStart->start();
}

void ComplexDataUIUpdaterBase::removeEventListener(EventListener* l)
{
    std::shared_ptr<Updater> toStart, toRelease;

    {
        const juce::ScopedLock sl(updateLock);

        for (int i = 0; i < numListeners;)
        {
            if (listeners[static_cast<size_t>(i)].get() == l)
                removeSlot(i);
            else
                ++i;
        }

        updateUpdater(toStart, toRelease);
    }

    if (toStart != nullptr)
        toStart->start();

    // Must come after the lock is released, as the running callback may need updateLock to finish.
    // For the same reason the caller must not hold a lock that the callback waits for.
    waitForCallsOf(l);
}

int ComplexDataUIUpdaterBase::claimCallSlot(EventListener* l)
{
    for (int k = 0; k < NumCallSlots; ++k)
    {
        auto& slot = callSlots[static_cast<size_t>(k)];
        EventListener* expected = nullptr;

        // The exchange takes the slot only if it is free. Until the thread is stored, a waiter
        // sees a null id, which differs from its own, and so keeps waiting.
        if (slot.listener.compare_exchange_strong(expected, l))
        {
            slot.thread.store(juce::Thread::getCurrentThreadId());
            return k;
        }
    }

    return -1;
}

void ComplexDataUIUpdaterBase::waitForCallsOf(EventListener* l) const
{
    const auto self = juce::Thread::getCurrentThreadId();

    auto isCalledElsewhere = [&]
    {
        // Calls on the current thread are left out; otherwise a listener that removes itself
        // inside its own callback would wait forever.
        for (auto& slot : callSlots)
            if (slot.listener.load() == l && slot.thread.load() != self)
                return true;

        return false;
    };

    while (isCalledElsewhere())
        std::this_thread::yield();
}

// Call with updateLock held. Keeps an Updater only while there are both a global updater and at
// least one listener, and hands the starting and releasing to the caller.
void ComplexDataUIUpdaterBase::updateUpdater(std::shared_ptr<Updater>& toStart, std::shared_ptr<Updater>& toRelease)
{
    if (globalUIUpdater != nullptr && numListeners > 0)
    {
        if (currentUpdater == nullptr)
        {
            currentUpdater = std::make_shared<Updater>(*this, globalUIUpdater);
            toStart = currentUpdater;
        }
    }
    else
    {
        toRelease = std::move(currentUpdater);
    }
}

void ComplexDataUIUpdaterBase::sendDisplayValueMessage(float newValue, juce::NotificationType n, bool forceUpdate)
{
    sendUpdate(EventType::DisplayValue, newValue, n, forceUpdate);
}

void ComplexDataUIUpdaterBase::sendIndexChangeMessage(juce::NotificationType n, int index)
{
    sendUpdate(EventType::IndexChange, index, n, true);
}

void ComplexDataUIUpdaterBase::sendContentChangeMessage()
{
    sendUpdate(EventType::ContentChange, juce::var(), juce::sendNotificationSync, true);
}

void ComplexDataUIUpdaterBase::sendDisplayValueIfIdle(float newValue) noexcept
{
    // Stored even when another event is pending, since the delivery of that event is followed by a
    // display value call.
    lastDisplayValue.store(newValue, std::memory_order_relaxed);

    auto p = pendingEvent.load();

    // the value travels in the atomic: the pending var belongs to the other senders
    if (p == EventType::Idle || p == EventType::DisplayValue)
        pendingEvent = EventType::DisplayValue;
}

void ComplexDataUIUpdaterBase::sendUpdate(EventType t, const juce::var& v, juce::NotificationType n, bool forceUpdate)
{
    if (n == juce::dontSendNotification)
        return;

    if (t == EventType::DisplayValue)
        lastDisplayValue.store(static_cast<float>(v), std::memory_order_relaxed);

    if (n == juce::sendNotificationSync)
    {
        // An unforced send goes out only if no higher event is pending and its value differs from
        // lastValue. A forced one skips the comparison and its lock.
        const bool deliver = forceUpdate || (t >= pendingEvent.load() &&
                                             [&]
                                             {
                                                 const juce::SpinLock::ScopedLockType sl(lastValueLock);
                                                 return v != lastValue;
                                             }());

        if (deliver)
        {
            // Listeners are called outside the lock, so that one taking a lock of
            // its own (the script lock) cannot deadlock against a thread that holds
            // that lock and adds or sends here. Raw pointers keep the audio thread
            // free of reference counting; each is checked again under the lock,
            // so a listener removed meanwhile is not called, and a removal on
            // another thread waits for a call in progress.
            std::array<EventListener*, NumListenerSlots> toCall{};
            int numToCall = 0;
            EventType p;

            auto isListening = [this](const EventListener* l)
            {
                // Compares addresses without using the pointer, which may belong to a listener
                // deleted since the list was copied.
                for (int i = 0; i < numListeners; ++i)
                    if (listeners[static_cast<size_t>(i)].get() == l)
                        return true;

                return false;
            };

            // Checks the listener under the lock and marks it as being called, so
            // that a removal on another thread waits for the call. With every
            // call slot taken, the call is made under the lock as before.
            auto call = [&](EventListener* l, EventType type, const juce::var& value)
            {
                int slot = -1;

                {
                    const juce::ScopedLock sl(updateLock);

                    if (!isListening(l))
                        return false;

                    slot = claimCallSlot(l);

                    if (slot < 0)
                    {
                        l->onComplexDataEvent(type, value);
                        return true;
                    }
                }

                l->onComplexDataEvent(type, value);
                // The thread is cleared before the listener, because a null listener frees the
                // slot. In the reverse order, another thread could claim it and then have its id
                // wiped, and a self-removal there would wait for its own call.
                callSlots[static_cast<size_t>(slot)].thread.store(nullptr);
                callSlots[static_cast<size_t>(slot)].listener.store(nullptr);
                return true;
            };

            {
                const juce::ScopedLock sl(updateLock);
                p = std::max(t, pendingEvent.load());
                pendingEvent = p;

                // Works from a copy because a callback may remove listeners: removing slot 0 moves
                // the last one there, and a loop over the live list would already have passed it.
                for (int i = 0; i < numListeners; ++i)
                    if (auto* l = listeners[static_cast<size_t>(i)].get())
                        toCall[static_cast<size_t>(numToCall++)] = l;
            }

            for (int i = 0; i < numToCall; ++i)
            {
                auto* l = toCall[static_cast<size_t>(i)];

                // Any event above a plain display value is followed by the latest display value. A
                // listener that removed itself in the first call fails the check in the second and
                // is not called again.
                if (call(l, t, v) && p != EventType::DisplayValue)
                    call(l, EventType::DisplayValue, getLastDisplayValue());
            }
        }

        pendingEvent = EventType::Idle;
        return;
    }

    const juce::SpinLock::ScopedLockType sl(lastValueLock);

    // Events of equal rank replace each other, so indexes 3 and 5 sent before the next timer
    // callback arrive as 5 alone. A lower event is dropped.
    if (t >= pendingEvent.load())
    {
        pendingEvent = t;
        lastValue = v;
    }
}

void ComplexDataUIUpdaterBase::Updater::timerCallback()
{
    const auto p = parent.pendingEvent.load();

    if (p != EventType::Idle)
    {
        juce::var v;

        // The display value comes from its own store, as sendDisplayValueIfIdle never writes
        // lastValue.
        if (p == EventType::DisplayValue)
            v = parent.getLastDisplayValue();
        else
        {
            // Copied so that the lock is free during delivery: a listener that sends
            // asynchronously takes this lock, and a SpinLock cannot be taken twice by one thread.
            const juce::SpinLock::ScopedLockType sl(parent.lastValueLock);
            v = parent.lastValue;
        }

        // Forced, because v may be lastValue itself and the comparison would then hold the event
        // back.
        parent.sendUpdate(p, v, juce::sendNotificationSync, true);
    }
}

} // namespace runa

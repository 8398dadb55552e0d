#include "core/threads/SafeChangeBroadcaster.h"

#include <thread>

namespace runa
{

SafeChangeListener::~SafeChangeListener()
{
    masterReference.clear();
}

void SafeChangeListener::changeCallback(PooledUIUpdater::Broadcaster* b)
{
    changeListenerCallback(dynamic_cast<SafeChangeBroadcaster*>(b));
}

//==============================================================================
SafeChangeBroadcaster::SafeChangeBroadcaster(const juce::String& n) : name(n), asyncBroadcaster(this) {}

SafeChangeBroadcaster::~SafeChangeBroadcaster()
{
    asyncBroadcaster.cancelPendingUpdate();
    masterReference.clear();

    const juce::ScopedLock sl(listenerLock);
    listeners.clear();
}

void SafeChangeBroadcaster::removeAllChangeListeners()
{
    const juce::ScopedLock sl(listenerLock);
    listeners.clear();
}

void SafeChangeBroadcaster::addChangeListener(SafeChangeListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl(listenerLock);

    bool found = false;

    for (const auto& l : listeners)
        found |= (l.get() == listener);

    if (!found)
        listeners.add(juce::WeakReference<SafeChangeListener>(listener));

    addListener(listener);
}

void SafeChangeBroadcaster::removeChangeListener(SafeChangeListener* listener)
{
    {
        const juce::ScopedLock sl(listenerLock);

        for (int i = listeners.size(); --i >= 0;)
        {
            if (listeners.getReference(i).get() == listener)
                listeners.remove(i);
        }

        removeListener(listener);
    }

    const auto self = juce::Thread::getCurrentThreadId();

    while (listenerInCall.load() == listener && threadInCall.load() != self)
        std::this_thread::yield();
}

void SafeChangeBroadcaster::sendChangeMessage(const juce::String&)
{
    asyncBroadcaster.triggerAsyncUpdate();
}

void SafeChangeBroadcaster::sendSynchronousChangeMessage()
{
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        sendChangeMessage();
        return;
    }

    // Each listener is called outside the lock, so that one taking a lock of its
    // own (the script lock) cannot deadlock against a thread that holds that lock
    // and adds or sends here. The list is read afresh at every step, and a
    // removal on another thread waits for the call in progress.
    const juce::WeakReference<SafeChangeBroadcaster> self(this);

    // a listener may send again from inside its call
    auto* const outerCall = listenerInCall.load();

    for (int i = 0;; ++i)
    {
        SafeChangeListener* l = nullptr;

        {
            const juce::ScopedLock sl(listenerLock);

            while (i < listeners.size() && (l = listeners.getReference(i).get()) == nullptr)
                listeners.remove(i);

            if (l == nullptr)
            {
                listenerInCall.store(outerCall);
                return;
            }

            threadInCall.store(juce::Thread::getCurrentThreadId());
            listenerInCall.store(l);
        }

        l->changeListenerCallback(this);

        // a listener may delete the broadcaster
        if (self == nullptr)
            return;

        listenerInCall.store(outerCall);
    }
}

} // namespace runa

#include "core/threads/SafeChangeBroadcaster.h"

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
    const juce::ScopedLock sl(listenerLock);

    for (int i = listeners.size(); --i >= 0;)
    {
        if (listeners.getReference(i).get() == listener)
            listeners.remove(i);
    }

    removeListener(listener);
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

    const juce::ScopedLock sl(listenerLock);

    for (int i = 0; i < listeners.size();)
    {
        if (auto* l = listeners.getReference(i).get())
        {
            l->changeListenerCallback(this);
            ++i;
        }
        else
        {
            listeners.remove(i);
        }
    }
}

} // namespace runa

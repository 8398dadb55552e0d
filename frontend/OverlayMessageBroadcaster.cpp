/*
 * Stores one state and text and hands them to the listeners later through a juce::AsyncUpdater.
 * Sending only overwrites the stored pair and triggers the update, so messages sent before it runs
 * collapse into the last one: state 9 followed by 10 gives each listener one call with 10. The
 * listener list has its own lock, held during the callbacks, while the message lock covers just
 * the short reads and writes of the pair.
 */
#include "frontend/OverlayMessageBroadcaster.h"

#include "core/util/WeakListenerList.h"

namespace runa
{

OverlayMessageBroadcaster::Listener::~Listener()
{
    // Turns the list's weak references to this listener into null, which the delivery loop then
    // removes.
    masterReference.clear();
}

OverlayMessageBroadcaster::OverlayMessageBroadcaster() : internalUpdater(*this) {}

OverlayMessageBroadcaster::~OverlayMessageBroadcaster()
{
    internalUpdater.cancelPendingUpdate();
}

void OverlayMessageBroadcaster::sendOverlayMessage(int newState, const juce::String& newCustomMessage)
{
    {
        const juce::SpinLock::ScopedLockType sl(messageLock);

        // Tested under the same lock as the write below, so a critical message from another thread
        // cannot slip in between and be overwritten.
        if (messageSent.load() && currentState == CriticalCustomErrorMessage)
            return;

        currentState = newState;
        customMessage = newCustomMessage;
        messageSent.store(true);
    }

    internalUpdater.triggerAsyncUpdate();
}

void OverlayMessageBroadcaster::sendOverlayMessage(const juce::String& criticalMessage)
{
    sendOverlayMessage(CriticalCustomErrorMessage, criticalMessage);
}

juce::String OverlayMessageBroadcaster::getStateText(int state)
{
    switch (state)
    {
    case AppDataDirectoryNotFound:
        return "The application directory is not found. (The installation seems to be broken. Please reinstall "
               "this software.)";
    case SamplesNotInstalled:
        return "Please click below to install the samples from the downloaded archive or point to the location "
               "where you've already installed the samples.";
    case SamplesNotFound:
        return "The sample directory could not be located. \nClick below to choose the sample folder.";
    case IllegalBufferSize:
        return "The audio buffer size should be a multiple of " + juce::String(1) +
               ". Please adjust your audio settings";
    default:
        return {};
    }
}

void OverlayMessageBroadcaster::registerOverlayListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::addOnce(listeners, l);
}

void OverlayMessageBroadcaster::unregisterOverlayListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::remove(listeners, l);

    // juce::Array shrinks its storage by itself once less than half is used
}

int OverlayMessageBroadcaster::getCurrentOverlayState() const
{
    const juce::SpinLock::ScopedLockType sl(messageLock);
    return currentState;
}

juce::String OverlayMessageBroadcaster::getCurrentOverlayMessage() const
{
    const juce::SpinLock::ScopedLockType sl(messageLock);
    return customMessage;
}

int OverlayMessageBroadcaster::getNumOverlayListeners() const
{
    const juce::ScopedLock sl(listenerLock);
    return listeners.size();
}

void OverlayMessageBroadcaster::InternalAsyncUpdater::handleAsyncUpdate()
{
    // This lock is re-entrant, so a listener may unregister itself from inside its callback.
    const juce::ScopedLock sl(parent.listenerLock);

    for (int i = 0; i < parent.listeners.size(); ++i)
    {
        auto* l = parent.listeners.getReference(i).get();

        if (l == nullptr)
        {
            // Stepping back cancels the loop's increment, so the entry that moved into this slot
            // is not skipped.
            parent.listeners.remove(i--);
            continue;
        }

        int state;
        juce::String text;

        {
            // Copied afresh for each listener and released before the call: the spin lock is not
            // re-entrant, and a callback may send a message or read the current one.
            const juce::SpinLock::ScopedLockType ml(parent.messageLock);
            state = parent.currentState;
            text = parent.customMessage;
        }

        l->overlayChanged(state, text);

        // a listener that unregistered itself leaves its slot to the next one
        if (i < parent.listeners.size() && parent.listeners.getReference(i).get() != l)
            --i;
    }
}

} // namespace runa

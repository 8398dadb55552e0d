#pragma once

#include "core/threads/PooledUIUpdater.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace runa
{

class SafeChangeBroadcaster;

/** A change listener held by weak reference: one that is deleted without
    unregistering is skipped rather than called. */
class SafeChangeListener : public PooledUIUpdater::Listener
{
public:
    ~SafeChangeListener() override;

    /** The pooled path: forwards to changeListenerCallback (with null when the
        broadcaster is not a SafeChangeBroadcaster). */
    void changeCallback(PooledUIUpdater::Broadcaster* b) override;

    virtual void changeListenerCallback(SafeChangeBroadcaster* b) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(SafeChangeListener)
};

/** A change broadcaster that tolerates deleted listeners and calls from any
    thread. It sends asynchronously (a JUCE async update), synchronously on the
    message thread, or pooled through the 30 ms PooledUIUpdater.

    The listener lock guards the list only: each listener is called outside
    it, so a callback may take the script lock while another thread that
    holds it adds, removes or sends here. removeChangeListener() on another
    thread waits until a call of that listener in progress has returned. */
class SafeChangeBroadcaster : public PooledUIUpdater::Broadcaster
{
public:
    explicit SafeChangeBroadcaster(const juce::String& name = {});
    ~SafeChangeBroadcaster() override;

    void addChangeListener(SafeChangeListener* listener);
    void removeChangeListener(SafeChangeListener* listener);

    /** One delivery on the message thread for any number of calls before it.
        The identifier is not used. */
    void sendChangeMessage(const juce::String& identifier = {});

    /** Calls the listeners now on the message thread (or the thread holding
        its lock); from other threads it falls back to sendChangeMessage(). */
    void sendSynchronousChangeMessage();

    /** Delivered on the next tick of the PooledUIUpdater; any thread. */
    void sendPooledChangeMessage() { postChangeMessage(); }

    /** Drops a pending asynchronous delivery. */
    void cancelPendingChangeMessage() { asyncBroadcaster.cancelPendingUpdate(); }

    void removeAllChangeListeners();

    const juce::String& getName() const noexcept { return name; }

private:
    class AsyncBroadcaster : public juce::AsyncUpdater
    {
    public:
        explicit AsyncBroadcaster(SafeChangeBroadcaster* p) : owner(p) {}

        void handleAsyncUpdate() override { owner->sendSynchronousChangeMessage(); }

    private:
        SafeChangeBroadcaster* owner;
    };

    const juce::String name;
    AsyncBroadcaster asyncBroadcaster;
    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<SafeChangeListener>> listeners;

    // The listener being called synchronously, so that a removal on another
    // thread waits until its call has returned.
    std::atomic<SafeChangeListener*> listenerInCall{nullptr};
    std::atomic<void*> threadInCall{nullptr};

    JUCE_DECLARE_WEAK_REFERENCEABLE(SafeChangeBroadcaster)
    JUCE_DECLARE_NON_COPYABLE(SafeChangeBroadcaster)
};

} // namespace runa

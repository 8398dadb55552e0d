/*
 * Queues property changes under lock and delivers them from the asynchronous handler, which
 * empties the queue one entry at a time. Where both locks are held, the attach lock is taken
 * before lock, and lock is never held while a subclass is called.
 */
#include "core/objects/AsyncValueTreePropertyListener.h"

namespace runa
{

AsyncValueTreePropertyListener::AsyncHandler::AsyncHandler(AsyncValueTreePropertyListener& o, UpdateDispatcher* d)
    : UpdateDispatcher::Listener(d), owner(o)
{
}

void AsyncValueTreePropertyListener::AsyncHandler::handleAsyncUpdate()
{
    // The thread that changes the tree holds the attach lock, and the
    // subclass reads the tree: it is called under that lock, or on a later
    // tick while another thread holds it.
    const juce::CriticalSection unlocked;
    // Without an attach lock, the local one stands in; nobody else can hold it, so the try
    // succeeds.
    const juce::ScopedTryLock writer(owner.attachLock != nullptr ? *owner.attachLock : unlocked);

    if (!writer.isLocked())
    {
        triggerAsyncUpdate();
        return;
    }

    for (;;)
    {
        PendingChange next;

        {
            const juce::ScopedLock sl(owner.lock);

            // The queue is checked again after each delivery, so changes recorded by a handler are
            // delivered in the same run.
            if (owner.pendingChanges.isEmpty())
                return;

            // Copied and removed before the call, so that the same change made again during
            // delivery is queued anew, not dropped as a duplicate.
            next = owner.pendingChanges.getFirst();
            owner.pendingChanges.remove(0);
        }

        if (next.parentChanged)
            owner.valueTreeParentChanged(next.tree);
        else
            owner.handlePropertyChange(next.tree, next.id);
    }
}

void AsyncValueTreePropertyListener::Attachment::valueTreePropertyChanged(juce::ValueTree& tree,
                                                                          const juce::Identifier& id)
{
    owner.valueTreePropertyChanged(tree, id);
}

void AsyncValueTreePropertyListener::Attachment::valueTreeParentChanged(juce::ValueTree& tree)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager the change is queued too, with an empty id.
    if (mm != nullptr && mm->isThisTheMessageThread())
        owner.valueTreeParentChanged(tree);
    else
        owner.record({tree, {}, true});
}

//==============================================================================
AsyncValueTreePropertyListener::AsyncValueTreePropertyListener(juce::ValueTree s, UpdateDispatcher* d,
                                                               juce::CriticalSection* l)
    : state(s), dispatcher(d), attachLock(l), asyncHandler(*this, d)
{
    pendingChanges.ensureStorageAllocated(ReservedChanges);

    const juce::CriticalSection unlocked;
    const juce::ScopedLock sl(attachLock != nullptr ? *attachLock : unlocked);
    state.addListener(&attachment);
}

AsyncValueTreePropertyListener::~AsyncValueTreePropertyListener()
{
    {
        // The inner scope releases the attach lock before lock is taken.
        const juce::CriticalSection unlocked;
        const juce::ScopedLock sl(attachLock != nullptr ? *attachLock : unlocked);
        state.removeListener(&attachment);
    }

    const juce::ScopedLock sl(lock);
    pendingChanges.clear();
}

void AsyncValueTreePropertyListener::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id)
{
    record({tree, id, false});
}

void AsyncValueTreePropertyListener::record(const PendingChange& change)
{
    {
        const juce::ScopedLock sl(lock);
        // Changes to A, B and A again before a delivery leave A, B in the queue.
        pendingChanges.addIfNotAlreadyThere(change);
    }

    asyncHandler.triggerAsyncUpdate();
}

} // namespace runa

/*
 * Filters the property changes of a whole subtree by id and either calls back at once or queues
 * tree and id for handleAsyncUpdate(). The queue holds no values, so a deferred callback that
 * reads the property sees its current value. asyncLock guards the queue on both sides.
 */
#include "core/valuetree/RecursivePropertyListener.h"

namespace runa::valuetree
{

RecursivePropertyListener::~RecursivePropertyListener()
{
    cancelPendingUpdate();
    tree.removeListener(this);
}

void RecursivePropertyListener::setCallback(juce::ValueTree treeToWatch, const juce::Array<juce::Identifier>& newIds,
                                            AsyncMode newMode, const Callback& newCallback)
{
    tree.removeListener(this);
    tree = treeToWatch;
    tree.addListener(this);

    ids = newIds;
    callback = newCallback;
    mode = newMode;
}

void RecursivePropertyListener::valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id)
{
    if (!callback || !ids.contains(id))
        return;

    switch (mode)
    {
    case AsyncMode::Synchronously:
        callback(t, id);
        break;

    case AsyncMode::Asynchronously:
    {
        const juce::ScopedLock sl(asyncLock);
        // Nothing is merged here: two changes of one property give two calls.
        pending.add({t, id});
        triggerAsyncUpdate();
        break;
    }

    case AsyncMode::Coalesced:
    {
        const juce::ScopedLock sl(asyncLock);
        pending.addIfNotAlreadyThere({t, id});
        triggerAsyncUpdate();
        break;
    }

    case AsyncMode::Unregistered:
        break;
    }
}

void RecursivePropertyListener::handleAsyncUpdate()
{
    const juce::ScopedLock sl(asyncLock);

    // Swapping empties the queue first, so a change made by a callback waits for the next delivery
    // and leaves the loop undisturbed.
    juce::Array<Entry> toSend;
    toSend.swapWith(pending);

    if (!callback)
        return;

    for (auto& e : toSend)
        callback(e.tree, e.id);
}

} // namespace runa::valuetree

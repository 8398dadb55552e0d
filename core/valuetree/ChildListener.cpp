/*
 * Passes additions to and removals from a tree's child list to a callback, either inside the
 * change or later through JUCE's async updater. Setting a callback moves the registration to the
 * new parent and reports its present children; from then on the tree's notifications drive the
 * object. Deferred modes collect entries in pending under asyncLock, and handleAsyncUpdate() takes
 * the batch out and delivers it. Synchronous mode bypasses that queue.
 */
#include "core/valuetree/ChildListener.h"

#include "core/valuetree/IterationProtector.h"

namespace runa::valuetree
{

ChildListener::~ChildListener()
{
    cancelPendingUpdate();
    parent.removeListener(this);
}

void ChildListener::setCallback(juce::ValueTree parentToWatch, AsyncMode newMode, const Callback& newCallback)
{
    // ValueTree keeps listeners per handle, so assigning to parent while still registered would
    // redirect the registration and call valueTreeRedirected().
    parent.removeListener(this);
    mode = newMode;
    parent = parentToWatch;
    parent.addListener(this);
    callback = newCallback;

    sendAddMessageForAllChildren();
}

// JUCE also tells a listener of changes below the tree it is registered on; those events are
// dropped here unless allowDeeper is set.
bool ChildListener::counts(const juce::ValueTree& parentTree) const
{
    return callback && (parentTree == parent || allowDeeper);
}

void ChildListener::queue(const juce::ValueTree& t, bool wasAdded, bool evenIfQueued)
{
    const Entry e{t, wasAdded};

    // Equality covers tree and flag, so adding c and then removing it leaves (c, true) and (c,
    // false), delivered in that order.
    if (evenIfQueued)
        pending.add(e);
    else
        pending.addIfNotAlreadyThere(e);

    triggerAsyncUpdate();
}

void ChildListener::sendAsyncAddMessageForAllChildren()
{
    const juce::ScopedLock sl(asyncLock);
    pending.clearQuick();

    if (mode == AsyncMode::Coalesced)
    {
        queue(parent, true, true);
        return;
    }

    for (int i = 0; i < parent.getNumChildren(); ++i)
        pending.addIfNotAlreadyThere({parent.getChild(i), true});

    triggerAsyncUpdate();
}

void ChildListener::sendAddMessageForAllChildren()
{
    if (!callback)
        return;

    switch (mode)
    {
    case AsyncMode::Synchronously:
    {
        IterationProtector protector(parent);

        for (int i = 0; i < parent.getNumChildren(); ++i)
        {
            auto child = parent.getChild(i);
            callback(child, true);
        }
        break;
    }

    case AsyncMode::Asynchronously:
    case AsyncMode::Coalesced:
        sendAsyncAddMessageForAllChildren();
        break;

    case AsyncMode::Unregistered:
        break;
    }
}

void ChildListener::valueTreeChildAdded(juce::ValueTree& parentTree, juce::ValueTree& child)
{
    if (!counts(parentTree))
        return;

    switch (mode)
    {
    case AsyncMode::Synchronously:
        lastParent = parentTree;
        callback(child, true);
        break;

    case AsyncMode::Asynchronously:
    {
        const juce::ScopedLock sl(asyncLock);
        queue(child, true, false);
        break;
    }

    case AsyncMode::Coalesced:
    {
        const juce::ScopedLock sl(asyncLock);
        queue(parent, true, true);
        break;
    }

    case AsyncMode::Unregistered:
        break;
    }
}

void ChildListener::valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int index)
{
    if (!counts(parentTree))
        return;

    switch (mode)
    {
    case AsyncMode::Synchronously:
        // Set before the call so that the callback can ask for them; the child has already lost
        // its parent by now.
        lastIndex = index;
        lastParent = parentTree;
        callback(child, false);
        break;

    case AsyncMode::Asynchronously:
    case AsyncMode::Coalesced:
    {
        // Coalesced mode queues the removed child itself, since a walk over the parent's current
        // children could no longer find it.
        const juce::ScopedLock sl(asyncLock);
        queue(child, false, false);
        break;
    }

    case AsyncMode::Unregistered:
        break;
    }
}

void ChildListener::handleAsyncUpdate()
{
    const juce::ScopedLock sl(asyncLock);

    juce::Array<Entry> toSend;
    // asyncLock stays held during the callbacks. It is re-entrant, so a callback can queue new
    // entries for the next delivery, while other threads wait.
    toSend.swapWith(pending);

    if (!callback)
        return;

    for (auto& e : toSend)
    {
        if (e.tree == parent)
        {
            for (int i = 0; i < parent.getNumChildren(); ++i)
            {
                auto child = parent.getChild(i);
                callback(child, e.wasAdded);
            }
        }
        else
        {
            callback(e.tree, e.wasAdded);
        }
    }
}

} // namespace runa::valuetree

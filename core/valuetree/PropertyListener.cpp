/*
 * Reports property changes of one tree to a callback, limited to the listed ids when there are
 * some. Setting the callback moves the registration and sends an initial report; later changes
 * arrive through valueTreePropertyChanged(). Deferred modes queue just names in pending, so
 * handleAsyncUpdate() reads the values as they are at delivery.
 */
#include "core/valuetree/PropertyListener.h"

namespace runa::valuetree
{

// Queued in place of real names in coalesced mode. The callback receives it as the id, with a void
// value unless the tree has a property of this name.
const juce::Identifier PropertyListener::coalescedId("Coallescated");

PropertyListener::~PropertyListener()
{
    cancelPendingUpdate();
    tree.removeListener(this);
}

void PropertyListener::setCallback(juce::ValueTree treeToWatch, const juce::Array<juce::Identifier>& newIds,
                                   AsyncMode newMode, const Callback& newCallback)
{
    // Must precede the assignment, which would otherwise redirect the listener to the new tree and
    // notify it.
    tree.removeListener(this);
    tree = treeToWatch;
    tree.addListener(this);

    ids = newIds;
    callback = newCallback;
    mode = newMode;

    sendMessageForAllProperties();
}

void PropertyListener::sendMessageForAllProperties()
{
    if (!callback)
        return;

    switch (mode)
    {
    case AsyncMode::Synchronously:
        // Listed ids are reported even where the tree lacks them, with a void value; the
        // asynchronous branch queues just those present.
        if (!ids.isEmpty())
        {
            for (const auto& id : ids)
                callback(id, tree[id]);
        }
        else
        {
            for (int i = 0; i < tree.getNumProperties(); ++i)
            {
                const auto id = tree.getPropertyName(i);
                callback(id, tree[id]);
            }
        }
        break;

    case AsyncMode::Asynchronously:
    {
        const juce::ScopedLock sl(asyncLock);
        // The full report replaces whatever was still queued.
        pending.clearQuick();

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto id = tree.getPropertyName(i);

            if (ids.isEmpty() || ids.contains(id))
                pending.add(id);
        }

        triggerAsyncUpdate();
        break;
    }

    case AsyncMode::Coalesced:
    {
        const juce::ScopedLock sl(asyncLock);
        pending.clearQuick();
        pending.add(coalescedId);
        triggerAsyncUpdate();
        break;
    }

    case AsyncMode::Unregistered:
        break;
    }
}

void PropertyListener::valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id)
{
    // JUCE also forwards changes from trees below the watched one; they are ignored here.
    if (t != tree || !callback)
        return;

    if (!ids.isEmpty() && !ids.contains(id))
        return;

    {
        // The lock ends with this block, so a synchronous callback runs outside it. A removed
        // property fails hasProperty() and therefore passes on as a void value.
        const juce::ScopedLock sl(asyncLock);

        // of the same type: false or 0 is no repeat of the undefined start
        if (t.hasProperty(id) && t[id].equalsWithSameType(lastValue))
            return;

        lastValue = t[id];
    }

    switch (mode)
    {
    case AsyncMode::Synchronously:
        callback(id, t[id]);
        break;

    case AsyncMode::Asynchronously:
    case AsyncMode::Coalesced:
    {
        const juce::ScopedLock sl(asyncLock);
        // Three changes of x before delivery give one callback with the latest value; in coalesced
        // mode, changes of x and y give one callback in total.
        pending.addIfNotAlreadyThere(mode == AsyncMode::Coalesced ? coalescedId : id);
        triggerAsyncUpdate();
        break;
    }

    case AsyncMode::Unregistered:
        break;
    }
}

void PropertyListener::handleAsyncUpdate()
{
    const juce::ScopedLock sl(asyncLock);

    // Taken out first, so that changes made by the callback are queued for the
    // next delivery instead of being cleared with this one.
    juce::Array<juce::Identifier> toSend;
    toSend.swapWith(pending);

    if (!callback)
        return;

    for (const auto& id : toSend)
        callback(id, tree[id]);
}

} // namespace runa::valuetree

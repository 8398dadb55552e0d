/*
 * Listens on the parent of the watched tree, or on its root when recursive, and filters the
 * removals reported there. With no parent at hand, setCallback() posts setup() to the message
 * thread instead of running it at once. A direct callback receives the removed node, which in
 * recursive mode may be an ancestor; a deferred one receives the watched tree.
 */
#include "core/valuetree/RemoveListener.h"

namespace runa::valuetree
{

RemoveListener::~RemoveListener()
{
    cancelPendingUpdate();
    storedParent.removeListener(this);
}

void RemoveListener::setCallback(juce::ValueTree treeToWatch, AsyncMode newMode, bool isRecursive,
                                 const Callback& newCallback)
{
    storedParent.removeListener(this);

    if (!storedParent.isValid())
        storedParent = treeToWatch.getParent();

    if (storedParent.isValid())
    {
        setup(treeToWatch, newMode, isRecursive, newCallback);
        return;
    }

    // The listener may be destroyed before the message runs; the weak reference is then null and
    // the setup is dropped.
    juce::WeakReference<Base> safeThis(this);

    juce::MessageManager::callAsync(
        [safeThis, treeToWatch, newMode, isRecursive, newCallback]()
        {
            if (auto* l = dynamic_cast<RemoveListener*>(safeThis.get()))
                l->setup(treeToWatch, newMode, isRecursive, newCallback);
        });
}

void RemoveListener::setup(juce::ValueTree treeToWatch, AsyncMode newMode, bool isRecursive,
                           const Callback& newCallback)
{
    // Needed here too, because a posted setup may find the listener registered by another setup in
    // the meantime.
    storedParent.removeListener(this);

    recursive = isRecursive;
    mode = newMode;
    watched = treeToWatch;
    storedParent = recursive ? watched.getRoot() : watched.getParent();
    storedParent.addListener(this);
    callback = newCallback;
}

void RemoveListener::valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int)
{
    if (!callback)
        return;

    bool fires;

    // For a watched tree under b, under a, under the root, removing b from a fires; removing a
    // from the root does not.
    if (recursive)
        fires = (child == watched || watched.isAChildOf(child)) && parentTree != storedParent &&
                parentTree.isAChildOf(storedParent);
    else
        fires = parentTree == storedParent && child == watched;

    if (!fires)
        return;

    if (mode == AsyncMode::Asynchronously)
        triggerAsyncUpdate();
    else
        callback(child);
}

void RemoveListener::handleAsyncUpdate()
{
    if (callback)
        callback(watched);
}

} // namespace runa::valuetree

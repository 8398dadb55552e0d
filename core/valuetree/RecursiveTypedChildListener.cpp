/*
 * Narrows the base listener to listed types by testing the child's type before passing additions
 * and removals on. The initial synchronous report takes its own route: it walks the tree and calls
 * back directly, while the other modes use the base implementation.
 */
#include "core/valuetree/RecursiveTypedChildListener.h"

#include "core/valuetree/Helpers.h"

namespace runa::valuetree
{

RecursiveTypedChildListener::RecursiveTypedChildListener()
{
    allowDeeper = true;
}

void RecursiveTypedChildListener::reportAdded(juce::ValueTree& root)
{
    Helpers::forEachTreeNode(root,
                             [this](juce::ValueTree& node)
                             {
                                 // Updated before the type test, so during a callback lastParent
                                 // is the parent of the node being reported.
                                 lastParent = node.getParent();
                                 lastIndex = -1;

                                 if (types.contains(node.getType()))
                                     callback(node, true);
                             });
}

void RecursiveTypedChildListener::sendAddMessageForAllChildren()
{
    if (!callback)
        return;

    if (mode == AsyncMode::Synchronously)
    {
        // A second handle to the same node, so a callback that changes parent does not affect the
        // walk.
        auto root = parent;
        reportAdded(root);
        return;
    }

    ChildListener::sendAddMessageForAllChildren();
}

void RecursiveTypedChildListener::valueTreeChildAdded(juce::ValueTree& parentTree, juce::ValueTree& child)
{
    if (types.contains(child.getType()))
        ChildListener::valueTreeChildAdded(parentTree, child);
}

void RecursiveTypedChildListener::valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int)
{
    if (types.contains(child.getType()))
        ChildListener::valueTreeChildRemoved(parentTree, child, 0);
}

} // namespace runa::valuetree

/*
 * Copies property changes between two trees, writing each copy with this object excluded from the
 * notification so that it does not bounce back as a new change.
 */
#include "core/valuetree/PropertySyncer.h"

namespace runa::valuetree
{

PropertySyncer::~PropertySyncer()
{
    first.removeListener(this);
    second.removeListener(this);
}

void PropertySyncer::setPropertiesToSync(juce::ValueTree firstTree, juce::ValueTree secondTree,
                                         const juce::Array<juce::Identifier>& ids, juce::UndoManager* um)
{
    first.removeListener(this);
    second.removeListener(this);

    first = firstTree;
    second = secondTree;
    first.addListener(this);
    second.addListener(this);

    undoManager = um;
    syncedIds = ids;

    for (const auto& id : syncedIds)
    {
        // A property the first tree lacks reads as void, so a value in the second is set to void,
        // not removed.
        if (first[id] != second[id])
            second.setPropertyExcludingListener(this, id, first[id], undoManager);
    }
}

void PropertySyncer::valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id)
{
    if (!syncedIds.contains(id))
        return;

    // Changes in subtrees arrive here too and match neither tree.
    if (t == first)
        second.setPropertyExcludingListener(this, id, first[id], undoManager);
    else if (t == second)
        first.setPropertyExcludingListener(this, id, second[id], undoManager);
}

} // namespace runa::valuetree

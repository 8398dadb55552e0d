#pragma once

#include "editors/code/FoldableLineRange.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

/** The outline panel of the document's foldable blocks. Only its items are
    here so far: the full editor builds the panel around them.
*/
class FoldMap : public juce::Component
{
public:
    enum class ItemKind
    {
        skipped = 0,
        classOrStruct,
        namespaceBlock,
        enumBlock,
        other
    };

    /** One row of the map with the items of its nested blocks. */
    class Item : public juce::Component
    {
    public:
        Item(FoldableLineRange::WeakPtr foldRange, const juce::String& itemTitle, ItemKind itemKind);

        FoldableLineRange::WeakPtr range;
        juce::String title;
        ItemKind kind = ItemKind::other;
        juce::OwnedArray<Item> children;
        bool collapsed = false, containsCaret = false, fullyVisible = false, partlyVisible = false, selected = false;
        int preferredWidth = 0;
    };
};

/** Appends the item, then depth first and in order all of its child items:
    the order in which the map shows them. A null item appends nothing. */
void collectWithChildren(juce::Array<FoldMap::Item*>& list, FoldMap::Item* item);

} // namespace mcl

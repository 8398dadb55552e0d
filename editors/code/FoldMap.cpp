#include "editors/code/FoldMap.h"

namespace mcl
{

FoldMap::Item::Item(FoldableLineRange::WeakPtr foldRange, const juce::String& itemTitle, ItemKind itemKind)
    : range(foldRange), title(itemTitle), kind(itemKind)
{
    setWantsKeyboardFocus(true);
}

void collectWithChildren(juce::Array<FoldMap::Item*>& list, FoldMap::Item* item)
{
    if (item == nullptr)
        return;

    list.add(item);

    for (auto* c : item->children)
        collectWithChildren(list, c);
}

} // namespace mcl

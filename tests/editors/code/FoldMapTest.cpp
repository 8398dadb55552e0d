#include "editors/code/FoldMap.h"

#include <gtest/gtest.h>

namespace mcl
{
namespace
{

TEST(FoldMapTest, CollectWithChildrenInDisplayOrder)
{
    using Item = FoldMap::Item;
    Item root({}, "root", FoldMap::ItemKind::classOrStruct);
    auto* first = root.children.add(new Item({}, "first", FoldMap::ItemKind::other));
    first->children.add(new Item({}, "inner", FoldMap::ItemKind::other));
    root.children.add(new Item({}, "second", FoldMap::ItemKind::enumBlock));

    juce::Array<Item*> list;
    collectWithChildren(list, &root);
    juce::StringArray titles;

    for (auto* i : list)
        titles.add(i->title);

    EXPECT_EQ(titles.joinIntoString(" "), "root first inner second");

    collectWithChildren(list, nullptr);
    EXPECT_EQ(list.size(), 4);
}

} // namespace
} // namespace mcl

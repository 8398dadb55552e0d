/*
 * Mirrors the builder's item tree as rows of a tree view. treeRebuilt replaces the root row, and
 * deeper rows are made from the items as their parents open. Each row holds a counted reference,
 * so its item outlives the builder's switch to a new root.
 */
#include "editors/code/DocTreeView.h"

namespace mcl
{

void DocTreeView::DocTreeViewItem::itemOpennessChanged(bool isNowOpen)
{
    clearSubItems();

    if (isNowOpen)
        for (auto* c : item->children)
            addSubItem(new DocTreeViewItem(c));
}

void DocTreeView::DocTreeViewItem::paintItem(juce::Graphics& g, int width, int height)
{
    g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain));
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.drawText(item->id, 0, 0, width, height, juce::Justification::centredLeft, true);
}

DocTreeView::DocTreeView()
{
    addAndMakeVisible(tree);
}

DocTreeView::~DocTreeView()
{
    // The tree view doesn't own its root item, so it must let go before the item is deleted;
    // treeRebuilt keeps the same order.
    tree.setRootItem(nullptr);
    rootItem.reset();

    if (builder != nullptr)
        builder->removeListener(this);

    builder.reset();
}

void DocTreeView::setBuilder(DocTreeBuilder* newBuilder)
{
    if (builder != nullptr)
        builder->removeListener(this);

    builder.reset(newBuilder);

    if (builder != nullptr)
        builder->addListener(this);
}

void DocTreeView::treeRebuilt(DocTreeBuilder::Item::Ptr root)
{
    tree.setRootItem(nullptr);
    rootItem.reset();

    if (root != nullptr)
    {
        rootItem = std::make_unique<DocTreeViewItem>(root);
        tree.setRootItem(rootItem.get());
        tree.setRootItemVisible(true);
        tree.setDefaultOpenness(false);
    }

    resized();
}

} // namespace mcl

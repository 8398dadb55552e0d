#pragma once

#include "editors/code/DocTreeBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mcl
{

/** Shows the latest tree of its builder in a tree view; empty until the builder first rebuilds. */
class DocTreeView : public juce::Component, public DocTreeBuilder::Listener
{
public:
    /** One row: the item's id; sub-items are made on opening and dropped on closing. */
    class DocTreeViewItem : public juce::TreeViewItem
    {
    public:
        explicit DocTreeViewItem(DocTreeBuilder::Item::Ptr treeItem) : item(std::move(treeItem)) {}

        bool mightContainSubItems() override { return !item->children.isEmpty(); }
        juce::String getUniqueName() const override { return item->getFullPath(); }
        void itemOpennessChanged(bool isNowOpen) override;
        void paintItem(juce::Graphics& g, int width, int height) override;

        DocTreeBuilder::Item::Ptr item;
    };

    DocTreeView();
    ~DocTreeView() override;

    /** Takes the builder, deleting the previous one. */
    void setBuilder(DocTreeBuilder* newBuilder);

    juce::TreeView& getTreeView() noexcept { return tree; }

    void treeRebuilt(DocTreeBuilder::Item::Ptr root) override;
    void resized() override { tree.setBounds(getLocalBounds()); }

private:
    juce::TreeView tree;
    std::unique_ptr<DocTreeBuilder> builder;
    std::unique_ptr<DocTreeViewItem> rootItem;

    JUCE_DECLARE_NON_COPYABLE(DocTreeView)
};

} // namespace mcl

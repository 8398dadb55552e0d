/*
 * Builds item trees from brace-nested text and checks the items, the notifications and the tree
 * view that shows them. A small test builder parses the whole document again after each change and
 * hands the new root to its listeners. The view is fed the same way, so it stays empty until the
 * first change after a builder is set. Tests therefore create the builder first and edit the
 * document afterwards.
 */
#include "editors/code/DocTreeView.h"
#include "editors/code/TextDocument.h"

#include <gtest/gtest.h>

namespace mcl
{
namespace
{

using Item = DocTreeBuilder::Item;

/** Every "name {" opens an item named by the word before the brace, "}" closes it. */
struct BraceTreeBuilder : public DocTreeBuilder
{
    using DocTreeBuilder::DocTreeBuilder;

    // Walks the text once with a cursor that descends at "{" and climbs at "}". In "voice {" the
    // space only marks the word as ended, so the brace can still use it as a name; another letter
    // after the space would start a new word.
    Item::Ptr buildTree() override
    {
        ++builds;
        Item::Ptr root(new Item("root", 0));
        // A plain pointer is enough, because the root keeps the whole tree alive through its
        // children.
        Item* current = root.get();
        auto it = createIterator();
        juce::String word;
        bool wordEnded = false;

        while (!it.isEOF())
        {
            // Read before nextChar() advances, so it is the line of the character itself.
            const int line = it.getLine();
            const auto c = it.nextChar();

            if (juce::CharacterFunctions::isLetterOrDigit(c))
            {
                if (wordEnded)
                    word.clear();

                wordEnded = false;
                word << juce::String::charToString(c);
            }
            else if (c == '{' || c == '}')
            {
                if (c == '{')
                {
                    Item::Ptr child(new Item(word, line));
                    current->addChild(child);
                    current = child.get();
                }
                else if (current->getParent() != nullptr)
                    current = current->getParent();

                // Keeps a name from being used twice: a brace without a word of its own opens an
                // item with an empty name.
                word.clear();
            }
            else
                wordEnded = true;
        }

        return root;
    }

    int builds = 0;
};

struct CountingListener : public DocTreeBuilder::Listener
{
    void treeRebuilt(Item::Ptr r) override
    {
        ++calls;
        // Holding the pointer keeps the reported tree alive for checks after the callback.
        root = r;
    }

    int calls = 0;
    Item::Ptr root;
};

class DocTreeTest : public ::testing::Test
{
protected:
    juce::CodeDocument codeDoc;
    // Refers to codeDoc and therefore has to be declared after it.
    TextDocument doc{codeDoc};
};

TEST_F(DocTreeTest, ItemsKnowTheirPathsAndBecomeValueTrees)
{
    BraceTreeBuilder builder(doc);
    codeDoc.replaceAllContent("engine {\n  voice {\n  }\n  filter {\n  }\n}\nui {\n}\n");

    auto root = builder.getRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 2);
    Item* filter = root->children[0]->children[1].get();
    EXPECT_EQ(filter->getFullPath(), "root::engine::filter");
    // Lines count from 0: engine is on 0, voice on 1, its closing brace on 2 and filter on 3.
    EXPECT_EQ(filter->line, 3);
    EXPECT_EQ(root->getFullPath(), "root");

    const auto v = root->toValueTree();
    EXPECT_EQ(v.getType().toString(), "Item");
    EXPECT_EQ(v.getChild(0).getChild(1)["ID"].toString(), "filter");
    EXPECT_EQ((int)v.getChild(0).getChild(1)["Line"], 3);
    EXPECT_EQ(v.getChild(1)["ID"].toString(), "ui");
    EXPECT_EQ(v.getNumChildren(), 2);

    juce::StringArray visited;
    EXPECT_TRUE(root->callRecursive(
        [&](Item& i)
        {
            visited.add(i.id);
            return i.id == "filter";
        }));
    // Parents come before their children, and the walk ends at the first item that returns true,
    // so "ui" is never reached.
    EXPECT_EQ(visited.joinIntoString(" "), "root engine voice filter");
    EXPECT_FALSE(root->callRecursive([](Item& i) { return i.id == "none"; }));
}

TEST_F(DocTreeTest, EveryChangeRebuildsOncePerListener)
{
    BraceTreeBuilder builder(doc);
    CountingListener a, b;
    builder.addListener(&a);
    builder.addListener(&a);
    builder.addListener(&b);

    codeDoc.insertText(0, "x {\n}\n");
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    // One build serves both listeners, and adding the same listener twice doesn't double its
    // calls.
    EXPECT_EQ(builder.builds, 1);
    EXPECT_EQ(a.root->children[0]->id, "x");

    codeDoc.deleteSection(0, 1);
    EXPECT_EQ(a.calls, 2);
    // Without the "x" the brace has no word before it, so this builder makes an item with an empty
    // name.
    EXPECT_TRUE(a.root->children.isEmpty() || a.root->children[0]->id != "x");

    builder.removeListener(&a);
    codeDoc.insertText(0, "y");
    EXPECT_EQ(a.calls, 2);
    // The third edit reaches only the listener that is still registered.
    EXPECT_EQ(b.calls, 3);
}

TEST_F(DocTreeTest, TheViewShowsTheLatestTreeAndRebuildsOnReopening)
{
    DocTreeView view;
    view.setSize(300, 400);
    EXPECT_EQ(view.getTreeView().getRootItem(), nullptr);

    view.setBuilder(new BraceTreeBuilder(doc));
    EXPECT_EQ(view.getTreeView().getRootItem(), nullptr) << "nothing before the next rebuild";

    codeDoc.replaceAllContent("a {\n  b {\n  }\n}\n");
    auto* root = view.getTreeView().getRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(view.getTreeView().isRootItemVisible());
    EXPECT_FALSE(root->isOpen());
    EXPECT_EQ(root->getUniqueName(), "root");

    root->setOpen(true);
    // Sub-items exist only while an item is open, so each level is opened before its children are
    // read.
    ASSERT_EQ(root->getNumSubItems(), 1);
    auto* a = root->getSubItem(0);
    EXPECT_EQ(a->getUniqueName(), "root::a");
    a->setOpen(true);
    ASSERT_EQ(a->getNumSubItems(), 1);
    EXPECT_EQ(a->getSubItem(0)->getUniqueName(), "root::a::b");

    // closing drops the sub-items; reopening makes them again from the item's current children
    auto* item = dynamic_cast<DocTreeView::DocTreeViewItem*>(a);
    ASSERT_NE(item, nullptr);
    a->setOpen(false);
    EXPECT_EQ(a->getNumSubItems(), 0);
    // Changes the item directly without editing the document, so no rebuild happens and only
    // reopening can reveal the new child.
    item->item->addChild(new Item("c", 9));
    a->setOpen(true);
    EXPECT_EQ(a->getNumSubItems(), 2);
    EXPECT_EQ(a->getSubItem(1)->getUniqueName(), "root::a::c");

    // another builder replaces the first
    view.setBuilder(new BraceTreeBuilder(doc));
    codeDoc.insertText(0, "z {\n}\n");
    // Fetched again instead of reusing the pointer obtained before the builder was replaced and
    // the tree rebuilt.
    root = view.getTreeView().getRootItem();
    root->setOpen(true);
    EXPECT_EQ(root->getSubItem(0)->getUniqueName(), "root::z");
}

} // namespace
} // namespace mcl

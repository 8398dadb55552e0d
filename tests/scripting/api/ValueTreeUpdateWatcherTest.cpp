/*
 * Edits a small property tree and counts how often the watcher calls its listener. The edits cover
 * property and child changes, scopes that collect or drop notices, a listener that edits the tree
 * itself, and a watcher or listener deleted early. The watcher is given the tree and a plain
 * listener pointer, and the listener's count is the result.
 */
#include "scripting/api/ValueTreeUpdateWatcher.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct CountingListener : public ValueTreeUpdateWatcher::Listener
{
    void valueTreeNeedsUpdate() override
    {
        ++count;

        // Edits the watched tree from inside the notice, which would recurse without end if the
        // watcher reported it again.
        if (editOnUpdate)
            tree.appendChild(juce::ValueTree("Component"), nullptr);
    }

    int count = 0;
    bool editOnUpdate = false;
    juce::ValueTree tree;
};

juce::ValueTree makeTree()
{
    juce::ValueTree root("ContentProperties");
    juce::ValueTree c("Component");
    c.setProperty("id", "Knob", nullptr);
    root.appendChild(c, nullptr);
    return root;
}

TEST(ValueTreeUpdateWatcher, RenamesAndChildChangesNotifyOtherPropertiesDoNot)
{
    const std::pair<const char*, std::function<void(juce::ValueTree&)>> edits[] = {
        {"x", [](juce::ValueTree& t) { t.getChild(0).setProperty("x", 10, nullptr); }},
        {"id", [](juce::ValueTree& t) { t.getChild(0).setProperty("id", "Other", nullptr); }},
        {"parentComponent", [](juce::ValueTree& t) { t.getChild(0).setProperty("parentComponent", "P", nullptr); }},
        {"add", [](juce::ValueTree& t) { t.getChild(0).appendChild(juce::ValueTree("Component"), nullptr); }},
        {"remove", [](juce::ValueTree& t) { t.removeChild(0, nullptr); }},
        {"move", [](juce::ValueTree& t)
         {
             t.appendChild(juce::ValueTree("Component"), nullptr);
             t.moveChild(0, 1, nullptr);
         }}};

    // Runs parallel to edits, so both must keep the same order. The move gives 2 because its row
    // first appends a second child, to have something to swap with, and each step notifies.
    const int expected[] = {0, 1, 1, 1, 1, 2};

    for (size_t i = 0; i < std::size(edits); ++i)
    {
        auto tree = makeTree();
        CountingListener l;
        ValueTreeUpdateWatcher w(tree, &l);
        edits[i].second(tree);
        EXPECT_EQ(l.count, expected[i]) << edits[i].first;
    }
}

TEST(ValueTreeUpdateWatcher, ScopesCollectOrDropChanges)
{
    auto tree = makeTree();
    CountingListener l;
    auto w = std::make_unique<ValueTreeUpdateWatcher>(tree, &l);

    {
        const ValueTreeUpdateWatcher::ScopedSuspender s(w.get());

        for (int i = 0; i < 10; ++i)
            tree.appendChild(juce::ValueTree("Component"), nullptr);

        EXPECT_EQ(l.count, 0);
    }

    EXPECT_EQ(l.count, 1) << "one update at the end";

    {
        const ValueTreeUpdateWatcher::ScopedIgnorer ignore(w.get());
        tree.appendChild(juce::ValueTree("Component"), nullptr);
    }

    EXPECT_EQ(l.count, 1) << "none for an ignoring scope";

    l.editOnUpdate = true;
    l.tree = tree;
    tree.appendChild(juce::ValueTree("Component"), nullptr);
    EXPECT_EQ(l.count, 2) << "the listener's own edits are not reported again";

    {
        // The scope ends after its watcher is gone, so its end must cope with a deleted watcher.
        const ValueTreeUpdateWatcher::ScopedSuspender outliving(w.get());
        w = nullptr;
    }

    tree.appendChild(juce::ValueTree("Component"), nullptr);
    EXPECT_EQ(l.count, 2);
}

TEST(ValueTreeUpdateWatcher, ADeletedListenerIsNotTold)
{
    auto tree = makeTree();
    auto l = std::make_unique<CountingListener>();
    ValueTreeUpdateWatcher w(tree, l.get());
    l = nullptr;
    tree.appendChild(juce::ValueTree("Component"), nullptr);
    // Reaching this line is the result: the append above must not call into the deleted listener.
    SUCCEED();
}

} // namespace
} // namespace runa

/*
 * Checks two listeners for children added to and removed from a tree: one for the direct children
 * and one for listed types at any depth. ChildLog records the calls as pairs of the child and
 * whether it was added. Setting the callback first reports what is already there, and then changes
 * follow at once, queued or coalesced, depending on the mode. The queued modes need the message
 * loop, so those tests run it until the calls arrive and then a little longer to catch extra ones.
 */
#include "core/valuetree/ChildListener.h"
#include "core/valuetree/RecursiveTypedChildListener.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace runa::valuetree
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

struct ChildLog
{
    // The callback keeps a pointer to this log, so the log must stay in place while a listener may
    // still call.
    ChildListener::Callback callback()
    {
        return [this](juce::ValueTree& c, bool added) { calls.emplace_back(c, added); };
    }

    // Trees compare equal when they are handles to the same node, so the checks on first are about
    // identity and not content.
    std::vector<std::pair<juce::ValueTree, bool>> calls;
};

// The index property tells the children apart, as they share one type.
juce::ValueTree makeParent(int numChildren)
{
    juce::ValueTree p("Parent");

    for (int i = 0; i < numChildren; ++i)
        p.appendChild(juce::ValueTree("Child").setProperty("index", i, nullptr), nullptr);

    return p;
}

TEST(ChildListener, SynchronousReportsExistingChildrenThenChanges)
{
    auto p = makeParent(2);
    ChildListener l;
    ChildLog log;

    l.setCallback(p, AsyncMode::Synchronously, log.callback());
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].first, p.getChild(0));
    EXPECT_EQ(log.calls[1].first, p.getChild(1));
    EXPECT_TRUE(log.calls[0].second && log.calls[1].second);

    juce::ValueTree added("Child");
    p.appendChild(added, nullptr);
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[2].first, added);
    EXPECT_EQ(l.getParentTree(), p);

    // Taken before the removal, since the parent cannot give it out afterwards.
    auto removed = p.getChild(1);
    p.removeChild(1, nullptr);
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(log.calls[3].first, removed);
    EXPECT_FALSE(log.calls[3].second);
    // The index the child had before it was removed.
    EXPECT_EQ(l.getRemoveIndex(), 1);

    // deeper changes do not count for a plain child listener
    added.appendChild(juce::ValueTree("Grandchild"), nullptr);
    EXPECT_EQ(log.calls.size(), 4u);
}

TEST(ChildListener, AsynchronousAddThenRemoveReportsBoth)
{
    auto p = makeParent(0);
    ChildListener l;
    ChildLog log;
    l.setCallback(p, AsyncMode::Asynchronously, log.callback());

    juce::ValueTree child("Child");
    p.appendChild(child, nullptr);
    // The copy has the same content but is another node, so the first and the last call can be
    // told from the second.
    p.appendChild(child.createCopy(), nullptr);
    p.removeChild(child, nullptr);
    // Nothing arrives until the loop runs, although the first child has already been removed
    // again.
    EXPECT_TRUE(log.calls.empty());

    ASSERT_TRUE(runMessageLoopUntil([&] { return log.calls.size() >= 3; }));
    runMessageLoopFor(50);
    // The removal does not cancel the queued addition: the order is child added, copy added, child
    // removed.
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[0].first, child);
    EXPECT_TRUE(log.calls[0].second);
    EXPECT_TRUE(log.calls[1].second);
    EXPECT_EQ(log.calls[2].first, child);
    EXPECT_FALSE(log.calls[2].second);

    // queued events leave the synchronous bookkeeping alone
    EXPECT_FALSE(l.getParentTree().isValid());
    EXPECT_EQ(l.getRemoveIndex(), -1);
}

TEST(ChildListener, CoalescedReportsTheCurrentChildren)
{
    auto p = makeParent(2);
    ChildListener l;
    ChildLog log;
    l.setCallback(p, AsyncMode::Coalesced, log.callback());

    // The two children that were there from the start are delivered through the loop too.
    ASSERT_TRUE(runMessageLoopUntil([&] { return log.calls.size() >= 2; }));
    runMessageLoopFor(50);
    ASSERT_EQ(log.calls.size(), 2u);
    log.calls.clear();

    p.appendChild(juce::ValueTree("Child"), nullptr);
    // One added child gives three calls, because this mode goes through the whole list of children
    // again.
    ASSERT_TRUE(runMessageLoopUntil([&] { return log.calls.size() >= 3; }));
    runMessageLoopFor(50);
    ASSERT_EQ(log.calls.size(), 3u);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(log.calls[(size_t)i].first, p.getChild(i));
}

TEST(RecursiveTypedChildListener, ReportsListedTypesAtAnyDepth)
{
    juce::ValueTree root("Node");
    juce::ValueTree nodes("Nodes");
    juce::ValueTree inner("Node");
    root.appendChild(nodes, nullptr);
    nodes.appendChild(inner, nullptr);
    // Of a type not on the list, so it is missing from the first reports.
    nodes.appendChild(juce::ValueTree("Other"), nullptr);

    RecursiveTypedChildListener l;
    l.setTypeToWatch("Node");
    ChildLog log;
    l.setCallback(root, AsyncMode::Synchronously, log.callback());

    // the watched tree itself comes first
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].first, root);
    EXPECT_EQ(log.calls[1].first, inner);
    EXPECT_EQ(l.getRemoveIndex(), -1);
    log.calls.clear();

    juce::ValueTree deep("Node");
    // Adding the Nodes tree is not reported; the one call checked below belongs to deep, three
    // levels under the root's own children list.
    inner.appendChild(juce::ValueTree("Nodes"), nullptr);
    inner.getChild(0).appendChild(deep, nullptr);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, deep);
    EXPECT_EQ(l.getParentTree(), inner.getChild(0));

    // This takes deep out of the root as well, but just the removed subtree's top is reported.
    nodes.removeChild(inner, nullptr);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[1].first, inner);
    EXPECT_FALSE(log.calls[1].second);
    // inner was the first child of nodes, so the index is relative to its direct parent.
    EXPECT_EQ(l.getRemoveIndex(), 0);

    // Replaces the list, so Node is no longer reported after the callback is set again.
    l.setTypesToWatch({"Other"});
    log.calls.clear();
    l.setCallback(root, AsyncMode::Asynchronously, log.callback());
    juce::ValueTree other("Other");
    root.appendChild(other, nullptr);
    root.appendChild(juce::ValueTree("Unlisted"), nullptr);
    // The Other tree under nodes may be reported before this one, so the wait looks at the last
    // call and not at the number of calls.
    ASSERT_TRUE(runMessageLoopUntil([&] { return !log.calls.empty() && log.calls.back().first == other; }));
    runMessageLoopFor(50);
    // The Unlisted tree was added later and would be the last call if its type were let through.
    EXPECT_EQ(log.calls.back().first, other);
}

} // namespace
} // namespace runa::valuetree

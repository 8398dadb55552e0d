#include "core/valuetree/RemoveListener.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace runa::valuetree
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

// root > a > b > watched
struct Chain
{
    Chain()
    {
        root.appendChild(a, nullptr);
        a.appendChild(b, nullptr);
        b.appendChild(watched, nullptr);
        b.appendChild(sibling, nullptr);
    }

    juce::ValueTree root{"Root"}, a{"A"}, b{"B"}, watched{"Watched"}, sibling{"Sibling"};
};

TEST(RemoveListener, FiresWhenTheWatchedTreeLeavesItsParent)
{
    Chain c;
    RemoveListener l;
    std::vector<juce::ValueTree> removed;
    l.setCallback(c.watched, AsyncMode::Synchronously, false, [&](juce::ValueTree& t) { removed.push_back(t); });

    c.b.removeChild(c.sibling, nullptr);
    EXPECT_TRUE(removed.empty());

    c.b.removeChild(c.watched, nullptr);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], c.watched);
}

TEST(RemoveListener, RecursiveFiresOnlyBelowTheRoot)
{
    struct Case
    {
        const char* name;
        bool removeFromRoot;
        bool fires;
    };

    const Case cases[] = {{"ancestor removed from the root", true, false},
                          {"ancestor removed one level lower", false, true}};

    for (const auto& k : cases)
    {
        Chain c;
        RemoveListener l;
        std::vector<juce::ValueTree> removed;
        l.setCallback(c.watched, AsyncMode::Synchronously, true, [&](juce::ValueTree& t) { removed.push_back(t); });

        if (k.removeFromRoot)
            c.root.removeChild(c.a, nullptr);
        else
            c.a.removeChild(c.b, nullptr);

        EXPECT_EQ(removed.size(), k.fires ? 1u : 0u) << k.name;

        if (k.fires && !removed.empty())
        {
            EXPECT_EQ(removed[0], c.b) << k.name;
        }
    }
}

TEST(RemoveListener, AsynchronousModeReportsTheWatchedTreeLater)
{
    Chain c;
    RemoveListener l;
    std::vector<juce::ValueTree> removed;
    l.setCallback(c.watched, AsyncMode::Asynchronously, true, [&](juce::ValueTree& t) { removed.push_back(t); });

    c.a.removeChild(c.b, nullptr);
    EXPECT_TRUE(removed.empty());

    ASSERT_TRUE(runMessageLoopUntil([&] { return !removed.empty(); }));
    EXPECT_EQ(removed[0], c.watched);
}

TEST(RemoveListener, TreeWithoutParentIsWatchedAfterThePostedSetup)
{
    juce::ValueTree parent("Parent"), orphan("Orphan");
    int calls = 0;

    RemoveListener l;
    l.setCallback(orphan, AsyncMode::Synchronously, false, [&](juce::ValueTree&) { ++calls; });

    parent.appendChild(orphan, nullptr);
    runMessageLoopFor(50);

    parent.removeChild(orphan, nullptr);
    EXPECT_EQ(calls, 1);

    // destroyed before the posted setup ran: nothing happens
    juce::ValueTree later("Later");
    auto doomed = std::make_unique<RemoveListener>();
    doomed->setCallback(later, AsyncMode::Synchronously, false, [&](juce::ValueTree&) { ++calls; });
    doomed = nullptr;
    parent.appendChild(later, nullptr);
    runMessageLoopFor(50);
    parent.removeChild(later, nullptr);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace runa::valuetree

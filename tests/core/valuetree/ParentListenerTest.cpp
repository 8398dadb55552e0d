/*
 * Checks which changes above a watched tree make a ParentListener call back, and when. Synchronous
 * calls have already happened when the change to the tree returns, so they are counted right away.
 * Asynchronous calls need a running message loop, so those tests make their changes first, check
 * that nothing has been called yet and then run the loop. The last test covers the ends of a
 * callback's life: an empty function, a destroyed listener and a replaced tree.
 */
#include "core/valuetree/ParentListener.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa::valuetree
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

// root > a > watched > child, and a free tree "Other"
struct Trees
{
    Trees()
    {
        root.appendChild(a, nullptr);
        a.appendChild(watched, nullptr);
        watched.appendChild(child, nullptr);
    }

    juce::ValueTree root{"Root"}, a{"A"}, watched{"Watched"}, child{"Child"}, other{"Other"};
};

TEST(ParentListener, SynchronousCallsFollowTheWholeParentChain)
{
    struct Case
    {
        const char* name;
        std::function<void(Trees&)> change;
        int expectedCalls;
    };

    // A move counts as two calls because appendChild first takes the tree out of its old parent
    // and then puts it into the new one.
    const Case cases[] = {
        {"the tree leaves its parent", [](Trees& t) { t.a.removeChild(t.watched, nullptr); }, 1},
        {"the tree moves", [](Trees& t) { t.other.appendChild(t.watched, nullptr); }, 2},
        {"an ancestor leaves", [](Trees& t) { t.root.removeChild(t.a, nullptr); }, 1},
        {"a child leaves", [](Trees& t) { t.watched.removeChild(t.child, nullptr); }, 0},
        {"a sibling arrives", [](Trees& t) { t.a.appendChild(t.other, nullptr); }, 0},
        {"a property changes", [](Trees& t) { t.watched.setProperty("x", 1, nullptr); }, 0},
    };

    for (const auto& c : cases)
    {
        Trees t;
        ParentListener l;
        std::vector<juce::ValueTree> seen;
        l.setCallback(t.watched, AsyncMode::Synchronously, [&](juce::ValueTree& v) { seen.push_back(v); });

        c.change(t);
        ASSERT_EQ(static_cast<int>(seen.size()), c.expectedCalls) << c.name;

        // The callback gets the watched tree even when it was an ancestor that left its parent.
        for (const auto& v : seen)
            EXPECT_EQ(v, t.watched) << c.name;
    }
}

TEST(ParentListener, AsynchronousCallsOnceOnTheMessageThreadForSeveralChanges)
{
    Trees t;
    ParentListener l;
    int calls = 0;
    bool onMessageThread = false;

    l.setCallback(t.watched, AsyncMode::Asynchronously,
                  [&](juce::ValueTree&)
                  {
                      ++calls;
                      onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                  });

    t.a.removeChild(t.watched, nullptr);
    t.other.appendChild(t.watched, nullptr);
    EXPECT_EQ(calls, 0);

    ASSERT_TRUE(runMessageLoopUntil([&] { return calls > 0; }));
    // Running the loop a little longer gives a surplus second call the chance to show up.
    runMessageLoopFor(50);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMessageThread);
}

TEST(ParentListener, NoCallWithoutAFunctionOrAfterTheListenerIsGone)
{
    Trees t;

    {
        ParentListener empty;
        empty.setCallback(t.watched, AsyncMode::Synchronously, {});
        t.a.removeChild(t.watched, nullptr);
    }

    int calls = 0;

    {
        ParentListener pending;
        pending.setCallback(t.watched, AsyncMode::Asynchronously, [&](juce::ValueTree&) { ++calls; });
        // The block above left the watched tree without a parent, so this is a real change and
        // queues a call. The listener is destroyed before the loop runs.
        t.a.appendChild(t.watched, nullptr);
    }

    runMessageLoopFor(50);
    EXPECT_EQ(calls, 0) << "a pending call dies with its listener";

    // setting a new tree stops watching the old one
    ParentListener moved;
    moved.setCallback(t.watched, AsyncMode::Synchronously, [&](juce::ValueTree&) { ++calls; });
    moved.setCallback(t.other, AsyncMode::Synchronously, [&](juce::ValueTree&) { ++calls; });
    t.a.removeChild(t.watched, nullptr);
    EXPECT_EQ(calls, 0);
    // This call shows that the second setCallback did take effect, so the silence above is not
    // that of an idle listener.
    t.root.appendChild(t.other, nullptr);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace runa::valuetree

/*
 * Tests calls that reach a component on the message thread only while it still exists, and a tree
 * walk that applies a function to components of one type. The test body is the message thread, so
 * posted calls wait until it runs the loop. That gap is used to delete the component first.
 */
#include "core/gui/SafeAsyncCall.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace runa
{
namespace
{

using test::runMessageLoopFor;

struct Named : public juce::Component
{
    explicit Named(const juce::String& n) { setName(n); }
};

/** a holds a1 (a Target) and a2; b (a Target) holds b1 (a Target). */
struct Tree
{
    struct Target : public Named
    {
        using Named::Named;
    };

    Tree()
    {
        root.addChildComponent(a);
        root.addChildComponent(b);
        a.addChildComponent(a1);
        a.addChildComponent(a2);
        b.addChildComponent(b1);
    }

    // The children are added by reference, so these members own them and the tree goes as one.
    Named root{"root"}, a{"a"}, a2{"a2"};
    Target a1{"a1"}, b{"b"}, b1{"b1"};
};

TEST(SafeAsyncCall, RunsAtOnceOnTheMessageThreadAndPostsFromOthers)
{
    auto c = std::make_unique<Named>("c");
    int calls = 0;

    SafeAsyncCall::call(*c, [&](Named&) { ++calls; });
    EXPECT_EQ(calls, 1);

    SafeAsyncCall::callAsyncIfAlive(*c, [&](Named&) { ++calls; });
    EXPECT_EQ(calls, 1) << "always posted";
    runMessageLoopFor(50);
    EXPECT_EQ(calls, 2);

    // The join ensures the call is already posted while the component still exists. The count
    // stays at 2 because the loop has not run yet.
    std::thread([&] { SafeAsyncCall::call(*c, [&](Named&) { ++calls; }); }).join();
    EXPECT_EQ(calls, 2);

    c = nullptr;
    runMessageLoopFor(50);
    EXPECT_EQ(calls, 2) << "the component went before the call ran";
}

TEST(SafeAsyncCall, RecursiveCallsVisitTheTargetsInTreeOrderAndStopAtTheFirstTrue)
{
    Tree t;

    struct Case
    {
        const char* stopAt;
        const char* visited;
        bool result;
    };

    // A parent comes before its children. The components root, a and a2 are not Targets, so they
    // are passed over, but a is still searched for a1. Stopping at b leaves out b1.
    const Case cases[] = {
        {"", "a1 b b1", false},
        {"a1", "a1", true},
        {"b", "a1 b", true},
    };

    for (const auto& c : cases)
    {
        juce::StringArray visited;
        const bool r = callRecursive<Tree::Target>(&t.root,
                                                   [&](Tree::Target* target)
                                                   {
                                                       visited.add(target->getName());
                                                       return target->getName() == c.stopAt;
                                                   });

        EXPECT_EQ(visited.joinIntoString(" "), c.visited) << c.stopAt;
        EXPECT_EQ(r, c.result) << c.stopAt;
    }

    juce::StringArray visited;
    auto visit = [&](Tree::Target* target)
    {
        visited.add(target->getName());
        return false;
    };

    // The posted form returns false at once, before any visit. The walk includes its starting
    // component, here b.
    EXPECT_FALSE(callRecursive<Tree::Target>(&t.b, visit, true));
    EXPECT_TRUE(visited.isEmpty()) << "posted";
    runMessageLoopFor(50);
    EXPECT_EQ(visited.joinIntoString(" "), "b b1");

    auto gone = std::make_unique<Tree>();
    callRecursive<Tree::Target>(&gone->root, visit, true);
    gone = nullptr;
    runMessageLoopFor(50);
    // Still the two names from the walk before, as the second tree was deleted before its posted
    // walk could start.
    EXPECT_EQ(visited.size(), 2);
}

} // namespace
} // namespace runa

/*
 * Checks the listener that reports a change anywhere below a root tree as a single kind of change.
 * Recorder keeps the reported kinds in order, and the tests change a child of the root in the
 * synchronous, asynchronous and timed forms. Setting the root causes a report of its own, so the
 * tests clear the record before they make changes.
 */
#include "core/valuetree/AnyListener.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace runa::valuetree
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

// Notes the kind first and then runs onChange, so the hook already sees the current call in calls.
struct Recorder : public AnyListener
{
    explicit Recorder(AsyncMode m) : AnyListener(m) {}

    void anythingChanged(CallbackType t) override
    {
        calls.push_back(t);

        if (onChange)
            onChange();
    }

    std::vector<CallbackType> calls;
    std::function<void()> onChange;
};

struct AnyListenerTest : public ::testing::Test
{
    AnyListenerTest() { root.appendChild(child, nullptr); }

    juce::ValueTree root{"Root"}, child{"Child"};
};

TEST_F(AnyListenerTest, SynchronousReportsEachCountedChange)
{
    Recorder r(AsyncMode::Synchronously);
    r.setRootValueTree(root);
    // The report made on setting the root arrives at once and has the kind Nothing.
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0], AnyListener::Nothing);
    r.calls.clear();

    child.setProperty("x", 1, nullptr);
    child.appendChild(juce::ValueTree("New"), nullptr);
    child.removeChild(0, nullptr);

    const std::vector<AnyListener::CallbackType> expected{AnyListener::PropertyChange, AnyListener::ChildAdded,
                                                          AnyListener::ChildDeleted};
    EXPECT_EQ(r.calls, expected);

    r.calls.clear();
    r.setEnableCallback(AnyListener::ChildAdded, false);
    // Additions are now switched off, and property changes count just when the property is y, so
    // neither of the next two changes is reported.
    r.setPropertyCondition([](const juce::ValueTree&, const juce::Identifier& id) { return id.toString() == "y"; });
    child.appendChild(juce::ValueTree("New"), nullptr);
    child.setProperty("x", 2, nullptr);
    EXPECT_TRUE(r.calls.empty());

    child.setProperty("y", 2, nullptr);
    EXPECT_EQ(r.calls, (std::vector<AnyListener::CallbackType>{AnyListener::PropertyChange}));
}

TEST_F(AnyListenerTest, AsynchronousReportsTheHeaviestPendingChange)
{
    Recorder r(AsyncMode::Asynchronously);
    r.setRootValueTree(root);
    r.calls.clear();

    child.setProperty("x", 1, nullptr);
    child.appendChild(juce::ValueTree("New"), nullptr);
    child.setProperty("x", 2, nullptr);

    ASSERT_TRUE(runMessageLoopUntil([&] { return !r.calls.empty(); }));
    // Time for a second report, which must not come: three changes end in one call, and the
    // addition outweighs the property change made after it.
    runMessageLoopFor(50);
    EXPECT_EQ(r.calls, (std::vector<AnyListener::CallbackType>{AnyListener::ChildAdded}));
}

TEST_F(AnyListenerTest, TimerFormWaitsForItsInterval)
{
    Recorder r(AsyncMode::Synchronously);
    // The interval delays even the synchronous mode.
    r.setMillisecondsBetweenUpdate(50);
    r.setRootValueTree(root);
    r.calls.clear();

    // The values differ because a property set to the value it already has sends no change.
    for (int i = 0; i < 10; ++i)
        child.setProperty("x", i + 1, nullptr);

    EXPECT_TRUE(r.calls.empty());
    ASSERT_TRUE(runMessageLoopUntil([&] { return !r.calls.empty(); }));
    // Three intervals more, in which the ten changes must not be reported again.
    runMessageLoopFor(150);
    EXPECT_EQ(r.calls, (std::vector<AnyListener::CallbackType>{AnyListener::PropertyChange}));
}

// A change made by the callback of a timed delivery is reported by a later
// one, and so are the changes after it.
TEST_F(AnyListenerTest, ChangeDuringATimedDeliveryIsReportedLater)
{
    Recorder r(AsyncMode::Synchronously);
    r.setMillisecondsBetweenUpdate(20);
    r.setRootValueTree(root);
    r.calls.clear();

    r.onChange = [&]
    {
        // Limited to the first delivery, so the hook adds exactly one change: x gives the first
        // call, y the second, and the later x the third.
        if (r.calls.size() == 1)
            child.setProperty("y", 1, nullptr);
    };

    child.setProperty("x", 1, nullptr);
    ASSERT_TRUE(runMessageLoopUntil([&] { return r.calls.size() >= 2; }, 5000));

    child.setProperty("x", 2, nullptr);
    ASSERT_TRUE(runMessageLoopUntil([&] { return r.calls.size() >= 3; }, 5000));
    EXPECT_EQ(r.calls, std::vector<AnyListener::CallbackType>(3, AnyListener::PropertyChange));
}

} // namespace
} // namespace runa::valuetree

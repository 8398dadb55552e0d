#include "core/objects/AsyncValueTreePropertyListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

class RecordingTreeListener : public AsyncValueTreePropertyListener
{
public:
    using AsyncValueTreePropertyListener::AsyncValueTreePropertyListener;

    void handlePropertyChange(juce::ValueTree& tree, const juce::Identifier& id) override
    {
        changes.push_back(tree.getType().toString() + "." + id.toString());
    }

    std::vector<juce::String> changes;
};

TEST(AsyncValueTreePropertyListener, DeliversEachTreeAndPropertyOnceInArrivalOrder)
{
    UpdateDispatcher dispatcher(nullptr);
    juce::ValueTree root("Root");
    juce::ValueTree child("Child");
    root.addChild(child, -1, nullptr);

    RecordingTreeListener l(root, &dispatcher);

    root.setProperty("b", 1, nullptr);
    child.setProperty("a", 1, nullptr);
    root.setProperty("b", 2, nullptr);
    root.setProperty("b", 3, nullptr);
    root.setProperty("a", 1, nullptr);
    root.addChild(juce::ValueTree("Ignored"), -1, nullptr);

    EXPECT_TRUE(l.changes.empty());
    dispatcher.timerCallback();

    EXPECT_EQ(l.changes, (std::vector<juce::String>{"Root.b", "Child.a", "Root.a"}));

    dispatcher.timerCallback();
    EXPECT_EQ(l.changes.size(), 3u);
}

TEST(AsyncValueTreePropertyListener, ListenerDestroyedBeforeTheTickIsNotCalled)
{
    UpdateDispatcher dispatcher(nullptr);
    juce::ValueTree tree("T");

    {
        RecordingTreeListener l(tree, &dispatcher);
        tree.setProperty("x", 1, nullptr);
    }

    dispatcher.timerCallback(); // must not reach the deleted listener
    tree.setProperty("x", 2, nullptr);
}

} // namespace
} // namespace runa

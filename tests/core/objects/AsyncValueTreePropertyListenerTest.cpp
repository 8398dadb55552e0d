#include "core/objects/AsyncValueTreePropertyListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

    void valueTreeParentChanged(juce::ValueTree& tree) override
    {
        changes.push_back(tree.getType().toString() + " moved");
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

// A script thread changes the tree under the attach lock while the message
// thread makes and destroys listeners (an editor opening and closing): the
// changing thread never calls into a listener still being constructed or
// already being destroyed. Shown by ThreadSanitizer, which saw the listener's
// virtual table change under such a call.
TEST(AsyncValueTreePropertyListener, ListenersComeAndGoWhileAnotherThreadChangesTheTree)
{
    UpdateDispatcher dispatcher(nullptr);
    juce::ValueTree tree("T");
    juce::CriticalSection scriptLock;
    std::atomic<bool> stop{false};

    std::thread script(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                const juce::ScopedLock sl(scriptLock);
                tree.setProperty("x", i, nullptr);
            }
        });

    for (int round = 0; round < 2000; ++round)
    {
        RecordingTreeListener l(tree, &dispatcher, &scriptLock);
        dispatcher.timerCallback();
    }

    stop = true;
    script.join();
}

// The handler reads the tree the script thread writes under the attach lock:
// it is called only while that lock is free, and a change waits for a later
// tick while the script thread holds it.
TEST(AsyncValueTreePropertyListener, AChangeIsHandedOverOnlyWhileTheWriterDoesNotHoldTheLock)
{
    UpdateDispatcher dispatcher(nullptr);
    juce::ValueTree tree("T");
    juce::CriticalSection scriptLock;
    RecordingTreeListener l(tree, &dispatcher, &scriptLock);
    std::atomic<int> phase{0};

    std::thread script(
        [&]
        {
            const juce::ScopedLock sl(scriptLock);
            tree.setProperty("x", 1, nullptr);
            phase = 1;

            while (phase.load() != 2)
                std::this_thread::yield();
        });

    while (phase.load() != 1)
        std::this_thread::yield();

    dispatcher.timerCallback();
    EXPECT_TRUE(l.changes.empty()) << "handed over while the script thread holds its lock";

    phase = 2;
    script.join();
    dispatcher.timerCallback();
    EXPECT_EQ(l.changes, (std::vector<juce::String>{"T.x"}));
}

// A parent change made on another thread reaches the listener on the message
// thread, with the property changes.
TEST(AsyncValueTreePropertyListener, AParentChangeOnAnotherThreadArrivesThroughTheHandler)
{
    UpdateDispatcher dispatcher(nullptr);
    juce::ValueTree parent("Parent");
    juce::ValueTree child("Child");
    RecordingTreeListener l(child, &dispatcher);

    std::thread([&] { parent.addChild(child, -1, nullptr); }).join();
    EXPECT_TRUE(l.changes.empty());

    dispatcher.timerCallback();
    EXPECT_EQ(l.changes, (std::vector<juce::String>{"Child moved"}));

    parent.removeChild(child, nullptr);
    EXPECT_EQ(l.changes.size(), 2u) << "a change on the message thread arrives at once";
}

} // namespace
} // namespace runa

/*
 * Checks how overlay messages reach their listeners. A send stores state and text at once, on
 * whichever thread calls it, and leaves the telling to the message thread, so sends that come
 * close together merge into one call with the latest pair. The tests therefore send first, then
 * run the message loop until a recording listener has been told. State 8 is the critical one: once
 * it is set, later messages are refused. The remaining tests cover listeners that are added twice,
 * removed, deleted or removed during an update, and senders on several threads.
 */
#include "frontend/OverlayMessageBroadcaster.h"

#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Keeps states and texts in two parallel lists: entry i of both comes from the same call, which
// the threaded test relies on.
struct RecordingOverlayListener : public OverlayMessageBroadcaster::Listener
{
    void overlayChanged(int newState, const juce::String& message) override
    {
        states.push_back(newState);
        texts.add(message);
    }

    std::vector<int> states;
    juce::StringArray texts;
};

class OverlayMessageBroadcasterTest : public ::testing::Test
{
protected:
    /** Runs the message loop until the listener has been told n times. */
    bool waitForCalls(const RecordingOverlayListener& l, size_t n)
    {
        // Returns false if the calls have not come when the time limit of 2000 is reached. It
        // waits for at least n calls, so tests that need an exact number compare the sizes
        // afterwards.
        return test::runMessageLoopUntil([&] { return l.states.size() >= n; }, 2000);
    }

    OverlayMessageBroadcaster broadcaster;
    RecordingOverlayListener listener;
};

// States without a fixed text, including ones outside the known range such as -1 and 1 << 30, must
// give an empty string.
TEST(OverlayMessageBroadcasterTexts, FixedTextOfEachState)
{
    struct Case
    {
        int state;
        const char* text;
    };

    const Case cases[] = {
        {0, "The application directory is not found. (The installation seems to be broken. Please reinstall this "
            "software.)"},
        {8, ""},
        {9, "Please click below to install the samples from the downloaded archive or point to the location where "
            "you've already installed the samples."},
        {10, "The sample directory could not be located. \nClick below to choose the sample folder."},
        {11, "The audio buffer size should be a multiple of 1. Please adjust your audio settings"},
        {12, ""},
        {13, ""},
        {1, ""},
        {7, ""},
        {14, ""},
        {-1, ""},
        {1 << 30, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(OverlayMessageBroadcaster::getStateText(c.state), juce::String(c.text)) << c.state;
}

TEST_F(OverlayMessageBroadcasterTest, StartsEmptyAndTellsListenersOnTheMessageThread)
{
    // State 0 has a fixed text, yet a new broadcaster holds an empty message and reports none.
    EXPECT_EQ(broadcaster.getCurrentOverlayState(), 0);
    EXPECT_TRUE(broadcaster.getCurrentOverlayMessage().isEmpty());
    EXPECT_FALSE(broadcaster.hasOverlayMessage());
    EXPECT_TRUE(broadcaster.getShowDefaultOverlay());

    broadcaster.registerOverlayListener(&listener);
    broadcaster.sendOverlayMessage(OverlayMessageBroadcaster::CustomInformation, "Hello");

    // nothing is told before the message thread runs
    EXPECT_TRUE(listener.states.empty());
    // The stored message is visible to the sender straight away; only the call to the listener
    // waits.
    EXPECT_TRUE(broadcaster.hasOverlayMessage());

    ASSERT_TRUE(waitForCalls(listener, 1));
    EXPECT_EQ(listener.states, std::vector<int>{13});
    EXPECT_EQ(listener.texts[0], "Hello");
}

TEST_F(OverlayMessageBroadcasterTest, TwoMessagesBeforeTheMessageThreadRunsAreToldOnceWithTheSecond)
{
    broadcaster.registerOverlayListener(&listener);

    broadcaster.sendOverlayMessage(OverlayMessageBroadcaster::SamplesNotFound, "first");
    broadcaster.sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, "second");

    ASSERT_TRUE(waitForCalls(listener, 1));
    // Runs the loop a little longer so that a second, unwanted call would have time to arrive
    // before the count is checked.
    test::runMessageLoopFor(50);

    EXPECT_EQ(listener.states, std::vector<int>{12});
    EXPECT_EQ(listener.texts[0], "second");
}

// Both ways of sending a critical message are tried. The overload with a text alone must set state
// 8 by itself.
TEST_F(OverlayMessageBroadcasterTest, CriticalMessageIsNeverReplaced)
{
    struct Case
    {
        const char* name;
        std::function<void(OverlayMessageBroadcaster&)> sendCritical;
    };

    const Case cases[] = {
        {"state and text", [](OverlayMessageBroadcaster& b) { b.sendOverlayMessage(8, "fatal"); }},
        {"text only", [](OverlayMessageBroadcaster& b) { b.sendOverlayMessage(juce::String("fatal")); }},
    };

    for (const auto& c : cases)
    {
        // A fresh broadcaster for each case, since one that has gone critical accepts nothing
        // more.
        OverlayMessageBroadcaster b;
        RecordingOverlayListener l;
        b.registerOverlayListener(&l);

        c.sendCritical(b);
        b.sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, "later error");
        b.sendOverlayMessage(OverlayMessageBroadcaster::CustomInformation, "later info");
        // Even another critical message does not replace the first, so the original cause stays on
        // display.
        b.sendOverlayMessage(OverlayMessageBroadcaster::CriticalCustomErrorMessage, "second critical");

        EXPECT_EQ(b.getCurrentOverlayState(), 8) << c.name;
        EXPECT_EQ(b.getCurrentOverlayMessage(), "fatal") << c.name;

        ASSERT_TRUE(waitForCalls(l, 1)) << c.name;
        EXPECT_EQ(l.states, std::vector<int>{8}) << c.name;
        EXPECT_EQ(l.texts[0], "fatal") << c.name;

        // also after the delivery
        b.sendOverlayMessage(OverlayMessageBroadcaster::CustomInformation, "much later");
        // Waits for a call that must not come, so the loop runs for a fixed time instead of until
        // a condition holds.
        test::runMessageLoopFor(30);
        EXPECT_EQ(l.states.size(), 1u) << c.name;
        EXPECT_EQ(b.getCurrentOverlayMessage(), "fatal") << c.name;
    }
}

TEST_F(OverlayMessageBroadcasterTest, ListenersAreAddedOnceAndRemovedCompletely)
{
    RecordingOverlayListener other;

    broadcaster.registerOverlayListener(&listener);
    broadcaster.registerOverlayListener(&listener);
    broadcaster.registerOverlayListener(&other);
    broadcaster.registerOverlayListener(nullptr);
    // Four registrations leave two entries: the repeated one and the null one are ignored.
    EXPECT_EQ(broadcaster.getNumOverlayListeners(), 2);

    broadcaster.sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, "x");
    ASSERT_TRUE(waitForCalls(other, 1));
    EXPECT_EQ(listener.states.size(), 1u);

    broadcaster.unregisterOverlayListener(&listener);
    EXPECT_EQ(broadcaster.getNumOverlayListeners(), 1);

    broadcaster.sendOverlayMessage(OverlayMessageBroadcaster::CustomInformation, "y");
    // Waits on the other listener, because the removed one will not reach a second call. Its count
    // staying at 1 shows that the removal worked.
    ASSERT_TRUE(waitForCalls(other, 2));
    EXPECT_EQ(listener.states.size(), 1u);
}

TEST_F(OverlayMessageBroadcasterTest, DeletedListenerIsDroppedAtTheNextUpdate)
{
    auto doomed = std::make_unique<RecordingOverlayListener>();

    broadcaster.registerOverlayListener(doomed.get());
    broadcaster.registerOverlayListener(&listener);
    doomed = nullptr;

    // Listeners are held by weak references. Deleting one does not touch the list, so its empty
    // entry still counts until an update finds and removes it.
    EXPECT_EQ(broadcaster.getNumOverlayListeners(), 2);

    broadcaster.sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, "x");
    ASSERT_TRUE(waitForCalls(listener, 1));

    EXPECT_EQ(broadcaster.getNumOverlayListeners(), 1);
}

TEST_F(OverlayMessageBroadcasterTest, ListenerThatUnregistersDuringTheUpdateDoesNotStopTheOthers)
{
    // Records the call first and then removes itself, changing the listener list while the
    // broadcaster is going through it.
    struct SelfRemover : public RecordingOverlayListener
    {
        explicit SelfRemover(OverlayMessageBroadcaster& b) : broadcaster(b) {}

        void overlayChanged(int s, const juce::String& m) override
        {
            RecordingOverlayListener::overlayChanged(s, m);
            broadcaster.unregisterOverlayListener(this);
        }

        OverlayMessageBroadcaster& broadcaster;
    };

    SelfRemover remover(broadcaster);
    // Registered ahead of the recording listener on purpose: if the removal shifted the entries
    // under a running loop, the next listener would be the one skipped.
    broadcaster.registerOverlayListener(&remover);
    broadcaster.registerOverlayListener(&listener);

    broadcaster.sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, "x");
    ASSERT_TRUE(waitForCalls(listener, 1));
    EXPECT_EQ(remover.states.size(), 1u);
    EXPECT_EQ(broadcaster.getNumOverlayListeners(), 1);
}

TEST_F(OverlayMessageBroadcasterTest, StateAndTextStayTogetherWhenManyThreadsSend)
{
    broadcaster.registerOverlayListener(&listener);

    std::atomic<int> numFinished{0};
    std::vector<std::thread> senders;

    for (int t = 0; t < 4; ++t)
    {
        senders.emplace_back(
            [this, t, &numFinished]
            {
                for (int i = 0; i < 500; ++i)
                {
                    // the states 9 to 13: none of them is the critical one
                    const int state = 9 + (t + i) % 5;
                    // The text is the state's own number, so a state paired with another send's
                    // text can be recognised. For example t = 3, i = 4 gives 9 + 7 % 5 = 11 and
                    // the text "11".
                    broadcaster.sendOverlayMessage(state, juce::String(state));
                }

                ++numFinished;
            });
    }

    // deliveries run while the senders write
    test::runMessageLoopUntil([&] { return numFinished.load() == 4; }, 10000);

    // The senders use the fixture and the counter by reference, so they must have ended before the
    // test returns.
    for (auto& s : senders)
        s.join();

    // Delivers what was sent after the last update. The number of calls is not checked, since
    // merging makes it depend on timing.
    test::runMessageLoopFor(30);
    ASSERT_FALSE(listener.states.empty());

    for (size_t i = 0; i < listener.states.size(); ++i)
        EXPECT_EQ(listener.texts[static_cast<int>(i)], juce::String(listener.states[i]));

    EXPECT_EQ(broadcaster.getCurrentOverlayMessage(), juce::String(broadcaster.getCurrentOverlayState()));
}

} // namespace
} // namespace runa

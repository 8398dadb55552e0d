/*
 * Checks the root as the switch over the whole tree: it suspends, resumes or shuts down everything
 * or just what a path matches, lists its managers, and can run a high-priority thread. The tests
 * set a state, send marks through a source, and read the effect from recording listeners or from
 * the queue states. Marks sent during a suspension are kept and delivered once it ends, whereas a
 * shutdown drops them and is not undone when a suspender ends.
 */
#include "tests/core/dispatch/DispatchTestHelpers.h"

#include <atomic>
#include <thread>

namespace runa::dispatch
{
namespace
{

using test::RecordingListener;
using test::TestSource;

constexpr auto sync = DispatchType::sendNotificationSync;
constexpr auto async = DispatchType::sendNotificationAsync;
constexpr auto hiprio = DispatchType::sendNotificationAsyncHiPriority;

class RootObjectTest : public test::DispatchFixture
{
protected:
    TestSource source{manager, "src"};
};

TEST_F(RootObjectTest, ScopedSuspensionHoldsMarksUntilItEnds)
{
    RecordingListener syncL(root), asyncL(root);
    syncL.addListenerToSlotGroup(source, 0, sync);
    asyncL.addListenerToSlotGroup(source, 0, async);

    {
        RootObject::ScopedGlobalSuspender suspender(root, State::Suspended, "compile script");
        EXPECT_EQ(root.getState(), State::Suspended);

        source.send(0, 2, sync);
        source.send(0, 4, async);
        // A tick during the suspension must neither deliver the marks nor use them up.
        tick();
        EXPECT_EQ(syncL.getNumEvents() + asyncL.getNumEvents(), 0u);

        // a nested suspender changes nothing
        RootObject::ScopedGlobalSuspender nested(root, State::Suspended, "processor added / removed");
    }

    EXPECT_EQ(root.getState(), State::Running);
    ASSERT_EQ(syncL.getNumEvents(), 1u) << "sync listeners get the marks when the suspension ends";
    // Both sends were merged into one event. The sync listener also sees slot 4, which was sent as
    // async, because the end of the suspension hands over all marks held for the group.
    EXPECT_EQ(RecordingListener::slotsOf(syncL.getEvents()[0]), (std::vector<int>{2, 4}));
    // Ending the suspension does not flush the async queue; its listener still waits for the tick.
    EXPECT_EQ(asyncL.getNumEvents(), 0u);

    tick();
    ASSERT_EQ(asyncL.getNumEvents(), 1u);
    EXPECT_EQ(RecordingListener::slotsOf(asyncL.getEvents()[0]), (std::vector<int>{2, 4}));
}

TEST_F(RootObjectTest, PathsChooseWhatIsSuspended)
{
    // The extra sources separate the parts of a path: one shares the manager but not the source
    // name, the other shares the source name but not the manager.
    TestSource otherSource(manager, "other");
    SourceManager otherManager(root, "automation");
    TestSource foreign(otherManager, "src");

    struct Case
    {
        const char* path;
        bool sourceSuspended;
        bool group0Suspended;
        bool group1Suspended;
        bool otherSuspended;
        bool foreignSuspended;
    };

    // A path that matches a source suspends the source itself, and its group part selects which
    // queues are suspended too. So "test.src.g1.*" leaves group 0 running, and "*.src" reaches the
    // source of the same name under the second manager.
    const Case cases[] = {
        {"test.src.g1.*", true, false, true, false, false},  {"test.src.*.*", true, true, true, false, false},
        {"test.*", true, true, true, true, false},           {"*.src", true, true, true, false, true},
        {"test.src.g0.3", true, false, false, false, false}, // slot given: only the source's state
        {"automation.*", false, false, false, false, true},
    };

    // Reads the state of the queue, not of the source, as the two can differ: in the row with a
    // slot, the source is suspended while both of its queues run.
    auto isSuspended = [](TestSource& s, int group) {
        return s.getSlotGroup(static_cast<std::uint8_t>(group))->getListenerQueue(async)->getState() ==
               State::Suspended;
    };

    for (const auto& tc : cases)
    {
        const HashedPath path{CharPtr(tc.path)};
        root.setState(path, State::Suspended);

        EXPECT_EQ(source.getState() == State::Suspended, tc.sourceSuspended) << tc.path;
        EXPECT_EQ(isSuspended(source, 0), tc.group0Suspended) << tc.path;
        EXPECT_EQ(isSuspended(source, 1), tc.group1Suspended) << tc.path;
        EXPECT_EQ(isSuspended(otherSource, 0), tc.otherSuspended) << tc.path;
        EXPECT_EQ(isSuspended(foreign, 0), tc.foreignSuspended) << tc.path;

        // A default path matches everything, so this resets the whole tree; otherwise the state of
        // one row would leak into the next.
        root.setState(HashedPath(), State::Running);
    }
}

TEST_F(RootObjectTest, SuspendedSourceIsSkippedByFlushesButKeepsItsMarks)
{
    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, async);

    // With a slot in the path only the source's own state changes and the queue stays running. The
    // flush has to check the source as well, or the mark would be delivered.
    root.setState(HashedPath(CharPtr("test.src.g0.1")), State::Suspended);
    source.send(0, 1, async);
    tick();
    EXPECT_EQ(l.getNumEvents(), 0u);

    // The path used to resume need not be the one used to suspend; a wider one that matches the
    // source is enough.
    root.setState(HashedPath(CharPtr("test.src")), State::Running);
    tick();
    EXPECT_EQ(l.getNumEvents(), 1u);
}

TEST_F(RootObjectTest, ShutdownStopsEverything)
{
    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, sync);

    root.setState(HashedPath(), State::Shutdown);
    EXPECT_EQ(root.getState(), State::Shutdown);

    source.send(0, 1, sync);
    tick();
    EXPECT_EQ(l.getNumEvents(), 0u);

    // a suspender does not revive a shut-down tree
    {
        // Ending a suspender normally sets the tree running again, so it has to leave a tree that
        // was already shut down alone.
        RootObject::ScopedGlobalSuspender s(root, State::Suspended, "reset main controller");
    }
    EXPECT_EQ(root.getState(), State::Shutdown);

    int visited = 0;
    // The callback would count a manager if it were called at all, so 0 shows that a tree that was
    // shut down visits none.
    root.callForAllSourceManagers([&](SourceManager&) { return ++visited > 0; });
    EXPECT_EQ(visited, 0);
}

TEST_F(RootObjectTest, ShutdownDuringASuspensionIsKept)
{
    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, sync);

    {
        RootObject::ScopedGlobalSuspender s(root, State::Suspended, "compile script");
        source.send(0, 1, sync);
        // The shutdown comes while a mark is held and the suspender is still active. When the
        // suspender ends, it must neither restart the tree nor deliver that mark.
        root.setState(HashedPath(), State::Shutdown);
    }

    EXPECT_EQ(root.getState(), State::Shutdown) << "the suspender's end does not restart the tree";
    EXPECT_EQ(l.getNumEvents(), 0u);

    source.send(0, 2, sync);
    tick();
    EXPECT_EQ(l.getNumEvents(), 0u);
}

TEST_F(RootObjectTest, ManagerListAndChildCount)
{
    // The fixture's own objects are already in the count, so the test compares differences instead
    // of fixed numbers.
    const int childrenBefore = root.getNumChildren();
    EXPECT_EQ(root.getNumSourceManagers(), 1);

    {
        SourceManager second(root, "second");
        TestSource s(second, "s");
        RecordingListener l(root);

        EXPECT_EQ(root.getNumSourceManagers(), 2);
        // The manager, the source and the listener each count as a child of the root, also when
        // they belong to a manager below it.
        EXPECT_EQ(root.getNumChildren(), childrenBefore + 3);
        EXPECT_EQ(second.getNumSources(), 1);

        std::vector<juce::String> ids;
        // Returning true from the callback ends the walk and becomes the result, so only the
        // manager created first is visited.
        const bool stopped = root.callForAllSourceManagers(
            [&](SourceManager& m)
            {
                ids.push_back(m.getDispatchId().toString());
                return true;
            });

        EXPECT_TRUE(stopped);
        EXPECT_EQ(ids, (std::vector<juce::String>{"test"})) << "stops at the first true";
    }

    EXPECT_EQ(root.getNumSourceManagers(), 1);
    EXPECT_EQ(root.getNumChildren(), childrenBefore);
}

TEST_F(RootObjectTest, SourceOutlivingItsManagerIsHarmless)
{
    auto m = std::make_unique<SourceManager>(root, "temp");
    auto s = std::make_unique<TestSource>(*m, "s");
    // Destroys the manager while its source is still attached, so the source has to be told that
    // its manager is gone.
    m.reset();

    EXPECT_EQ(s->getManager(), nullptr);
    // Even four wildcards do not match, because without a manager the source has no complete path
    // to compare.
    EXPECT_FALSE(s->matchesPath(HashedPath()));
    // The source's destructor still calls detachFromManager, which has to accept that there is no
    // manager.
    s.reset();
}

TEST_F(RootObjectTest, HighPriorityThreadFlushesHighPriorityQueues)
{
    std::atomic<int> calls{0};
    std::atomic<bool> onOtherThread{false};
    const auto messageThread = std::this_thread::get_id();

    struct Counting : public RecordingListener
    {
        Counting(RootObject& r, std::atomic<int>& c, std::atomic<bool>& other, std::thread::id mt)
            : RecordingListener(r), count(c), offThread(other), messageThreadId(mt)
        {
        }

        void slotChanged(const EventData& e) override
        {
            RecordingListener::slotChanged(e);
            // The flag is stored before the count goes up. The test waits for the count and then
            // reads the flag, so the reverse order could let it read an old value.
            offThread = std::this_thread::get_id() != messageThreadId;
            ++count;
        }

        std::atomic<int>& count;
        std::atomic<bool>& offThread;
        std::thread::id messageThreadId;
    };

    Counting l(root, calls, onOtherThread, messageThread);
    l.addListenerToSlotGroup(source, 0, hiprio);

    // the managers do not tick here: only the thread can deliver
    manager.stop();

    EXPECT_FALSE(root.isUsingHighPriorityThread());
    root.setUseHighPriorityThread(true);
    EXPECT_TRUE(root.isUsingHighPriorityThread());

    source.send(0, 1, hiprio);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps instead of running the message loop, so a delivery on this thread cannot satisfy the
    // wait. The deadline keeps a lost delivery from hanging the test.
    while (calls.load() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // The thread is switched off before the final count is read and before the listener goes out
    // of scope.
    root.setUseHighPriorityThread(false);
    EXPECT_FALSE(root.isUsingHighPriorityThread());
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(onOtherThread.load());
}

TEST_F(RootObjectTest, UpdaterClockDeliversAsyncOnTheMessageThread)
{
    RecordingListener asyncL(root);
    asyncL.addListenerToSlotGroup(source, 1, async);

    source.send(1, 7, async);
    // There is no tick here: the manager is driven by the updater's own timer, which needs the
    // message loop to run.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return asyncL.getNumEvents() > 0; }));

    const auto events = asyncL.getEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(RecordingListener::slotsOf(events[0]), (std::vector<int>{7}));
}

} // namespace
} // namespace runa::dispatch

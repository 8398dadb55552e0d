#include "tests/core/dispatch/DispatchTestHelpers.h"

namespace runa::dispatch
{
namespace
{

using test::RecordingListener;
using test::TestSource;

constexpr auto ignore = DispatchType::dontSendNotification;
constexpr auto send = DispatchType::sendNotification;
constexpr auto sync = DispatchType::sendNotificationSync;
constexpr auto async = DispatchType::sendNotificationAsync;
constexpr auto hiprio = DispatchType::sendNotificationAsyncHiPriority;

class SlotGroupTest : public test::DispatchFixture
{
protected:
    TestSource source{manager, "src"};
};

TEST_F(SlotGroupTest, MarksCoalesceIntoOneEventPerFlush)
{
    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, async);

    source.send(0, 3, async);
    source.send(0, 3, async);
    EXPECT_EQ(l.getNumEvents(), 0u);

    tick();

    const auto events = l.getEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(RecordingListener::slotsOf(events[0]), (std::vector<int>{3}));
    EXPECT_EQ(events[0].source, &source);
    EXPECT_EQ(events[0].slotGroupIndex, 0);
    EXPECT_EQ(events[0].type, EventType::ListenerToSlotGroup);

    tick();
    EXPECT_EQ(l.getNumEvents(), 1u) << "a flush clears the marks";
}

TEST_F(SlotGroupTest, DeliveryKindsArriveInTheirOrder)
{
    std::vector<std::string> log;
    RecordingListener syncL(root, &log, "sync"), hiprioL(root, &log, "hiprio"), asyncL(root, &log, "async");

    asyncL.addListenerToSlotGroup(source, 1, async);
    hiprioL.addListenerToSlotGroup(source, 1, hiprio);
    syncL.addListenerToSlotGroup(source, 1, sync);

    source.send(1, 0, sync);
    EXPECT_EQ(log, (std::vector<std::string>{"sync"})) << "sync is delivered before the send returns";

    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"sync", "hiprio", "async"}));
}

TEST_F(SlotGroupTest, SendTypeDeliversSyncAtOnceAndTheOthersOnTheTick)
{
    RecordingListener syncL(root), asyncL(root);
    syncL.addListenerToSlotGroup(source, 0, sync);
    asyncL.addListenerToSlotGroup(source, 0, send); // send registers on the async queue

    source.send(0, 1, send);
    EXPECT_EQ(syncL.getNumEvents(), 1u);
    EXPECT_EQ(asyncL.getNumEvents(), 0u);

    tick();
    EXPECT_EQ(syncL.getNumEvents(), 1u);
    EXPECT_EQ(asyncL.getNumEvents(), 1u);
}

TEST_F(SlotGroupTest, AsyncAndIgnoredMarksReachSyncListenersOnlyAtTheNextFlush)
{
    RecordingListener syncL(root);
    syncL.addListenerToSlotGroup(source, 0, sync);

    for (auto n : {async, hiprio, ignore})
    {
        syncL.clear();
        source.send(0, 2, n);
        EXPECT_EQ(syncL.getNumEvents(), 0u);

        tick();
        EXPECT_EQ(syncL.getNumEvents(), 1u);
    }
}

TEST_F(SlotGroupTest, SlotCountLimitsSending)
{
    TestSource small(manager, "small", 1, 0);
    auto* g = small.getSlotGroup(0);

    EXPECT_FALSE(g->sendChangeMessage(0, sync));

    g->setNumSlots(4);
    EXPECT_FALSE(g->sendChangeMessage(4, sync)) << "slot equal to the count";
    EXPECT_TRUE(g->sendChangeMessage(3, sync));

    g->setNumSlots(2);
    EXPECT_EQ(g->getNumSlots(), 4) << "never lowered";

    g->setNumSlots(40);
    EXPECT_EQ(g->getNumSlots(), 32);
    EXPECT_TRUE(g->sendChangeMessage(31, async));
}

TEST_F(SlotGroupTest, FlushWithoutListenersClearsTheMarks)
{
    auto* g = source.getSlotGroup(0);
    g->sendChangeMessage(5, async);

    EXPECT_FALSE(g->flush(async));
    EXPECT_TRUE(g->getPendingSlots(async).isEmpty());

    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, async);
    tick();
    EXPECT_EQ(l.getNumEvents(), 0u);
}

TEST_F(SlotGroupTest, SuspendedQueueKeepsItsMarks)
{
    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, async);

    auto* q = source.getSlotGroup(0)->getListenerQueue(async);
    q->setState(State::Suspended);
    EXPECT_TRUE(q->isBlocked());

    source.send(0, 1, async);
    tick();
    EXPECT_EQ(l.getNumEvents(), 0u);

    source.send(0, 6, async);
    q->setState(State::Running);
    tick();

    const auto events = l.getEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(RecordingListener::slotsOf(events[0]), (std::vector<int>{1, 6}));
}

} // namespace
} // namespace runa::dispatch

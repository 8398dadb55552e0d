/*
 * Checks how listeners register on slots, groups and whole sources, and what each kind of
 * registration delivers. A sync listener is called before a sync send returns, while an async
 * listener waits for the next tick, so the tests assert right after the send or after a tick. The
 * later tests cover the limits and lifetimes: slots above 31, the cap on registrations, and
 * listeners or sources that vanish before or during a delivery.
 */
#include "tests/core/dispatch/DispatchTestHelpers.h"

#include <stdexcept>

namespace runa::dispatch
{
namespace
{

using test::RecordingListener;
using test::TestSource;

constexpr auto send = DispatchType::sendNotification;
constexpr auto sync = DispatchType::sendNotificationSync;
constexpr auto async = DispatchType::sendNotificationAsync;
constexpr auto hiprio = DispatchType::sendNotificationAsyncHiPriority;

class ListenerTest : public test::DispatchFixture
{
protected:
    TestSource source{manager, "src", 3};
};

TEST_F(ListenerTest, SingleSlotAndSlotSetFilterByTheChangedSlots)
{
    RecordingListener single(root), set(root);
    single.addListenerToSingleSlot(source, 0, 5, sync);

    const std::uint8_t slots[] = {4, 5};
    set.addListenerToSlotSet(source, 0, slots, 2, sync);

    // Slot 4 is only in the set and slot 5 is in both registrations, so the two sends tell the
    // filters apart.
    source.send(0, 4, sync);
    EXPECT_EQ(single.getNumEvents(), 0u);
    ASSERT_EQ(set.getNumEvents(), 1u);
    EXPECT_EQ(set.getEvents()[0].type, EventType::ListenerToSlotSet);

    source.send(0, 5, sync);
    ASSERT_EQ(single.getNumEvents(), 1u);
    EXPECT_EQ(single.getEvents()[0].type, EventType::ListenerToSingleSlot);
    EXPECT_EQ(single.getEvents()[0].slotIndex, 5);
}

TEST_F(ListenerTest, SlotSetDeliveryCarriesOnlyTheRegisteredSlots)
{
    RecordingListener set(root);
    const std::uint8_t slots[] = {1, 2};
    set.addListenerToSlotSet(source, 0, slots, 2, async);

    source.send(0, 2, async);
    // Slot 7 changes before the same tick but is not registered. The event carries the changed
    // slots {2, 7} cut down to the registered {1, 2}, which leaves {2}.
    source.send(0, 7, async);
    tick();

    ASSERT_EQ(set.getNumEvents(), 1u);
    EXPECT_EQ(RecordingListener::slotsOf(set.getEvents()[0]), (std::vector<int>{2}));
}

TEST_F(ListenerTest, GroupListsLearnOnlyThatTheirGroupChanged)
{
    RecordingListener l(root);
    const std::uint8_t groups[] = {0, 2};
    l.addListenerToSlotGroups(source, groups, 2, sync);
    // A group list takes one registration for each group in it, which counts towards the
    // listener's limit.
    EXPECT_EQ(l.getNumRegistrations(), 2);

    source.send(2, 3, sync);
    source.send(1, 3, sync); // not registered

    const auto events = l.getEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::ListenerToSlotGroups);
    EXPECT_EQ(events[0].slotGroupIndex, 2);
    // This kind of registration reports the group but no slots. A listener that needs to know the
    // slot has to register in another way.
    EXPECT_TRUE(events[0].changedSlots.isEmpty());
}

TEST_F(ListenerTest, EntriesOfOtherGroupsAndQueuesDoNotFire)
{
    RecordingListener l(root);
    l.addListenerToSingleSlot(source, 0, 3, async);
    l.addListenerToSingleSlot(source, 1, 3, sync);

    // slot 3 of group 1 changes: only the group 1 entry matches
    source.send(1, 3, sync);
    EXPECT_EQ(l.getNumEvents(), 1u);

    l.clear();
    tick(); // the async queue of group 1 has no entry of this listener
    EXPECT_EQ(l.getNumEvents(), 0u);

    // one entry on each of two queues of one group: one call per queue
    RecordingListener both(root);
    both.addListenerToSlotGroup(source, 2, sync);
    both.addListenerToSlotGroup(source, 2, async);
    // A sync send also marks the async queue of the group. The sync entry fires at once and the
    // async entry at the tick, which makes two calls for one change.
    source.send(2, 0, sync);
    EXPECT_EQ(both.getNumEvents(), 1u);
    tick();
    EXPECT_EQ(both.getNumEvents(), 2u);
}

TEST_F(ListenerTest, RegisteringTwiceOnOneQueueGivesOneCallPerEntry)
{
    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, sync);
    l.addListenerToSlotGroup(source, 0, sync);

    // The queue lists the listener once although it has two entries. The entries are what decide
    // the number of calls, so registering twice is not filtered out.
    EXPECT_EQ(source.getSlotGroup(0)->getListenerQueue(sync)->getNumListeners(), 1);

    source.send(0, 0, sync);
    EXPECT_EQ(l.getNumEvents(), 2u);
}

TEST_F(ListenerTest, SlotAbove31IsRejectedBeforeRegistering)
{
    RecordingListener l(root);
    // The valid slot 3 comes first on purpose: the whole list has to be checked before anything is
    // registered, or the exception would leave half a registration behind.
    const std::uint8_t slots[] = {3, 32};

    try
    {
        l.addListenerToSlotSet(source, 0, slots, 2, sync);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "out of bounds");
    }

    EXPECT_EQ(l.getNumRegistrations(), 0);
    EXPECT_FALSE(source.getSlotGroup(0)->getListenerQueue(sync)->hasListeners());
}

TEST_F(ListenerTest, The32ndRegistrationDeliversNothing)
{
    TestSource wide(manager, "wide", 8, 8);
    RecordingListener l(root);

    // 8 groups x 3 queues = 24, then 8 more single slots on group 0's sync queue
    for (int g = 0; g < 8; ++g)
        for (auto n : {sync, async, hiprio})
            l.addListenerToSlotGroup(wide, static_cast<std::uint8_t>(g), n);

    // Seven single slots on top of the 24 group entries make 31, the highest number that is
    // counted.
    for (int s = 0; s < 7; ++s)
        l.addListenerToSingleSlot(wide, 1, static_cast<std::uint8_t>(s), sync);

    EXPECT_EQ(l.getNumRegistrations(), 31);

    l.addListenerToSingleSlot(wide, 1, 7, sync); // the 32nd
    // Going over the limit raises no error. The count just stays at 31, so a caller can notice it
    // only by comparing the count before and after.
    EXPECT_EQ(l.getNumRegistrations(), 31);

    l.clear();
    // Slots 0 to 6 have their own entries, but none of them matches slot 7, so the group entry of
    // group 1 alone can fire.
    wide.send(1, 7, sync);

    // only the group registration of group 1 fires, not the uncounted single slot
    const auto events = l.getEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::ListenerToSlotGroup);
}

TEST_F(ListenerTest, AllSourcesRegistrationCoversTheSourcesOfTheManager)
{
    TestSource second(manager, "second", 1);
    RecordingListener l(root);
    // The sources are taken from the manager at this moment, with one registration for each group
    // on the chosen queue.
    l.addListenerToAllSources(manager, async);

    // group counts: 3 of source, 1 of second
    EXPECT_EQ(l.getNumRegistrations(), 4);

    source.send(2, 1, async);
    second.send(0, 4, async);
    tick();

    // Two groups changed, so two events arrive, one from each source, and neither names a slot.
    const auto events = l.getEvents();
    ASSERT_EQ(events.size(), 2u);

    for (const auto& e : events)
    {
        EXPECT_EQ(e.type, EventType::ListenerToAllSources);
        EXPECT_TRUE(e.changedSlots.isEmpty());
    }

    RecordingListener every(root);
    every.addListenerToAllSources(manager, send);
    // Four groups on three queues make 4 * 3 = 12 registrations.
    EXPECT_EQ(every.getNumRegistrations(), 12) << "send registers on all three queues";
}

TEST_F(ListenerTest, RemoveFromSourceRemovesTheChosenQueues)
{
    RecordingListener l(root);
    l.addListenerToSlotGroup(source, 0, sync);
    l.addListenerToSlotGroup(source, 1, sync);
    l.addListenerToSlotGroup(source, 0, async);

    l.removeFromSource(source, sync);
    EXPECT_EQ(l.getNumRegistrations(), 1);
    EXPECT_FALSE(source.getSlotGroup(0)->getListenerQueue(sync)->hasListeners());

    source.send(0, 0, sync);
    EXPECT_EQ(l.getNumEvents(), 0u);
    // The sync registrations are gone, but the sync send also left a mark for the async queue, and
    // the tick delivers it to the entry that remains.
    tick();
    EXPECT_EQ(l.getNumEvents(), 1u);

    // sendNotification stands for all queues, so this clears whatever the listener still has on
    // the source.
    l.removeFromSource(source, send);
    EXPECT_EQ(l.getNumRegistrations(), 0);
}

TEST_F(ListenerTest, EitherSideMayDieFirst)
{
    auto temporarySource = std::make_unique<TestSource>(manager, "temp");
    auto l = std::make_unique<RecordingListener>(root);
    l->addListenerToSlotGroup(*temporarySource, 0, async);
    // Leaves a mark pending, so that the source is destroyed with a delivery still due.
    temporarySource->send(0, 1, async);

    temporarySource.reset();
    tick(); // the manager no longer knows the source
    EXPECT_EQ(l->getNumEvents(), 0u);
    // The listener still held a connection to the destroyed source; removing its connections must
    // not touch that source.
    l.reset();

    auto other = std::make_unique<RecordingListener>(root);
    other->addListenerToSlotGroup(source, 0, sync);
    other.reset();

    source.send(0, 1, sync); // must not reach the deleted listener
    EXPECT_FALSE(source.getSlotGroup(0)->getListenerQueue(sync)->hasListeners());
}

TEST_F(ListenerTest, ListenerMayRemoveItselfDuringDelivery)
{
    struct SelfRemover : public RecordingListener
    {
        SelfRemover(RootObject& r, Source& s) : RecordingListener(r), source(s) {}

        void slotChanged(const EventData& e) override
        {
            RecordingListener::slotChanged(e);
            // Removes the entry while the queue is in the middle of calling it, so delivery has to
            // tolerate changes to its own list. The second send then finds no listener, and the
            // count stays at 1.
            removeFromSource(source, DispatchType::sendNotification);
        }

        Source& source;
    };

    SelfRemover l(root, source);
    l.addListenerToSlotGroup(source, 0, sync);

    source.send(0, 0, sync);
    source.send(0, 0, sync);
    EXPECT_EQ(l.getNumEvents(), 1u);
}

TEST_F(ListenerTest, SourcesMayComeAndGoInsideADelivery)
{
    // the manager holds its source list while it flushes; a callback on the
    // same thread may still add and remove sources
    struct SourceMaker : public RecordingListener
    {
        SourceMaker(RootObject& r, SourceManager& m) : RecordingListener(r), manager(m) {}

        void slotChanged(const EventData& e) override
        {
            RecordingListener::slotChanged(e);
            // Attaches to the manager here and detaches at the end of the callback, both during
            // the flush that made the call.
            TestSource temporary(manager, "temporary");
            numSourcesSeen = manager.getNumSources();
        }

        SourceManager& manager;
        int numSourcesSeen = 0;
    };

    SourceMaker l(root, manager);
    l.addListenerToSlotGroup(source, 0, async);

    source.send(0, 1, async);
    tick();

    EXPECT_EQ(l.getNumEvents(), 1u);
    // The callback counts the fixture's source and the temporary one; after the tick only the
    // first is left.
    EXPECT_EQ(l.numSourcesSeen, 2);
    EXPECT_EQ(manager.getNumSources(), 1);
}

} // namespace
} // namespace runa::dispatch

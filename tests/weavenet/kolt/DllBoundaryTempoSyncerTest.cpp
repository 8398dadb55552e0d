/*
 * Tests the object that passes tempo, transport and resync messages on to a list of listeners.
 * Messages come in through the listener calls of the syncer, either made directly or by a
 * MainController it is registered with; it stores the latest state, drops tempo and transport
 * messages that change nothing, and tells its items the rest. A newly registered item is told the
 * stored state at once. The last two tests run notifications on a second thread while items or
 * whole syncers are added and removed, which requires deregistering before destruction.
 */
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"

#include "frontend/MainController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace kolt
{
namespace Types
{
namespace
{

/** Counts what it is told. It does not remove itself, so the tests decide
    when it leaves the syncer. */
struct CountingItem : public runa::TempoListener
{
    void tempoChanged(double newTempo) override
    {
        tempo = newTempo;
        ++numTempo;
    }

    void onTransportChange(bool isPlaying, double ppqPosition) override
    {
        playing = isPlaying;
        position = ppqPosition;
        ++numTransport;
    }

    void onResync(double ppqPosition) override
    {
        position = ppqPosition;
        ++numResync;
    }

    double tempo = 0.0;
    bool playing = false;
    // Starts at a value no test sends, so an item that was not told anything differs from one told
    // position 0.
    double position = -1.0;
    int numTempo = 0;
    int numTransport = 0;
    int numResync = 0;
};

class DllBoundaryTempoSyncerTest : public testing::Test
{
protected:
    /** Registers the item and forgets what registering told it. */
    void registerQuietly(CountingItem& item)
    {
        syncer.registerItem(&item);
        // Registering calls back at once with the stored tempo and transport. Clearing the
        // counters lets a test count from 0; the values received stay in the item.
        item.numTempo = item.numTransport = item.numResync = 0;
    }

    // As a fixture member it outlives the items that a test body declares. Several tests let their
    // items go while still listed, so its list may end up holding entries for destroyed items.
    DllBoundaryTempoSyncer syncer;
};

TEST_F(DllBoundaryTempoSyncerTest, StartsAt120AndStopped)
{
    EXPECT_EQ(syncer.getTempo(), 120.0);
    EXPECT_FALSE(syncer.isPlaying());
    EXPECT_EQ(syncer.getPosition(), 0.0);
    EXPECT_EQ(syncer.getNumItems(), 0);
    EXPECT_EQ(syncer.contextPointer, nullptr);
    EXPECT_EQ(syncer.eventStorage, nullptr);
}

TEST_F(DllBoundaryTempoSyncerTest, PassesOnlyChangesOfTempoAndTransport)
{
    CountingItem a, b;
    registerQuietly(a);
    registerQuietly(b);

    // 120 is the tempo the syncer starts with, so this is no change and nobody is told. The
    // stopped transport at position 0 further down is the same case.
    syncer.tempoChanged(120.0);
    EXPECT_EQ(a.numTempo, 0);

    syncer.tempoChanged(121.0);
    for (auto* item : {&a, &b})
    {
        EXPECT_EQ(item->numTempo, 1);
        EXPECT_EQ(item->tempo, 121.0);
    }

    syncer.onTransportChange(false, 0.0);
    EXPECT_EQ(a.numTransport, 0);

    // A new position is enough to count as a transport change, and so is a new play state at the
    // same position.
    syncer.onTransportChange(false, 4.0);
    EXPECT_EQ(a.numTransport, 1);
    EXPECT_EQ(b.position, 4.0);

    syncer.onTransportChange(true, 4.0);
    EXPECT_EQ(b.numTransport, 2);
    EXPECT_TRUE(syncer.isPlaying());

    // a resync is passed on even when the position is the same
    syncer.onResync(4.0);
    syncer.onResync(4.0);
    EXPECT_EQ(a.numResync, 2);
    EXPECT_EQ(syncer.getPosition(), 4.0);
}

TEST_F(DllBoundaryTempoSyncerTest, RegisteringSendsTheStoredStateOnceListed)
{
    syncer.tempoChanged(97.0);
    syncer.onTransportChange(true, 12.5);

    CountingItem item;
    syncer.registerItem(&item);
    EXPECT_EQ(item.tempo, 97.0);
    EXPECT_TRUE(item.playing);
    EXPECT_EQ(item.position, 12.5);
    EXPECT_EQ(syncer.getNumItems(), 1);

    // again: not listed twice, but told again
    syncer.registerItem(&item);
    EXPECT_EQ(syncer.getNumItems(), 1);
    // Registering a second time repeats the message but not the entry. The next tempo change
    // therefore takes the count to 3, where a double entry would make it 4.
    EXPECT_EQ(item.numTempo, 2);
    EXPECT_EQ(item.numTransport, 2);

    syncer.tempoChanged(98.0);
    EXPECT_EQ(item.numTempo, 3);
}

TEST_F(DllBoundaryTempoSyncerTest, SkipsItemsThatWentWithoutRemovingThemselves)
{
    CountingItem survivor;
    auto gone = std::make_unique<CountingItem>();

    registerQuietly(*gone);
    registerQuietly(survivor);
    // Destroys an item that is still listed. The syncer must not call it any more, but its entry
    // stays and is still counted, hence the 2 at the end.
    gone = nullptr;

    syncer.tempoChanged(130.0);
    syncer.onResync(2.0);
    EXPECT_EQ(survivor.numTempo, 1);
    EXPECT_EQ(survivor.numResync, 1);
    EXPECT_EQ(syncer.getNumItems(), 2);
}

TEST_F(DllBoundaryTempoSyncerTest, RemovingMovesTheLastItemIntoTheGap)
{
    CountingItem a, b, c;

    for (auto* item : {&a, &b, &c})
        registerQuietly(*item);

    // Takes out the first of three, so the list has a gap to close. The remaining two must each
    // hear the next change exactly once, neither lost nor told twice.
    syncer.deregisterItem(&a);
    EXPECT_EQ(syncer.getNumItems(), 2);

    syncer.tempoChanged(100.0);
    EXPECT_EQ(a.numTempo, 0);
    EXPECT_EQ(b.numTempo, 1);
    EXPECT_EQ(c.numTempo, 1);

    // removing what is not listed changes nothing
    syncer.deregisterItem(&a);
    EXPECT_EQ(syncer.getNumItems(), 2);

    syncer.deregisterItem(&b);
    syncer.deregisterItem(&c);
    EXPECT_EQ(syncer.getNumItems(), 0);
    syncer.deregisterItem(&c);
    EXPECT_EQ(syncer.getNumItems(), 0);
}

TEST_F(DllBoundaryTempoSyncerTest, ThreeHundredItemsAllHearAChangeAndRemovingAnyKeepsTheOthers)
{
    // The syncer is given raw addresses. Holding the items by pointer keeps those addresses valid
    // when the vector grows.
    std::vector<std::unique_ptr<CountingItem>> items;

    for (int i = 0; i < 300; ++i)
    {
        items.push_back(std::make_unique<CountingItem>());
        registerQuietly(*items.back());
    }

    ASSERT_EQ(syncer.getNumItems(), 300);
    syncer.tempoChanged(150.0);

    for (const auto& item : items)
        EXPECT_EQ(item->numTempo, 1);

    // the first, one beyond the initial room, the last and one in the middle
    for (const int index : {0, 256, 299, 100})
    {
        syncer.deregisterItem(items[static_cast<size_t>(index)].get());
        // Marks the item as removed. If it were still told the next tempo, its count would become
        // -999 and fail the last check.
        items[static_cast<size_t>(index)]->numTempo = -1000;
    }

    EXPECT_EQ(syncer.getNumItems(), 296);
    syncer.tempoChanged(151.0);

    for (const auto& item : items)
        EXPECT_TRUE(item->numTempo == 2 || item->numTempo == -1000);
}

TEST_F(DllBoundaryTempoSyncerTest, CarriesTheControllersTempoToItsItems)
{
    runa::MainController mc;
    // Set before the syncer is added, so the values found in it below come from being registered
    // with the controller and not from a later change.
    mc.setBpm(88.0);
    mc.setHostTransport(true, 3.0);

    // a host registers its syncer for its whole life
    mc.addTempoListener(&syncer);
    EXPECT_EQ(syncer.getTempo(), 88.0);
    EXPECT_TRUE(syncer.isPlaying());
    EXPECT_EQ(syncer.getPosition(), 3.0);

    CountingItem item;
    syncer.registerItem(&item);
    EXPECT_EQ(item.tempo, 88.0);

    mc.setBpm(132.0);
    EXPECT_EQ(item.tempo, 132.0);

    mc.setHostTransport(false, 7.0);
    EXPECT_FALSE(item.playing);
    EXPECT_EQ(item.position, 7.0);

    // Cuts the chain between controller and syncer. The item is still registered with the syncer,
    // but the 60 no longer gets that far.
    mc.removeTempoListener(&syncer);
    mc.setBpm(60.0);
    EXPECT_EQ(item.tempo, 132.0);
}

TEST_F(DllBoundaryTempoSyncerTest, NotificationsAndRegistrationsMayOverlap)
{
    struct AtomicItem : public runa::TempoListener
    {
        void tempoChanged(double) override { ++numTempo; }
        // Atomic because the notifier thread counts up while the test's own thread registers
        // items, which calls tempoChanged as well.
        std::atomic<int> numTempo{0};
    };

    AtomicItem resident;
    syncer.registerItem(&resident);

    std::atomic<bool> stop{false};

    std::thread notifier(
        [&]
        {
            // Alternates between 100 and 101, since a repeated tempo would be dropped and no item
            // would be visited.
            for (int i = 0; !stop.load(); ++i)
                syncer.tempoChanged(100.0 + (i % 2));
        });

    for (int i = 0; i < 200; ++i)
    {
        AtomicItem visitor;
        syncer.registerItem(&visitor);
        // The visitor is destroyed right after this call, so once it returns no notification on
        // the other thread may still be using the item.
        syncer.deregisterItem(&visitor);
    }

    stop.store(true);
    notifier.join();

    EXPECT_EQ(syncer.getNumItems(), 1);
    EXPECT_GT(resident.numTempo.load(), 0);
}

TEST_F(DllBoundaryTempoSyncerTest, BlocksMayNotifyWhileHostsComeAndGo)
{
    struct AtomicItem : public runa::TempoListener
    {
        void tempoChanged(double newTempo) override { tempo.store(newTempo); }
        std::atomic<double> tempo{0.0};
    };

    runa::MainController mc;
    std::atomic<bool> stop{false};

    // renders blocks the way the front end does: notifications run while
    // the block holds the audio lock
    std::thread audio(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                // Only tries the lock. When the other thread holds it, this block is skipped and
                // the next one tries again.
                const juce::ScopedTryLock sl(mc.getLock());

                if (!sl.isLocked())
                    continue;

                mc.setBpm(100.0 + (i % 7));
                mc.setHostTransport((i % 3) == 0, i * 0.25);
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        DllBoundaryTempoSyncer hostSyncer;
        mc.addTempoListener(&hostSyncer);

        AtomicItem item;
        hostSyncer.registerItem(&item);
        // Registering sends the stored tempo before it returns, so the value is set even if no
        // block has run yet.
        EXPECT_GT(item.tempo.load(), 0.0);
        hostSyncer.deregisterItem(&item);

        // The syncer has to leave the controller before it is destroyed at the end of this pass,
        // because the audio thread may be notifying at that moment.
        mc.removeTempoListener(&hostSyncer);
    }

    stop.store(true);
    // The thread uses mc and stop by reference, so it has to end before they go out of scope.
    audio.join();

    EXPECT_EQ(mc.getNumTempoListeners(), 0);
}

} // namespace
} // namespace Types
} // namespace kolt

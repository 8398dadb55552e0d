/*
 * Checks a clock that reports at most one grid event per audio block, driven either by its own
 * sample counter or by the position a host reports. The cases request a start or stop with
 * changeState(), feed blocks through processAndCheckGrid() or updateFromExternalPlayHead(), and
 * compare the answers as short strings. The fixture picks a rate and tempo that make a quarter
 * exactly 1000 samples, so expected timestamps can be worked out by hand. The last two cases run
 * thousands of blocks, one to count allocations and one while a second thread calls the setters.
 */
#include "frontend/MasterClock.h"
#include "core/util/TempoSyncer.h"
#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using SyncMode = MasterClock::SyncMode;
using PositionInfo = MasterClock::PositionInfo;

PositionInfo hostAt(double ppq, bool playing, double bpm = 120.0)
{
    PositionInfo p;
    // Fills the fields that are not set below, so that each block starts from defined values.
    p.resetToDefault();
    p.ppqPosition = ppq;
    p.isPlaying = playing;
    p.bpm = bpm;
    return p;
}

/** "-" for no event, else "index@timestamp" with " first" and " resync". */
std::string describe(const MasterClock::GridInfo& g)
{
    std::string s = g.isGridEvent ? std::to_string(g.gridIndex) + "@" + std::to_string(g.timestamp) : "";

    if (g.isFirstGridEvent)
        s += " first";

    // A resync can come without a grid event, so the space is added only if there is text before
    // it.
    if (g.isResync)
        s += s.empty() ? "resync" : " resync";

    return s.empty() ? "-" : s;
}

/** A clock whose quarter-note grid is 1000 samples long (2000 Hz, 120 bpm). */
struct MasterClockTest : public ::testing::Test
{
    // At 120 bpm a quarter lasts half a second, which is 1000 samples at 2000 Hz.
    MasterClockTest()
    {
        TempoSyncer::initTempoData();
        clock.prepareToPlay(2000.0, 512);
    }

    // The default host is stopped at 0, so the events come from the internal counter alone. The
    // clock keeps its state, so a second call goes on where the first one ended.
    std::vector<std::string> runInternal(int numBlocks, const PositionInfo& info = hostAt(0.0, false))
    {
        std::vector<std::string> r;

        for (int i = 0; i < numBlocks; ++i)
            r.push_back(describe(clock.processAndCheckGrid(512, info)));

        return r;
    }

    MasterClock clock;
};

TEST_F(MasterClockTest, InternalStartKeepsTheGridUniform)
{
    clock.setSyncMode(SyncMode::InternalOnly);
    clock.setClockGrid(true, 5);
    ASSERT_EQ(clock.getSamplesPerGrid(), 1000);
    ASSERT_TRUE(clock.changeState(100, true, true));

    // grid points at 100, 1100, 2100, 3100: one event per block, the first marked
    EXPECT_EQ(runInternal(7), (std::vector<std::string>{"0@100 first", "-", "1@76", "-", "2@52", "-", "3@28"}));
    EXPECT_TRUE(clock.isPlaying());
    // The start came 100 samples into the first block, so the counter is that much behind the
    // samples processed: 3584 - 100 = 3484.
    EXPECT_EQ(clock.createInternalPlayHead().timeInSamples, 7 * 512 - 100);

    // a marked sync point and a stop
    clock.setNextGridIsFirst();
    // These blocks start at 3584 and 4096, and grid point 4 lies at 4100. The first block has no
    // event, so the mark set above waits for the second one, where 4100 - 4096 = 4.
    EXPECT_EQ(runInternal(2), (std::vector<std::string>{"-", "4@4 first"}));
    EXPECT_TRUE(clock.changeState(0, true, false));
    EXPECT_EQ(runInternal(2), (std::vector<std::string>{"-", "-"}));
    EXPECT_FALSE(clock.isPlaying());
}

TEST_F(MasterClockTest, GridOffOrShorterThanABlock)
{
    clock.setSyncMode(SyncMode::InternalOnly);
    clock.changeState(0, true, true);

    // without a grid the clock still counts
    EXPECT_EQ(runInternal(3), (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(clock.createInternalPlayHead().timeInSamples, 3 * 512);

    // a 1/64T grid is 41 samples: one event per block, never more
    clock.setClockGrid(true, 18);
    // A sixty-fourth is 1000 / 16 = 62.5 samples; the triplet is two thirds of that, 41.67, cut
    // down to 41.
    EXPECT_EQ(clock.getSamplesPerGrid(), 41);
    const auto events = runInternal(4);
    // About twelve grid points fall into a block of 512 samples, yet the index goes up by only one
    // per block.
    EXPECT_EQ(events[0], "1@0");
    EXPECT_EQ(events[3], "4@0");

    // a tempo no grid length can follow, and no sample rate: at least 1
    clock.setBpm(1.0e12);
    // A grid step at this tempo is far shorter than one sample; the length stops at 1 instead of
    // being cut down to 0.
    EXPECT_EQ(clock.getSamplesPerGrid(), 1);
    clock.prepareToPlay(0.0, 512);
    EXPECT_EQ(clock.getSamplesPerGrid(), 1);

    clock.setSyncMode(SyncMode::SyncInternal);
    // No answers are compared: the blocks only have to run through with the shortest grid and a
    // host of the same extreme tempo.
    EXPECT_NO_FATAL_FAILURE(runInternal(2, hostAt(3.0, true, 1.0e12)));
}

TEST_F(MasterClockTest, StateRequestsFollowTheModes)
{
    struct Case
    {
        SyncMode mode;
        int currentState; // reached first: 0, or 1 by an internal start, or 2 by a host start
        bool internalClock;
        bool start;
        // What changeState() must return. The state after the request is not looked at.
        bool accepted;
    };

    // The two Prefer modes mirror each other: a playing internal clock refuses a host start in
    // PreferInternal but gives way to it in PreferExternal. SyncInternal turns down the host's
    // start and stop alike, and a clock that already plays refuses a second start of its own kind.
    const Case cases[] = {
        {SyncMode::Inactive, 0, true, true, false},       {SyncMode::Inactive, 0, false, true, false},
        {SyncMode::ExternalOnly, 0, true, true, true},    {SyncMode::ExternalOnly, 2, true, true, false},
        {SyncMode::ExternalOnly, 2, false, false, true},  {SyncMode::InternalOnly, 0, true, true, true},
        {SyncMode::InternalOnly, 1, true, true, false},   {SyncMode::PreferInternal, 1, false, true, false},
        {SyncMode::PreferInternal, 0, false, true, true}, {SyncMode::PreferExternal, 2, true, true, false},
        {SyncMode::PreferExternal, 1, false, true, true}, {SyncMode::SyncInternal, 1, false, false, false},
        {SyncMode::SyncInternal, 1, false, true, false},  {SyncMode::SyncInternal, 1, true, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << MasterClock::getSyncModeName(c.mode) << " in state " << c.currentState
                                        << (c.internalClock ? " internal" : " external")
                                        << (c.start ? " start" : " stop"));
        MasterClock m;
        m.setSyncMode(SyncMode::PreferExternal); // reaches every state

        if (c.currentState == 1)
            m.changeState(0, true, true);
        else if (c.currentState == 2)
            m.changeState(0, false, true);

        // The state is read only after a block has run. The stopped host of that block must not
        // end state 2.
        m.processAndCheckGrid(64, hostAt(0.0, false));
        ASSERT_EQ(m.getCurrentState(), c.currentState);

        // The mode under test comes last because it could refuse the start that leads to the
        // wanted state; Inactive, for one, refuses both kinds.
        m.setSyncMode(c.mode);
        EXPECT_EQ(m.changeState(10, c.internalClock, c.start), c.accepted);
    }
}

TEST_F(MasterClockTest, HostTakesOverOnlyWhereTheModeLetsIt)
{
    // PreferInternal: the host start is ignored while the internal clock plays
    clock.setSyncMode(SyncMode::PreferInternal);
    clock.setClockGrid(true, 5);
    clock.changeState(0, true, true);
    runInternal(1);
    // The clock has counted 512 samples while the host reports 0, so the position goes backwards:
    // a resync without a grid event.
    EXPECT_EQ(describe(clock.updateFromExternalPlayHead(hostAt(0.0, true), 512)), "resync") << "behind the clock";
    EXPECT_EQ(clock.getCurrentState(), MasterClock::InternalClockPlay);

    // PreferExternal: it takes over with a first grid event at index 0
    clock.setSyncMode(SyncMode::PreferExternal);
    // The answer tells the caller which method the block needs: false means
    // updateFromExternalPlayHead(), true means processAndCheckGrid().
    EXPECT_FALSE(clock.shouldCreateInternalInfo(hostAt(0.0, true)));
    EXPECT_EQ(describe(clock.updateFromExternalPlayHead(hostAt(0.0, true), 512)), "0@0 first");
    EXPECT_EQ(clock.getCurrentState(), MasterClock::ExternalClockPlay);

    // the host stops: the internal clock goes on unless told to stop too
    EXPECT_EQ(describe(clock.updateFromExternalPlayHead(hostAt(0.5, false), 512)), "-");
    EXPECT_EQ(clock.getCurrentState(), MasterClock::InternalClockPlay);

    // The same order of starts and stops with the option switched on, which now ends in Stopped.
    MasterClock stopping;
    stopping.setSyncMode(SyncMode::PreferExternal);
    stopping.setStopInternalClockOnExternalStop(true);
    stopping.changeState(0, true, true);
    stopping.processAndCheckGrid(512, hostAt(0.0, false));
    stopping.updateFromExternalPlayHead(hostAt(0.0, true), 512);
    stopping.updateFromExternalPlayHead(hostAt(0.5, false), 512);
    EXPECT_EQ(stopping.getCurrentState(), MasterClock::Stopped);
}

TEST_F(MasterClockTest, SyncInternalFollowsTheHostPosition)
{
    clock.setSyncMode(SyncMode::SyncInternal);
    clock.setClockGrid(true, 5);
    clock.changeState(0, true, true);
    runInternal(1);
    EXPECT_FALSE(clock.changeState(0, false, false)) << "a host stop is refused";

    // quarter 10.25 of the host is sample 10250: the next grid point is 750 away
    EXPECT_EQ(describe(clock.processAndCheckGrid(512, hostAt(10.25, true))), "-");
    // The counter is first moved to the host's position and then advanced by the block.
    EXPECT_EQ(clock.createInternalPlayHead().timeInSamples, 10250 + 512);
    // The point at 11000 lies 11000 - 10762 = 238 samples into the block. Its index is 1 and not
    // 11: it follows on from event 0 of the start and is not taken from the host's position.
    EXPECT_EQ(describe(clock.processAndCheckGrid(512, hostAt(10.762, true))), "1@238");

    // a stopped host leaves the internal clock running on its own
    EXPECT_EQ(describe(clock.processAndCheckGrid(512, hostAt(0.0, false))), "-");
    EXPECT_EQ(clock.createInternalPlayHead().timeInSamples, 10762 + 1024);
}

TEST_F(MasterClockTest, ExternalClockSnapsResyncsAndCountsGridPoints)
{
    clock.setSyncMode(SyncMode::ExternalOnly);
    clock.setClockGrid(true, 5);

    struct Step
    {
        double ppq;
        bool playing;
        const char* expected;
    };

    // a quarter is 1000 samples: a block is 0.512 quarters
    const Step steps[] = {
        {4.1, true, "4@0 first resync"},   // within 0.2 of a grid point: snapped
        {4.612, true, "5@388"},            //
        {5.124, true, "-"},                //
        {2.0, true, "resync"},             // backwards
        {2.512, true, "3@488"},            //
        {5.1, true, "resync"},             // 3 blocks or more forwards
        {5.1, false, "-"},                 // stopped
        {7.5, true, "8@500 first resync"}, // restarted off the grid: the next point is first
        {8.012, true, "-"},                //
        {8.524, true, "9@476"},            //
        {100.0, false, "-"},               // a jump while stopped
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.ppq);
        EXPECT_EQ(describe(clock.updateFromExternalPlayHead(hostAt(s.ppq, s.playing), 512)), s.expected);
    }

    // Inactive: nothing at all
    clock.setSyncMode(SyncMode::Inactive);
    EXPECT_EQ(describe(clock.updateFromExternalPlayHead(hostAt(0.0, true), 512)), "-");
    EXPECT_EQ(describe(clock.processAndCheckGrid(512, hostAt(0.0, true))), "-");
    EXPECT_EQ(clock.getPPQPosition(0), 0.0);
}

TEST_F(MasterClockTest, PositionsAndTempo)
{
    clock.prepareToPlay(44100.0, 512);
    clock.setSyncMode(SyncMode::InternalOnly);
    clock.changeState(0, true, true);

    for (int i = 0; i < 3; ++i)
        clock.processAndCheckGrid(441, hostAt(0.0, false)); // 30 ms

    const auto p = clock.createInternalPlayHead();
    EXPECT_TRUE(p.isPlaying);
    EXPECT_EQ(p.timeInSamples, 1323);
    // 1323 samples at 44100 Hz are 0.03 s, and a quarter lasts 0.5 s: 0.03 / 0.5 = 0.06.
    EXPECT_FLOAT_EQ(static_cast<float>(p.ppqPosition), 0.06f);
    EXPECT_DOUBLE_EQ(clock.getPPQPosition(0), 1323.0 / 22050.0);
    // The argument is taken off the position in samples, so 1323 - 1323 leaves 0.
    EXPECT_DOUBLE_EQ(clock.getPPQPosition(1323), 0.0);

    // 10.5 ms reads as 10 ms
    MasterClock ms;
    ms.setSyncMode(SyncMode::InternalOnly);
    ms.changeState(0, true, true);
    ms.processAndCheckGrid(463, hostAt(0.0, false));
    // Cut to 10 ms the position is 0.01 / 0.5 = 0.02 quarters; the uncut time would give about
    // 0.021.
    EXPECT_FLOAT_EQ(static_cast<float>(ms.createInternalPlayHead().ppqPosition), 0.02f);

    struct Case
    {
        double host, internal;
        bool link;
        SyncMode mode;
        double expected;
    };

    // Without the link the internal tempo wins if there is one, then the host's, then 120; in
    // these rows -1 and 0 count as no tempo. With the link the mode decides: 140 from the host in
    // Inactive, ExternalOnly and PreferExternal, 90 in the other three.
    const Case cases[] = {
        {-1.0, 0.0, false, SyncMode::Inactive, 120.0},        {-1.0, 80.0, false, SyncMode::Inactive, 80.0},
        {140.0, 0.0, false, SyncMode::Inactive, 140.0},       {140.0, 90.0, false, SyncMode::Inactive, 90.0},
        {140.0, 90.0, true, SyncMode::Inactive, 140.0},       {140.0, 90.0, true, SyncMode::ExternalOnly, 140.0},
        {140.0, 90.0, true, SyncMode::PreferExternal, 140.0}, {140.0, 90.0, true, SyncMode::InternalOnly, 90.0},
        {140.0, 90.0, true, SyncMode::SyncInternal, 90.0},    {140.0, 90.0, true, SyncMode::PreferInternal, 90.0},
    };

    for (const auto& c : cases)
    {
        MasterClock m;
        m.setLinkBpmToSyncMode(c.link);
        m.setSyncMode(c.mode);
        EXPECT_EQ(m.getBpmToUse(c.host, c.internal), c.expected)
            << c.host << " / " << c.internal << " in " << MasterClock::getSyncModeName(c.mode);
    }

    // a linked tempo in an internal mode does not follow the block's tempo
    MasterClock linked;
    linked.setSyncMode(SyncMode::InternalOnly);
    linked.setLinkBpmToSyncMode(true);
    linked.setBpm(90.0);
    linked.processAndCheckGrid(64, hostAt(0.0, false, 150.0));
    EXPECT_EQ(linked.getBpm(), 90.0);
    linked.setLinkBpmToSyncMode(false);
    linked.processAndCheckGrid(64, hostAt(0.0, false, 150.0));
    EXPECT_EQ(linked.getBpm(), 150.0);
}

TEST_F(MasterClockTest, TenThousandBlocksAllocateNothing)
{
    clock.setClockGrid(true, 11);
    long allocations = 0;

    {
        // The counter has a scope of its own and its result is copied out, so that nothing the
        // expectation allocates is counted.
        test::ScopedAllocationCounter counter;

        for (int i = 0; i < 10000; ++i)
        {
            // A mode holds for 1000 blocks, long enough for the requests and the host's starts and
            // stops below to meet it.
            clock.setSyncMode(i / 1000 % 6);

            // The requests go round in fours: internal start, external start, internal stop,
            // external stop. At i = 97 the quotients are 1 and 0, which is an external start.
            if (i % 97 == 0)
                clock.changeState(i % 512, (i / 97) % 2 == 0, (i / 194) % 2 == 0);

            const auto host = hostAt(i * 0.256, (i / 300) % 2 == 0);

            if (clock.shouldCreateInternalInfo(host))
            {
                clock.processAndCheckGrid(512, host);
                auto internal = clock.createInternalPlayHead();
                clock.checkInternalClockForExternalStop(internal, host);
            }
            else
            {
                clock.updateFromExternalPlayHead(host, 512);
            }

            clock.setBpm(clock.getBpmToUse(120.0 + i % 3, -1.0));
        }

        allocations = counter.getNumAllocations();
    }

    EXPECT_EQ(allocations, 0);
}

TEST_F(MasterClockTest, SettersFromAnotherThreadWhileBlocksRun)
{
    std::atomic<bool> done{false};

    std::thread setter(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                clock.setSyncMode(i % 6);
                clock.setClockGrid(i % 2 == 0, i % 20);
                clock.setBpm(60.0 + i % 100);
                clock.changeState(i % 300, i % 3 != 0, i % 2 == 0);
                clock.setNextGridIsFirst();
                clock.setLinkBpmToSyncMode(i % 5 == 0);
                clock.setStopInternalClockOnExternalStop(i % 7 == 0);
                clock.getPPQPosition(0);
            }
        });

    for (int i = 0; i < 20000; ++i)
    {
        const auto host = hostAt(i * 0.01, i % 1000 < 500);
        const auto g = clock.shouldCreateInternalInfo(host) ? clock.processAndCheckGrid(256, host)
                                                            : clock.updateFromExternalPlayHead(host, 256);
        // A mode or grid changed in mid-block must not put an event past the block's end. The
        // check is not fatal on purpose: returning early would destroy a thread that is still
        // joinable, which ends the program.
        EXPECT_LT(g.timestamp, 256);
    }

    // The thread uses the local flag and the fixture's clock, so it has to finish before either
    // goes away.
    done.store(true);
    setter.join();
}

} // namespace
} // namespace runa

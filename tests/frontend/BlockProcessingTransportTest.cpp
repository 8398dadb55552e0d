/*
 * Runs audio blocks through a controller with a scripted play head and checks what its listeners
 * are told about tempo, transport, signature, beats and grid. A test sets the play head's fields
 * and runs a block on its own thread, so the recorder's strings and the last position can be read
 * straight afterwards. What a block reports depends on what the previous block stored, so many
 * tests run one block first and clear the recorder before the part they check. The last tests call
 * a MasterClock directly, without a controller.
 */
#include "frontend/MasterClock.h"
#include "tests/frontend/BlockProcessingTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runa
{
namespace
{

using test::BlockController;
using test::makeConstantBuffer;
using test::TransportRecorder;
using SyncMode = MasterClock::SyncMode;

// At 120 beats per minute a quarter lasts half a second, which is 22050 samples at this rate; the
// expected positions below are built on that.
constexpr double SampleRate = 44100.0;
constexpr int BlockSize = 512;

/** A prepared controller whose blocks run on the calling thread. */
struct TransportState
{
    TransportState() { mc.prepareToPlay(SampleRate, BlockSize); }

    // The rendered samples are thrown away; only the effect on the listeners, the last position
    // and the clock counts.
    void runBlock(int numSamples = BlockSize)
    {
        auto b = makeConstantBuffer(numSamples);
        juce::MidiBuffer midi;
        mc.processBlockCommon(b, midi);
    }

    /** Adds the listener and forgets the state it is told on adding. */
    void listen()
    {
        mc.addTempoListener(&recorder);
        recorder.calls.clear();
    }

    // Declared before the recorder, so the recorder is destroyed first. A test that adds the
    // recorder therefore takes it out again before it ends.
    BlockController mc;
    TransportRecorder recorder;
};

// Keeps the state apart from the test base, so that a loop can also build a new TransportState for
// each of its cases.
struct TransportFixture : public TransportState, public ::testing::Test
{
};

TEST(BlockProcessingTransport, HostTransportAndSignatureChangesAreTold)
{
    struct Case
    {
        SyncMode mode;
        std::vector<std::string> calls;
    };

    // an inactive clock reports no resync; one that follows the host does,
    // first in its block, for a start away from 0 and for a jump
    const Case cases[] = {
        {SyncMode::Inactive, {"play 2", "signature 3/4", "stop 16"}},
        {SyncMode::ExternalOnly, {"resync 2", "play 2", "resync 16", "signature 3/4", "stop 16"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(MasterClock::getSyncModeName(c.mode));
        TransportState f;
        f.mc.getMasterClock().setSyncMode(c.mode);
        // Stores a stopped 4/4 position at 120 as the starting point, so the calls recorded later
        // are changes against it.
        f.runBlock();
        f.listen();

        f.mc.playHead.playing = true;
        f.mc.playHead.ppq = 2.0;
        f.runBlock();

        // 512 samples are 512 / 22050, about 0.023 quarters, so the host stands exactly where the
        // last block ended and no resync is due.
        f.mc.playHead.ppq = 2.0 + BlockSize / (SampleRate * 0.5); // continuous: nothing
        f.runBlock();

        // Signature and jump fall into the same block: the clock that follows the host gives
        // "resync 16" before "signature 3/4", the inactive one gives the signature alone.
        f.mc.playHead.numerator = 3;
        f.mc.playHead.ppq = 16.0; // a jump
        f.runBlock();

        // The position stays at 16, which is why the stop is told with 16 and the host info holds
        // it too.
        f.mc.playHead.playing = false;
        f.runBlock();

        EXPECT_EQ(f.recorder.calls, c.calls);

        auto* info = f.mc.getHostInfoObject();
        EXPECT_FALSE(static_cast<bool>(info->getProperty("isPlaying")));
        EXPECT_EQ(static_cast<double>(info->getProperty("ppqPosition")), 16.0);
        f.mc.removeTempoListener(&f.recorder);
    }
}

TEST_F(TransportFixture, TempoComesFromHostOverrideAndSyncMode)
{
    struct Case
    {
        double hostTempo;
        double overrideTempo;
        bool link;
        SyncMode mode;
        double expected;
    };

    // An override of -1 means none. Without the link an override beats the host; with it the sync
    // mode chooses, and of the linked rows only PreferInternal takes the 100. A host tempo of 0
    // without an override ends at 120.
    const Case cases[] = {
        {90.0, -1.0, false, SyncMode::Inactive, 90.0},       {90.0, 100.0, false, SyncMode::Inactive, 100.0},
        {90.0, 100.0, true, SyncMode::Inactive, 90.0},       {90.0, 100.0, true, SyncMode::ExternalOnly, 90.0},
        {90.0, 100.0, true, SyncMode::PreferExternal, 90.0}, {90.0, 100.0, true, SyncMode::PreferInternal, 100.0},
        {0.0, -1.0, false, SyncMode::Inactive, 120.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // A new controller for each row, so no tempo or clock option carries over from the row
        // before.
        BlockController m;
        m.prepareToPlay(SampleRate, BlockSize);
        m.playHead.bpm = c.hostTempo;
        m.tempoSetting.store(c.overrideTempo);
        m.getMasterClock().setLinkBpmToSyncMode(c.link);
        m.getMasterClock().setSyncMode(c.mode);

        auto b = makeConstantBuffer(BlockSize);
        juce::MidiBuffer midi;
        m.processBlockCommon(b, midi);

        EXPECT_EQ(m.getBpm(), c.expected);
        EXPECT_EQ(m.getMasterClock().getBpm(), c.expected);
    }
}

TEST_F(TransportFixture, OverrideWithoutAHostPlayHead)
{
    struct Case
    {
        double setting;
        double expected;
    };

    // Only a setting above zero counts here: 77 is used, while -1 and 0 both fall back to 120.
    for (const auto& c : {Case{77.0, 77.0}, Case{-1.0, 120.0}, Case{0.0, 120.0}})
    {
        BlockController m;
        // The controller now hands out a null play head, unlike a play head that is there but
        // gives no position.
        m.usePlayHead = false;
        m.tempoSetting.store(c.setting);
        m.prepareToPlay(SampleRate, 64);

        auto b = makeConstantBuffer(64);
        juce::MidiBuffer midi;
        m.processBlockCommon(b, midi);
        EXPECT_EQ(m.getBpm(), c.expected) << c.setting;
    }
}

TEST_F(TransportFixture, TempoChangesAreToldOnce)
{
    runBlock();
    listen();

    mc.playHead.bpm = 140.0;
    runBlock();
    // A second block at the same 140 must add no call.
    runBlock();
    mc.playHead.bpm = 141.5;
    runBlock();

    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"tempo 140", "tempo 141.5"}));
    mc.removeTempoListener(&recorder);
}

TEST_F(TransportFixture, NoHostAnswerKeepsTheDefaultsWithoutTelling)
{
    mc.playHead.playing = true;
    mc.playHead.ppq = 4.0;
    runBlock();
    listen();

    mc.playHead.answers = false;
    runBlock();

    EXPECT_TRUE(recorder.calls.empty()) << "the default position is stored silently";
    EXPECT_FALSE(mc.getLastPosition().isPlaying);
    EXPECT_EQ(mc.getLastPosition().bpm, 120.0);
    EXPECT_EQ(mc.getBpm(), 120.0) << "the host gives no tempo: 120";

    // The unanswered block stored a stopped position, so the unchanged host now looks like a new
    // start and "play 4" is told. Tempo and signature equal the defaults and stay silent.
    mc.playHead.answers = true;
    runBlock();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"play 4"}));
    mc.removeTempoListener(&recorder);
}

TEST_F(TransportFixture, NewBarsInThreeFourWithoutABarStartFollowTheDenominator)
{
    TransportRecorder beats;
    mc.addMusicalUpdateListener(&beats);
    mc.addMusicalUpdateListener(&beats); // once only
    EXPECT_EQ(mc.getNumMusicalUpdateListeners(), 1);

    mc.playHead.playing = true;
    mc.playHead.numerator = 3;
    mc.playHead.denominator = 4;
    // A bar start that stays at 0 gives no help, so bars are counted from the denominator: with 4
    // they fall on beats 4 and 8, not on 3, 6 and 9 as the numerator would have it.
    mc.playHead.lastBarStart = 0.0;

    for (int beat = 1; beat <= 9; ++beat)
    {
        mc.playHead.ppq = beat;
        runBlock();
    }

    const std::vector<std::string> expected = {"beat 1", "beat 2", "beat 3",     "beat 4 bar", "beat 5",
                                               "beat 6", "beat 7", "beat 8 bar", "beat 9"};
    EXPECT_EQ(beats.calls, expected);

    mc.removeMusicalUpdateListener(&beats);
    EXPECT_EQ(mc.getNumMusicalUpdateListeners(), 0);
}

TEST_F(TransportFixture, NewBarFromTheReportedBarStart)
{
    TransportRecorder beats;
    mc.addMusicalUpdateListener(&beats);
    mc.playHead.playing = true;
    mc.playHead.numerator = 3;

    // bars of three quarters starting at 3, 6, 9
    for (int beat = 3; beat <= 7; ++beat)
    {
        mc.playHead.ppq = beat;
        // The integer division rounds down to the bar: beats 3, 4 and 5 give 3, beats 6 and 7 give
        // 6. A beat is a new bar when it meets that start.
        mc.playHead.lastBarStart = (beat / 3) * 3;
        runBlock();
    }

    const std::vector<std::string> expected = {"beat 3 bar", "beat 4", "beat 5", "beat 6 bar", "beat 7"};
    EXPECT_EQ(beats.calls, expected);
    mc.removeMusicalUpdateListener(&beats);
}

TEST_F(TransportFixture, InternalClockDrivesTheTransportWithItsGrid)
{
    TransportRecorder grid;
    // Beats and grid events go to this listener list, transport changes to the tempo listeners,
    // hence two recorders.
    mc.addMusicalUpdateListener(&grid);
    listen();

    auto& clock = mc.getMasterClock();
    clock.setSyncMode(SyncMode::InternalOnly);
    clock.setClockGrid(true, 5); // a grid event every quarter: 22050 samples at 120
    // The start lies 100 samples into the next block, so the first grid event carries offset 100.
    ASSERT_TRUE(clock.changeState(100, true, true));

    // Keeps the entries that begin with "grid", since the same recorder also takes beats.
    const auto gridCalls = [&grid]
    {
        std::vector<std::string> r;

        for (const auto& c : grid.calls)
            if (c.rfind("grid", 0) == 0)
                r.push_back(c);

        return r;
    };

    runBlock();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].substr(0, 5), "play ");
    EXPECT_EQ(gridCalls(), (std::vector<std::string>{"grid 0 @100 first"}));

    // 22050 samples later the next grid event: block 43 holds sample 22150
    grid.calls.clear();

    for (int i = 1; i <= 43; ++i)
        runBlock();

    // Block 43 starts at sample 43 * 512 = 22016, so the event at 22150 has offset 134 in it.
    EXPECT_EQ(gridCalls(), (std::vector<std::string>{"grid 1 @" + std::to_string(22150 - 43 * BlockSize)}));
    EXPECT_TRUE(mc.getLastPosition().isPlaying);
    // the internal position moves in whole milliseconds: 1/500 of a quarter
    EXPECT_NEAR(mc.getLastPosition().ppqPosition, (44 * BlockSize - 100) / 22050.0, 0.002);

    recorder.calls.clear();
    clock.changeState(0, true, false);
    runBlock();
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].substr(0, 5), "stop ");

    mc.removeTempoListener(&recorder);
    mc.removeMusicalUpdateListener(&grid);
}

TEST_F(TransportFixture, SendTransportTellsPositionZero)
{
    // No block has run yet; the two calls below reach the listeners directly.
    listen();
    mc.sendTransportToListeners(true);
    mc.sendTransportToListeners(false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"play 0", "stop 0"}));
    mc.removeTempoListener(&recorder);
}

TEST(MasterClock, WhoDrivesTheTransport)
{
    struct Case
    {
        SyncMode mode;
        bool hostPlaying;
        bool usesHost;
        bool drives;
    };

    // PreferExternal lets the internal clock drive only while the host is stopped. PreferInternal
    // and SyncInternal drive even beside a playing host, yet still accept it; InternalOnly is the
    // one row that refuses it.
    const Case cases[] = {
        {SyncMode::Inactive, false, true, false},      {SyncMode::ExternalOnly, false, true, false},
        {SyncMode::InternalOnly, true, false, true},   {SyncMode::PreferInternal, true, true, true},
        {SyncMode::PreferExternal, false, true, true}, {SyncMode::PreferExternal, true, true, false},
        {SyncMode::SyncInternal, true, true, true},
    };

    for (const auto& c : cases)
    {
        MasterClock clock;
        clock.setSyncMode(c.mode);
        juce::AudioPlayHead::CurrentPositionInfo host;
        host.resetToDefault();
        host.isPlaying = c.hostPlaying;

        EXPECT_EQ(clock.allowExternalSync(), c.usesHost) << MasterClock::getSyncModeName(c.mode);
        EXPECT_EQ(clock.shouldCreateInternalInfo(host), c.drives) << MasterClock::getSyncModeName(c.mode);
    }
}

TEST(MasterClock, ResetReturnsToTheInitialState)
{
    MasterClock clock;
    EXPECT_EQ(clock.getClockGrid(), MasterClock::DefaultGridTempoIndex);
    EXPECT_EQ(clock.getSampleRate(), 44100.0);
    EXPECT_EQ(clock.getBpm(), 120.0);
    EXPECT_EQ(clock.getBlockSize(), 512);

    juce::AudioPlayHead::CurrentPositionInfo info;
    info.resetToDefault();

    // Moves the settings and the running state away from their defaults, so that the reset has
    // something to undo.
    clock.setSyncMode(SyncMode::SyncInternal);
    clock.setClockGrid(true, 3);
    clock.setLinkBpmToSyncMode(true);
    clock.changeState(0, true, true);
    clock.processAndCheckGrid(64, info);
    ASSERT_TRUE(clock.isInternalClockRunning());
    ASSERT_TRUE(clock.isPlaying());
    const int gridLength = clock.getSamplesPerGrid();

    clock.reset();
    EXPECT_EQ(clock.getSyncMode(), SyncMode::Inactive);
    EXPECT_FALSE(clock.isGridEnabled());
    EXPECT_EQ(clock.getClockGrid(), MasterClock::DefaultGridTempoIndex);
    EXPECT_FALSE(clock.isInternalClockRunning());
    EXPECT_FALSE(clock.isPlaying());
    EXPECT_EQ(clock.createInternalPlayHead().ppqPosition, 0.0);
    EXPECT_EQ(clock.getSamplesPerGrid(), gridLength) << "kept";

    // kept as well: the link option
    clock.setSyncMode(SyncMode::ExternalOnly);
    // ExternalOnly picks the first tempo because the link is still on; without it the second would
    // win, as overrides do in the tempo test above.
    EXPECT_EQ(clock.getBpmToUse(140.0, 90.0), 140.0);

    clock.setSyncMode(17); // stored as given; it prefers neither clock
    EXPECT_EQ(static_cast<int>(clock.getSyncMode()), 17);
    EXPECT_TRUE(clock.shouldCreateInternalInfo(info));
}

TEST(MasterClock, InternalStopFollowsTheHostOnlyWhenAsked)
{
    for (bool follow : {false, true})
    {
        MasterClock clock;
        clock.setSyncMode(SyncMode::PreferInternal);
        clock.setStopInternalClockOnExternalStop(follow);
        clock.changeState(0, true, true);

        juce::AudioPlayHead::CurrentPositionInfo host;
        host.resetToDefault();
        clock.processAndCheckGrid(64, host);

        auto internal = clock.createInternalPlayHead();
        // The clock is shown a playing host first and a stopped one next, so that it sees the host
        // stop. The position is changed in place: with the option on, its playing flag is cleared.
        host.isPlaying = true;
        clock.checkInternalClockForExternalStop(internal, host);
        host.isPlaying = false;
        clock.checkInternalClockForExternalStop(internal, host);
        EXPECT_EQ(internal.isPlaying, !follow);

        // One more block shows that the clock itself has stopped too, not just the position handed
        // out.
        clock.processAndCheckGrid(64, host);
        EXPECT_EQ(clock.isPlaying(), !follow);
    }
}

} // namespace
} // namespace runa

/*
 * Feeds clock nodes a tempo, a transport state or blocks of empty audio and compares what their
 * modulation output reports. A test builds a node into an OpaqueNode, prepares it with a handler
 * that carries the syncer, raises events on the syncer and empties the output with drain. Because
 * drain polls until nothing is left, a test proves both the value sent and that it was sent once.
 * Tests that look at a change first drain what preparing left pending.
 */
#include "weavenet/nodes/control/ClockBase.h"

#include "tests/weavenet/nodes/control/ControlNodeFixture.h"
#include "weavenet/nodes/control/Timer.h"

#include <cmath>

namespace weavenet
{
namespace control
{
namespace
{

using test::build;
using test::set;

/** A clock node prepared with a voice handler that carries a tempo syncer. */
class ClockBaseTest : public test::ControlNodeTest
{
protected:
    // The node reaches the syncer through the handler in its prepare specs, so the link must exist
    // before prepare runs.
    ClockBaseTest() { handler.setTempoSyncer(&syncer); }

    void prepare(OpaqueNode& n, double sampleRate = 44100.0, int blockSize = 512)
    {
        auto ps = test::specs(sampleRate, blockSize, &handler);
        n.prepare(&ps);
    }

    /** The values reported by a run of modulation queries until one reports nothing. */
    static std::vector<double> drain(OpaqueNode& n)
    {
        std::vector<double> values;
        double v = 0.0;

        // The cap of ten ends the loop if a node goes on reporting; such a run then shows up as a
        // wrong list instead of a hang.
        while (values.size() < 10 && n.handleModulation(v))
            values.push_back(v);

        return values;
    }

    // Declared before the handler, which is given a pointer to it, so the handler is destroyed
    // first.
    kolt::Types::DllBoundaryTempoSyncer syncer;
    runa::PolyHandler handler;
};

TEST_F(ClockBaseTest, TempoSyncSendsTheDivisionLengthAtTheHostTempo)
{
    struct Case
    {
        double bpm;
        int tempo;
        double multiplier;
        double expectedMs;
    };

    // The expected time is the length of a quarter, times the quarters in the division, times the
    // multiplier. At 90 bpm a quarter lasts 666.67 ms and index 0 takes four of them; at 140 bpm
    // index 8 is half a quarter, 214.29 ms, doubled to 428.57.
    const Case cases[] = {
        {120.0, 5, 1.0, 500.0},    // 1/4
        {0.0, 5, 1.0, 500.0},      // no tempo counts as 120
        {90.0, 0, 1.0, 2666.6667}, // 1/1
        {140.0, 8, 2.0, 60.0 / 140.0 * 0.5 * 1000.0 * 2.0},
        {120.0, 5, 40.0, 500.0 * 32.0}, // the multiplier is clamped to 32
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bpm);
        OpaqueNode n;
        build<tempo_sync<1>>(n);
        // Announced before the node is prepared, so the node has to take over the tempo the syncer
        // already holds.
        syncer.tempoChanged(c.bpm);
        prepare(n);
        set(n, 0, c.tempo);
        set(n, 1, c.multiplier);
        set(n, 2, 1.0);

        const auto v = drain(n);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NEAR(v[0], c.expectedMs, 1e-3 * c.expectedMs);
    }
}

TEST_F(ClockBaseTest, TempoSyncFollowsTempoChangesAndSendsOncePerChange)
{
    OpaqueNode n;
    build<tempo_sync<1>>(n);
    prepare(n);
    EXPECT_EQ(syncer.getNumItems(), 1);
    EXPECT_EQ(drain(n), std::vector<double>({200.0})) << "disabled: the unsynced time";
    EXPECT_TRUE(drain(n).empty());

    set(n, 0, 5.0);
    set(n, 2, 1.0);
    syncer.tempoChanged(120.0);
    // Two parameter calls and a tempo call since the last query leave one pending report, not
    // three.
    EXPECT_EQ(drain(n), std::vector<double>({500.0}));

    syncer.tempoChanged(60.0);
    EXPECT_EQ(drain(n), std::vector<double>({1000.0}));

    set(n, 0, std::nan(""));
    set(n, 0, -4.0);
    // NaN followed by -4 still ends at the first entry: four quarters of 1000 ms at 60 bpm.
    EXPECT_NEAR(drain(n).at(0), 4000.0, 1e-3) << "below the table: 1/1";
}

TEST_F(ClockBaseTest, PolyTempoSyncReportsOnlyInsideAVoice)
{
    OpaqueNode n;
    build<tempo_sync<256>>(n);
    handler.setEnabled(true);
    prepare(n);

    double v = 0.0;
    EXPECT_FALSE(n.handleModulation(v));

    // Selects voice 4 until the end of the scope; the same query outside a voice has just reported
    // nothing.
    runa::PolyHandler::ScopedVoiceSetter sv(&handler, 4);
    EXPECT_TRUE(n.handleModulation(v));
    EXPECT_EQ(v, 200.0);
}

TEST_F(ClockBaseTest, PpqReportsThePositionInsideItsLoop)
{
    OpaqueNode n;
    build<ppq<1>>(n);
    prepare(n);
    drain(n);

    set(n, 0, 5.0);
    set(n, 1, 4.0);
    syncer.onTransportChange(true, 6.0);
    // Quarter notes times 4 make a loop of 4, so position 6 is 2 into it, and 2 / 4 gives 0.5.
    EXPECT_EQ(drain(n), std::vector<double>({0.5}));
    syncer.onTransportChange(false, 9.0);
    EXPECT_TRUE(drain(n).empty()) << "a stop keeps the value";

    syncer.onResync(5.0);
    EXPECT_EQ(drain(n), std::vector<double>({0.25}));

    set(n, 1, 1.0);
    set(n, 0, 30.0);
    EXPECT_DOUBLE_EQ(static_cast<ppq<1>*>(n.getObjectPtr())->getLoopLength(), 1.0) << "above the table: 1/4";
    set(n, 0, -2.0);
    EXPECT_DOUBLE_EQ(static_cast<ppq<1>*>(n.getObjectPtr())->getLoopLength(), 4.0) << "below the table: 1/1";

    // position 9.5 in a loop of 4 quarters; an empty loop is at 0
    syncer.onResync(9.5);
    EXPECT_EQ(drain(n), std::vector<double>({0.375}));
    // Written directly, past the parameters, to reach a length the position cannot be divided by.
    static_cast<ppq<1>*>(n.getObjectPtr())->loopLength = 0.0;
    syncer.onResync(3.0);
    EXPECT_EQ(drain(n), std::vector<double>({0.0}));
}

TEST_F(ClockBaseTest, TransportReportsEachChangeOnceAndLeavesTheSyncerWhenDestroyed)
{
    {
        // The inner block ends the node's life, so the syncer's item count can be seen to fall
        // from 1 to 0.
        OpaqueNode n;
        build<transport<1>>(n);
        EXPECT_EQ(n.getNumParameters(), 0);
        prepare(n);
        EXPECT_TRUE(drain(n).empty());

        syncer.onTransportChange(true, 0.0);
        EXPECT_EQ(drain(n), std::vector<double>({1.0}));
        syncer.onTransportChange(true, 2.0);
        EXPECT_TRUE(drain(n).empty());
        syncer.onTransportChange(false, 2.0);
        EXPECT_EQ(drain(n), std::vector<double>({0.0}));
        EXPECT_EQ(syncer.getNumItems(), 1);
    }

    EXPECT_EQ(syncer.getNumItems(), 0);
}

TEST_F(ClockBaseTest, TimerTicksEveryIntervalAtTheSampleRate)
{
    OpaqueNode n;
    auto& node = build<timer<1, kolt_timer<1>>>(n);
    set(n, 0, 0.0);
    prepare(n, 48000.0, 512);
    set(n, 1, 500.0);
    EXPECT_EQ(node.getState(0).samplesBetween.get(), 24000);

    set(n, 0, 1.0);
    EXPECT_EQ(drain(n), std::vector<double>({1.0})) << "switching on sends at once";
    set(n, 0, 1.0);
    EXPECT_TRUE(drain(n).empty()) << "the same state sends nothing";

    int firstTick = -1;

    for (int block = 1; block <= 60 && firstTick < 0; ++block)
    {
        test::processEmpty(n, 512);

        if (!drain(n).empty())
            firstTick = block;
    }

    // 24000 samples are 46.875 blocks of 512, so the first tick falls inside block 47.
    EXPECT_EQ(firstTick, 47);
}

TEST_F(ClockBaseTest, TimerModesGiveTheirValues)
{
    OpaqueNode n;
    auto& node = build<timer<1, kolt_timer<1>>>(n);
    // At 1000 Hz an interval of 10 ms is 10 samples, exactly one block, so each processed block
    // brings one tick.
    prepare(n, 1000.0, 10);
    set(n, 1, 10.0);
    drain(n);

    node.t.mode.setMode("Toggle");
    // The reset restarts the toggle and sends 1 before a block has run; the three ticks after it
    // then give 0, 1, 0.
    n.reset();
    std::vector<double> values = drain(n);

    for (int i = 0; i < 3; ++i)
    {
        test::processEmpty(n, 10);
        const auto v = drain(n);
        values.insert(values.end(), v.begin(), v.end());
    }

    EXPECT_EQ(values, std::vector<double>({1.0, 0.0, 1.0, 0.0}));

    node.t.mode.setMode("Custom");
    test::processEmpty(n, 10);
    EXPECT_EQ(drain(n), std::vector<double>({0.0}));

    node.t.mode.setMode("Random");

    for (int i = 0; i < 5; ++i)
    {
        test::processEmpty(n, 10);
        const auto v = drain(n);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_TRUE(v[0] >= 0.0 && v[0] < 1.0);
    }
}

} // namespace
} // namespace control
} // namespace weavenet

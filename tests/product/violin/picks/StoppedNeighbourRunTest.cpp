/*
 * Checks when the least confidence asked of an estimate drops from the usual 0.5 to 0.3: it must
 * lie within a few semitones of the sounding note, and the frame's difference at that note's
 * period must be high. One test passes that difference in; the other has it looked up in an array
 * indexed by lag.
 */
#include "product/violin/picks/StoppedNeighbourRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(StoppedNeighbourRun, CountsLessConfidentEstimatesNearAStoppedNote)
{
    struct Case
    {
        const char* what;
        double fromSounding, soundingDifference, usual, least;
    };

    // The rows bracket the limits: 7 semitones above lowers the least and 8 does not; a difference
    // of 1.4 lowers it and 1.1 does not.
    const Case cases[] = {
        {"a fourth above a stopped note", 5.0, 1.4, 0.5, 0.3},
        {"a tone below it", -2.0, 1.4, 0.5, 0.3},
        {"a fifth off", 7.0, 1.4, 0.5, 0.3},
        {"an octave below it: a strum's bass", -11.2, 1.4, 0.5, 0.5},
        {"a sixth above", 8.0, 1.4, 0.5, 0.5},
        {"the note still holding its period", 5.0, 0.3, 0.5, 0.5},
        {"its period only weakened", 5.0, 1.1, 0.5, 0.5},
        {"never above the usual least", 5.0, 1.4, 0.2, 0.2},
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StoppedNeighbourRun::least(c.fromSounding, c.soundingDifference, c.usual), c.least) << c.what;
}

TEST(StoppedNeighbourRun, ReadsTheFramesDifferenceAtTheSoundingPeriod)
{
    // A frame that repeats at lag 100 only.
    std::vector<double> d(400, 1.4);

    for (int lag = 98; lag <= 102; ++lag)
        d[static_cast<std::size_t>(lag)] = 0.1;

    EXPECT_DOUBLE_EQ(StoppedNeighbourRun::least(5.0, d, 100.0, 0.5), 0.5) << "the sounding period holds";
    EXPECT_DOUBLE_EQ(StoppedNeighbourRun::least(5.0, d, 200.0, 0.5), 0.3) << "another period: it has gone";
    EXPECT_DOUBLE_EQ(StoppedNeighbourRun::least(9.0, d, 200.0, 0.5), 0.5) << "too far off the sounding note";
}

} // namespace
} // namespace quarnorvel

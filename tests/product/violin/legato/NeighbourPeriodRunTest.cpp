/*
 * Drives a NeighbourPeriodRun through sequences of estimates and checks what each add returns: 0
 * while a run builds up, then 1 or -1 on the fourth fitting estimate in a row. An estimate fits by
 * its offset from the held note, its confidence and the frame's difference together. The object
 * keeps the run between calls, so the order of the estimates matters and each case starts with a
 * new one.
 */
#include "product/violin/legato/NeighbourPeriodRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(NeighbourPeriodRun, MovesOnARunOnTheSemitoneBesideWhosePeriodHoldsTheFrame)
{
    // Estimates (semitones off the held note, confidence, the frame's
    // difference at the read semitone's period) and the semitones the run
    // moves the note by after each.
    struct Estimate
    {
        double at, confidence, difference;
        int moves;
    };

    struct Case
    {
        const char* what;
        std::vector<Estimate> estimates;
    };

    // Confidence 0.55 still counts and 0.45 does not; a difference of 0.1 counts and 0.3 does not.
    // An estimate that fails clears the run instead of being skipped: with 0.3 in third place the
    // move comes at the seventh estimate, where skipping would give it at the fifth. A change of
    // side also breaks the run, or 1, 1, -1, 1 would move at its fourth.
    const Case cases[] = {
        {"a semitone up, less sure",
         {{0.85, 0.55, 0.1, 0}, {0.9, 0.6, 0.1, 0}, {0.95, 0.7, 0.05, 0}, {0.9, 0.6, 0.1, 1}}},
        {"a semitone down", {{-1.1, 0.8, 0.1, 0}, {-1.0, 0.8, 0.1, 0}, {-0.9, 0.8, 0.1, 0}, {-1.2, 0.8, 0.1, -1}}},
        {"the read note's period not in the frame (a late reading of a note gone)",
         {{1.0, 0.7, 0.4, 0}, {1.0, 0.7, 0.4, 0}, {1.0, 0.7, 0.4, 0}, {1.0, 0.7, 0.4, 0}, {1.0, 0.7, 0.4, 0}}},
        {"one estimate off the frame's period starts the run over",
         {{1.0, 0.7, 0.1, 0},
          {1.0, 0.7, 0.1, 0},
          {1.0, 0.7, 0.3, 0},
          {1.0, 0.7, 0.1, 0},
          {1.0, 0.7, 0.1, 0},
          {1.0, 0.7, 0.1, 0},
          {1.0, 0.7, 0.1, 1}}},
        {"an estimate under the least confidence starts it over",
         {{1.0, 0.7, 0.1, 0}, {1.0, 0.7, 0.1, 0}, {1.0, 0.45, 0.1, 0}, {1.0, 0.7, 0.1, 0}}},
        {"between the semitones (a bend or a glide)",
         {{0.6, 0.8, 0.1, 0}, {0.65, 0.8, 0.1, 0}, {1.35, 0.8, 0.1, 0}, {0.6, 0.8, 0.1, 0}, {0.65, 0.8, 0.1, 0}}},
        {"from one side to the other",
         {{1.0, 0.8, 0.1, 0}, {1.0, 0.8, 0.1, 0}, {-1.0, 0.8, 0.1, 0}, {1.0, 0.8, 0.1, 0}}},
        {"a whole tone or more away, or on the note",
         {{2.0, 0.8, 0.1, 0}, {2.0, 0.8, 0.1, 0}, {-2.0, 0.8, 0.1, 0}, {0.0, 0.8, 0.1, 0}, {12.0, 0.8, 0.1, 0}}},
        {"no note held", {{0.0, 0.8, 1.0, 0}, {0.0, 0.8, 1.0, 0}, {0.0, 0.8, 1.0, 0}, {0.0, 0.8, 1.0, 0}}},
    };

    for (const auto& c : cases)
    {
        NeighbourPeriodRun run;
        int k = 0;

        for (const auto& e : c.estimates)
        {
            EXPECT_EQ(run.add(e.at, e.confidence, e.difference), e.moves) << c.what << ", estimate " << k;
            ++k;
        }
    }
}

TEST(NeighbourPeriodRun, StartsOverOnceItHasMovedOrIsReset)
{
    NeighbourPeriodRun run;

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(run.add(1.0, 0.7, 0.1), 0);

    EXPECT_EQ(run.add(1.0, 0.7, 0.1), 1);
    EXPECT_EQ(run.add(1.0, 0.7, 0.1), 0); // the next semitone from the note moved to needs a run of its own

    // The estimate just added can be the first of a new run, so without this reset the third one
    // below would be its fourth and move.
    run.reset();

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(run.add(1.0, 0.7, 0.1), 0);
}

} // namespace
} // namespace quarnorvel

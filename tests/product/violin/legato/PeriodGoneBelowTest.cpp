/*
 * Checks when a run of estimates below the played note may move it, and how the difference that
 * decides this is read from the frame. Each estimate goes in through add and moves is asked
 * afterwards; it turns true on the third fitting estimate in a row and false again after a reset.
 * The run is kept in the object, so each case has its own.
 */
#include "product/violin/legato/PeriodGoneBelow.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(PeriodGoneBelow, MovesOnASureRunBelowOnceThePlayedPeriodIsGone)
{
    // Estimates (semitones off the played note, confidence, the frame's
    // difference at the played note's period) and whether the run moves
    // the note after each.
    struct Estimate
    {
        double offset, confidence, difference;
        bool moves;
    };

    struct Case
    {
        const char* what;
        std::vector<Estimate> estimates;
    };

    // Confidence 0.75 counts and 0.6 does not; a difference of 1.4 counts as gone and 1.1 does
    // not. After the 0.6 estimate three new ones are needed, so the move comes at the fifth, where
    // skipping it would give the fourth. A run belongs to one octave: -12, -12, -24 does not add
    // up to three.
    const Case cases[] = {
        {"an octave below", {{-12.0, 0.8, 1.5, false}, {-12.0, 0.75, 1.4, false}, {-12.0, 0.9, 1.6, true}}},
        {"two octaves below", {{-24.0, 0.8, 1.5, false}, {-24.0, 0.8, 1.5, false}, {-24.0, 0.8, 1.5, true}}},
        {"the period still near a lag of none (louder strings under the note)",
         {{-12.0, 0.8, 1.1, false}, {-12.0, 0.8, 1.1, false}, {-12.0, 0.8, 1.1, false}, {-12.0, 0.8, 1.1, false}}},
        {"the played note holds its period",
         {{-12.0, 0.9, 0.1, false}, {-12.0, 0.9, 0.1, false}, {-12.0, 0.9, 0.1, false}}},
        {"a less sure estimate starts the run over",
         {{-12.0, 0.8, 1.5, false},
          {-12.0, 0.6, 1.5, false},
          {-12.0, 0.8, 1.5, false},
          {-12.0, 0.8, 1.5, false},
          {-12.0, 0.8, 1.5, true}}},
        {"the period back for one estimate starts it over",
         {{-12.0, 0.8, 1.5, false}, {-12.0, 0.8, 1.5, false}, {-12.0, 0.8, 0.3, false}, {-12.0, 0.8, 1.5, false}}},
        {"from one octave to the next", {{-12.0, 0.8, 1.5, false}, {-12.0, 0.8, 1.5, false}, {-24.0, 0.8, 1.5, false}}},
        {"another note below, not an octave",
         {{-7.0, 0.9, 1.5, false}, {-7.0, 0.9, 1.5, false}, {-7.0, 0.9, 1.5, false}}},
        {"on the note or above",
         {{0.0, 0.9, 1.5, false}, {12.0, 0.9, 1.5, false}, {12.0, 0.9, 1.5, false}, {12.0, 0.9, 1.5, false}}},
    };

    for (const auto& c : cases)
    {
        PeriodGoneBelow gone;
        int k = 0;

        for (const auto& e : c.estimates)
        {
            gone.add(e.offset, e.confidence, e.difference);
            EXPECT_EQ(gone.moves(), e.moves) << c.what << ", estimate " << k;
            ++k;
        }

        // The cases that end on a move show here that the reset clears it.
        gone.reset();
        EXPECT_FALSE(gone.moves()) << c.what;
    }
}

TEST(PeriodGoneBelow, ReadsTheLeastDifferenceAroundTheLag)
{
    // The dip of 0.1 at lag 23 lies just outside the lags read for 20.6, so a wider search would
    // give 0.1 instead of 0.3.
    std::vector<double> d(40, 1.0);
    d[19] = 0.4;
    d[22] = 0.3;
    d[23] = 0.1;

    EXPECT_DOUBLE_EQ(PeriodGoneBelow::differenceAt(d, 20.6), 0.3); // lags 19 to 22
    EXPECT_DOUBLE_EQ(PeriodGoneBelow::differenceAt(d, 30.0), 1.0);
    // Where the lags around the period run off the array the result is 0.0, which add would take
    // as a period still held, so an unreadable lag cannot move the note.
    EXPECT_DOUBLE_EQ(PeriodGoneBelow::differenceAt(d, 1.5), 0.0);  // below the lags
    EXPECT_DOUBLE_EQ(PeriodGoneBelow::differenceAt(d, 38.0), 0.0); // past them
}

} // namespace
} // namespace quarnorvel

/*
 * Puts tables of numbers to three static functions of HalfPeriodStart, so the rows are independent
 * of each other. start picks the note to begin on, keepsOverOctaveBelow defends a young note
 * against a reading an octave lower, and movesUpSooner lets a young note go up an octave. Notes
 * and distances are in semitones, so an octave is 12, and a smaller difference means that a period
 * fits better.
 */
#include "product/violin/octave/HalfPeriodStart.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(HalfPeriodStart, TakesTheOctaveAboveOnlyWhenHalfThePeriodHoldsTheFrameToo)
{
    struct Case
    {
        const char* what;
        double m, p, c, halfDifference, sounding;
        bool repick, soundingThisPick;
        double started;
    };

    // A start comes back as m or as m + 12. The octave above is refused when it lands within a
    // semitone of the sounding note: 38 + 12 = 50 against 49 stays at 38, unless soundingThisPick
    // is set. The step cases compare m itself: 66.3 is 0.7 from 67 and stays, 65 is 2 away and
    // goes to 77. A sounding of -1 means none.
    const Case cases[] = {
        {"half the period dips nearly as deep", 38.0, 38.1, 0.91, 0.22, -1.0, false, false, 50.0},
        {"after another note far off", 38.0, 38.1, 0.91, 0.22, 57.0, false, false, 50.0},
        {"half the period dips less", 38.0, 38.1, 0.91, 0.32, -1.0, false, false, 38.0},
        {"estimate not sure", 38.0, 38.1, 0.8, 0.1, -1.0, false, false, 38.0},
        {"the check moved the start off the estimate", 38.0, 50.1, 0.91, 0.1, -1.0, false, false, 38.0},
        {"re-pick of the sounding note", 38.0, 38.1, 0.91, 0.1, 38.0, true, false, 38.0},
        {"a note sounding on the octave above", 46.0, 45.8, 0.9, 0.2, 57.0, false, false, 46.0},
        {"a note sounding a semitone under it", 38.0, 38.1, 0.91, 0.22, 49.0, false, false, 38.0},
        {"a step down from the sounding note", 66.3, 66.3, 0.88, 0.22, 67.0, false, false, 66.3},
        {"a step up from the sounding note", 44.8, 44.9, 0.88, 0.22, 44.0, false, false, 44.8},
        {"a whole tone from the sounding note", 65.0, 64.9, 0.92, 0.24, 67.0, false, false, 77.0},
        {"under the note this pick started a semitone off", 38.0, 38.1, 0.91, 0.22, 49.0, false, true, 50.0},
    };

    // EXPECT_EQ compares the doubles exactly, so a kept start such as 66.3 must come back
    // unrounded.
    for (const auto& k : cases)
        EXPECT_EQ(HalfPeriodStart::start(k.m, k.p, k.c, k.halfDifference, k.sounding, k.repick, k.soundingThisPick),
                  k.started)
            << k.what;
}

TEST(HalfPeriodStart, KeepsANoteInItsAttackAgainstTheOctaveBelowWhileItsOwnPeriodHolds)
{
    struct Case
    {
        const char* what;
        double away, ownDifference, secondsSinceNote;
        bool keeps;
    };

    // The rows after the first change one input of it, so a wrong answer points at the distance,
    // the fit or the age alone.
    const Case cases[] = {
        {"its period holds, in the attack", -12.0, 0.12, 0.02, true},
        {"its period dips less", -12.0, 0.3, 0.02, false},
        {"after the attack", -12.0, 0.12, 0.15, false},
        {"two octaves below", -24.0, 0.12, 0.02, false},
        {"an octave above", 12.0, 0.12, 0.02, false},
        {"another note below", -5.0, 0.12, 0.02, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(HalfPeriodStart::keepsOverOctaveBelow(k.away, k.ownDifference, k.secondsSinceNote), k.keeps)
            << k.what;
}

TEST(HalfPeriodStart, MovesANoteTheMoveTookDownUpSoonerOnlyWhileHalfItsPeriodHoldsTheFrame)
{
    struct Case
    {
        const char* what;
        double away, c, ownDifference, halfDifference, secondsSinceNote;
        bool moves;
    };

    // halfDifference has to pass two tests: no larger than ownDifference, where equal values of
    // 0.12 still move, and small in itself, since 0.3 is refused although it beats 0.4.
    const Case cases[] = {
        {"read surely an octave above, half its period as deep", 12.0, 0.9, 0.17, 0.1, 0.03, true},
        {"half its period as deep as its own", 12.0, 0.9, 0.12, 0.12, 0.03, true},
        {"half its period dips less than its own", 12.0, 0.9, 0.1, 0.15, 0.03, false},
        {"half its period no period of its own", 12.0, 0.9, 0.4, 0.3, 0.03, false},
        {"estimate not sure", 12.0, 0.8, 0.17, 0.1, 0.03, false},
        {"after the attack", 12.0, 0.9, 0.17, 0.1, 0.12, false},
        {"two octaves above", 24.0, 0.9, 0.17, 0.1, 0.03, false},
        {"an octave below", -12.0, 0.9, 0.17, 0.1, 0.03, false},
        {"another note above", 7.0, 0.9, 0.17, 0.1, 0.03, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(HalfPeriodStart::movesUpSooner(k.away, k.c, k.ownDifference, k.halfDifference, k.secondsSinceNote),
                  k.moves)
            << k.what;
}

} // namespace
} // namespace quarnorvel

/*
 * Checks the count that OwnOctaveHeld keeps of estimates a guard held back below a note. add is
 * called per estimate in order, returns 0 while the guard keeps them, and hands over the length of
 * the run at the first estimate let go. reset drops the run.
 */
#include "product/violin/octave/OwnOctaveHeld.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(OwnOctaveHeld, CarriesTheRunTheGuardKeptOnceItLetsGo)
{
    // Estimates (number, semitones off the held note, kept by the guard)
    // and what add returns for each.
    struct Estimate
    {
        long long number;
        double offset;
        bool kept;
        int carried;
    };

    struct Case
    {
        const char* what;
        std::vector<Estimate> estimates;
    };

    // The run needs consecutive numbers on one octave offset: 10 and 11 followed by 13 carry
    // nothing, and neither does a change from -12 to -24. Readings at -19 are not counted even
    // while kept. Handing the run over empties it, so estimate 12 in the last case gets 0.
    const Case cases[] = {
        {"an octave below, let go after three",
         {{10, -12.0, true, 0}, {11, -12.0, true, 0}, {12, -12.0, true, 0}, {13, -12.0, false, 3}}},
        {"two octaves below", {{4, -24.0, true, 0}, {5, -24.0, true, 0}, {6, -24.0, false, 2}}},
        {"an estimate in between read elsewhere", {{10, -12.0, true, 0}, {11, -12.0, true, 0}, {13, -12.0, false, 0}}},
        {"the readings move to another octave", {{10, -12.0, true, 0}, {11, -12.0, true, 0}, {12, -24.0, false, 0}}},
        {"a reading off the octaves below starts it over",
         {{10, -12.0, true, 0}, {11, 0.0, false, 0}, {12, -12.0, true, 0}, {13, -12.0, false, 1}}},
        {"on three times the period (a shared period, not the note's octave)",
         {{10, -19.0, true, 0}, {11, -19.0, true, 0}, {12, -19.0, false, 0}}},
        {"carried once only", {{10, -12.0, true, 0}, {11, -12.0, false, 1}, {12, -12.0, false, 0}}},
    };

    for (const auto& c : cases)
    {
        OwnOctaveHeld held;

        for (std::size_t i = 0; i < c.estimates.size(); ++i)
        {
            const auto& e = c.estimates[i];
            EXPECT_EQ(held.add(e.number, e.offset, e.kept), e.carried) << c.what << ", estimate " << i;
        }
    }
}

TEST(OwnOctaveHeld, ForgetsTheRunAtANewNote)
{
    OwnOctaveHeld held;
    held.add(1, -12.0, true);
    held.add(2, -12.0, true);
    held.reset();
    // Without the reset this estimate would carry 2.
    EXPECT_EQ(held.add(3, -12.0, false), 0);
}

} // namespace
} // namespace quarnorvel

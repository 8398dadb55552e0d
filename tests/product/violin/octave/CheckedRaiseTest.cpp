/*
 * Feeds CheckedRaise runs of estimates and checks how long it goes on holding them back. start
 * arms it for a note, and holds is then called once per estimate, its answer depending on the
 * calls before. A raised note holds readings one or two octaves below until longRun of them have
 * come in a row on the same octave.
 */
#include "product/violin/octave/CheckedRaise.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(CheckedRaise, KeepsTheEstimatesBelowARaisedNoteUntilALongRunThere)
{
    struct Step
    {
        double away;
        bool onRinging;
        int times;
    };

    struct Case
    {
        const char* what;
        bool raised;
        std::vector<Step> steps;
        bool holds;
    };

    const int run = CheckedRaise::longRun;
    const std::vector<Case> cases = {
        {"an octave below, short of the run", true, {{-12.0, false, run - 1}}, true},
        {"an octave below, the whole run", true, {{-12.0, false, run}}, false},
        {"two octaves below, the whole run", true, {{-24.0, false, run}}, false},
        {"the run reads the ringing note", true, {{-12.0, true, run}}, true},
        {"a reading near the note starts the run again",
         true,
         {{-12.0, false, run - 1}, {0.0, false, 1}, {-12.0, false, run - 1}},
         true},
        {"the other octave starts the run again", true, {{-12.0, false, run - 1}, {-24.0, false, 1}}, true},
        {"a fifth below is not kept", true, {{-7.0, false, 1}}, false},
        {"not raised by the check", false, {{-12.0, false, 1}}, false},
    };

    for (const Case& tc : cases)
    {
        CheckedRaise raise;
        raise.start(tc.raised);
        bool holds = false;

        // The answer to the last estimate is the one compared. The fifth case feeds 2 * (run - 1)
        // low readings, but the 0.0 in the middle clears the count, so the end is still held.
        for (const Step& s : tc.steps)
            for (int i = 0; i < s.times; ++i)
                holds = raise.holds(s.away, s.onRinging);

        EXPECT_EQ(holds, tc.holds) << tc.what;
    }
}

TEST(CheckedRaise, ANewNoteForgetsTheRun)
{
    CheckedRaise raise;
    raise.start(true);

    for (int i = 0; i < CheckedRaise::longRun - 1; ++i)
        raise.holds(-12.0, false);

    // One more low reading would complete the run, so the next answer is true only if start clears
    // the count.
    raise.start(true);
    EXPECT_TRUE(raise.holds(-12.0, false));
    raise.start(false);
    EXPECT_FALSE(raise.isRaised());
}

} // namespace
} // namespace quarnorvel

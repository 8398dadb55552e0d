/*
 * Checks how many early estimates a run hands over when the first late estimate arrives. Each case
 * adds its early ones in order, then calls take with the late note, its confidence and a cap of 3.
 * The run must rise plainly in confidence, hold its note and lead into the late one, or fewer or
 * none are taken.
 */
#include "product/violin/picks/EarlyRun.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quarnorvel
{
namespace
{

TEST(EarlyRun, TakesTheEarlyEstimatesThatLeadPlainlyIntoTheLateOne)
{
    struct Estimate
    {
        double p;
        double c;
        bool away;
    };

    struct Late
    {
        double p;
        double c;
    };

    struct Case
    {
        const char* what;
        std::vector<Estimate> early;
        Late late;
        int taken;
    };

    // A spread of 0.3 starts the run over (61.8 to 62.1 leaves one), yet 62.35, 62.19, 62.09 into
    // 62.06 keeps all three: its steps of 0.16, 0.10 and 0.03 shrink in one direction. Steps that
    // grow, 0.15 then 0.20, leave only the last estimate, and a late one that turns back up takes
    // none.
    const Case cases[] = {
        {"three, each more confident", {{62.02, 0.55, true}, {62.0, 0.65, true}, {61.98, 0.75, true}}, {62.0, 0.8}, 3},
        {"capped", {{62.0, 0.5, true}, {62.0, 0.55, true}, {62.0, 0.6, true}, {62.0, 0.65, true}}, {62.0, 0.7}, 3},
        {"one", {{62.0, 0.6, true}}, {62.05, 0.75}, 1},
        {"about one confidence: strings still joining", {{62.0, 0.56, true}, {62.0, 0.58, true}}, {62.0, 0.6}, 0},
        {"late one less confident", {{62.0, 0.6, true}, {62.0, 0.7, true}}, {62.0, 0.65}, 0},
        {"late one elsewhere", {{62.0, 0.6, true}, {62.0, 0.7, true}}, {62.6, 0.8}, 0},
        {"starts over past a wider spread", {{61.8, 0.6, true}, {62.1, 0.7, true}}, {62.0, 0.8}, 1},
        {"a sharp attack settling", {{62.35, 0.56, true}, {62.19, 0.68, true}, {62.09, 0.8, true}}, {62.06, 0.83}, 3},
        {"steps growing: starts over", {{62.0, 0.56, true}, {62.15, 0.68, true}, {62.35, 0.8, true}}, {62.36, 0.95}, 1},
        {"settling turned back", {{62.35, 0.56, true}, {62.15, 0.68, true}, {62.0, 0.8, true}}, {62.2, 0.9}, 0},
        {"late one beyond the spread", {{62.1, 0.6, true}, {62.1, 0.7, true}}, {61.8, 0.8}, 0},
        {"on the sounding note", {{62.0, 0.6, false}, {62.0, 0.7, false}}, {62.0, 0.8}, 0},
        {"last early one on the sounding note", {{62.0, 0.6, true}, {62.0, 0.7, false}}, {62.0, 0.8}, 0},
        {"under the floor", {{62.0, 0.3, true}, {62.0, 0.45, true}}, {62.0, 0.8}, 0},
        {"starts over past a step", {{60.0, 0.55, true}, {62.0, 0.6, true}, {62.0, 0.7, true}}, {62.0, 0.8}, 2},
        {"starts over at a less confident one",
         {{62.0, 0.7, true}, {62.0, 0.6, true}, {62.0, 0.7, true}},
         {62.0, 0.8},
         2},
        {"none", {}, {62.0, 0.8}, 0},
    };

    for (const auto& c : cases)
    {
        EarlyRun run;

        for (const auto& e : c.early)
            run.add(e.p, e.c, e.away);

        EXPECT_EQ(run.take(c.late.p, c.late.c, 3), c.taken) << c.what;
        // Only the first late estimate takes them.
        EXPECT_EQ(run.take(c.late.p, c.late.c + 0.1, 3), 0) << c.what;
    }
}

TEST(EarlyRun, AResetForgetsThem)
{
    // The same pair before the same late estimate gives 2 in the case that starts over past a
    // step, so the 0 here is due to the reset.
    EarlyRun run;
    run.add(62.0, 0.6, true);
    run.add(62.0, 0.7, true);
    run.reset();
    EXPECT_EQ(run.take(62.0, 0.8, 3), 0);
}

} // namespace
} // namespace quarnorvel

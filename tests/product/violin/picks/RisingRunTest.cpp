/*
 * Checks when a run one estimate short of its full length may start its note early: its confidence
 * must climb at each estimate and by enough in all, its pitches must lie close together, and each
 * estimate must be flagged away.
 */
#include "product/violin/picks/RisingRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(RisingRun, StartsOneShortOnlyWhenEveryEstimateReadMoreClearly)
{
    struct Estimate
    {
        double p;
        double c;
        bool away;
    };

    struct Case
    {
        const char* what;
        std::vector<Estimate> estimates;
        bool starts;
    };

    // A climb from 0.5 to 0.62 is enough and one to 0.58 is not; pitches 0.07 apart pass and 0.3
    // apart do not. In the last row the 0.7 on 64 would spoil the climb if the leap to 62 did not
    // begin a new run.
    const Case cases[] = {
        {"three, each more confident", {{62.0, 0.5, true}, {62.05, 0.56, true}, {61.98, 0.62, true}}, true},
        {"rose too little in all", {{62.0, 0.5, true}, {62.0, 0.53, true}, {62.0, 0.58, true}}, false},
        {"one fell back", {{62.0, 0.5, true}, {62.0, 0.62, true}, {62.0, 0.6, true}}, false},
        {"spread too wide", {{61.85, 0.5, true}, {62.0, 0.56, true}, {62.15, 0.62, true}}, false},
        {"one not away", {{62.0, 0.5, true}, {62.0, 0.56, false}, {62.0, 0.62, true}}, false},
        {"started over, then rose on three",
         {{64.0, 0.7, true}, {62.0, 0.5, true}, {62.0, 0.56, true}, {62.0, 0.62, true}},
         true},
    };

    for (const auto& k : cases)
    {
        RisingRun run;

        for (const auto& e : k.estimates)
            run.add(e.p, e.c, e.away);

        EXPECT_EQ(run.startsShort(3, 4), k.starts) << k.what;
    }

    RisingRun run;

    for (const Estimate e : {Estimate{62.0, 0.5, true}, {62.0, 0.56, true}, {62.0, 0.62, true}})
        run.add(e.p, e.c, e.away);

    EXPECT_FALSE(run.startsShort(2, 4)) << "only one short starts";
    EXPECT_FALSE(run.startsShort(4, 4)) << "a full run is not started here";
}

} // namespace
} // namespace quarnorvel

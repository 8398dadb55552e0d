/*
 * Checks that enough confident estimates on the played note make keepsEstimate true, but only
 * while the newest reading is stale. The count builds up inside the object across watch calls, so
 * each case starts with a fresh one.
 */
#include "product/violin/ringing/LongSelfRead.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(LongSelfRead, KeepsAnEstimateBelowANoteReadOnItselfLongOnceTheNewestIsStale)
{
    struct Step
    {
        double p;
        double c;
        // Below 0 while a pick is pending.
        double played;
        int times;
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool newestFresh;
        bool keeps;
    };

    const int run = LongSelfRead::longRun;
    // Readings on 53 neither add to the run nor clear it, and run / 2 plus run - run / 2 gives the
    // full run even when it is odd. One pending step clears it, so the run - 1 readings after it
    // fall one short.
    const std::vector<Case> cases = {
        {"read on itself long, newest stale", {{77.0, 0.99, 77.0, run}}, false, true},
        {"read on itself long, newest fresh", {{77.0, 0.99, 77.0, run}}, true, false},
        {"one short of the run", {{77.0, 0.99, 77.0, run - 1}}, false, false},
        {"read less surely", {{77.0, 0.9, 77.0, run}}, false, false},
        {"read on its bass all along", {{53.0, 0.99, 77.0, run}}, false, false},
        {"the run counts over other readings",
         {{77.0, 0.99, 77.0, run / 2}, {53.0, 0.99, 77.0, 5}, {77.03, 0.99, 77.0, run - run / 2}},
         false,
         true},
        {"a pick pending forgets the run",
         {{77.0, 0.99, 77.0, run}, {77.0, 0.99, -1.0, 1}, {77.0, 0.99, 77.0, run - 1}},
         false,
         false},
    };

    for (const Case& k : cases)
    {
        LongSelfRead read;

        for (const Step& s : k.steps)
            for (int i = 0; i < s.times; ++i)
                read.watch(s.p, s.c, s.played);

        EXPECT_EQ(read.keepsEstimate(k.newestFresh), k.keeps) << k.what;
    }
}

TEST(LongSelfRead, ResetForgetsTheRun)
{
    LongSelfRead read;

    // The first case above shows this many readings suffice with a stale newest, so the false
    // below comes from the reset.
    for (int i = 0; i < LongSelfRead::longRun; ++i)
        read.watch(60.0, 0.99, 60.0);

    read.reset();
    EXPECT_FALSE(read.keepsEstimate(false));
}

} // namespace
} // namespace quarnorvel

#include "product/violin/picks/PickRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(PickRun, ReadsTheStartBelowTheRunAtEitherRate)
{
    // A strum's bass D3 settling from a sharp start, then the strings that
    // join it pull the estimates to the period they share an octave below.
    // At 22050 Hz the estimates lie 2.18 ms apart instead of 2 ms, and the
    // fourth lands further into the start's fall.
    struct Case
    {
        const char* what;
        std::vector<double> estimates; ///< the first two early (before estimates are late)
        double start;
        double below;
        double confidence = 0.6;    ///< of the start's estimate
        bool ownFundamental = true; ///< the start's fundamental is in the frame
    };

    const Case cases[] = {
        {"48 kHz", {50.35, 50.10, 50.32, 50.34}, 37.85, 12.0},
        {"44.1 kHz: the same run read later into its fall", {50.29, 50.25, 50.35, 50.72}, 37.83, 12.0},
        {"a second estimate settling a semitone from a sharp first", {50.94, 50.14, 50.30, 50.33}, 37.76, 12.0},
        {"two octaves below", {50.35, 50.10, 50.32, 50.34}, 26.1, 24.0},
        {"a fifth below an octave is no octave", {50.35, 50.10, 50.32, 50.34}, 31.3, 0.0},
        {"one short of a run", {50.35, 50.10, 50.32}, 37.85, 0.0},
        {"a leap starts the run over", {50.35, 50.10, 57.30, 50.32, 50.34}, 37.85, 0.0},
        {"read surely, the start is a note alone (a bright string's attack read its second partial)",
         {78.12, 77.89, 78.02, 77.91},
         66.04,
         0.0,
         0.89},
        {"just under sure, the strings' shared period", {78.12, 77.89, 78.02, 77.91}, 66.04, 12.0, 0.85},
        {"read surely on a period no string sounds at: a strum's",
         {50.35, 50.10, 50.32, 50.34},
         37.85,
         12.0,
         0.95,
         false},
    };

    for (const auto& k : cases)
    {
        PickRun run;
        run.start(-1.0);
        int early = 2;

        for (const double p : k.estimates)
            run.add(p, early-- > 0);

        EXPECT_EQ(run.octavesBelow(k.start, k.confidence, k.ownFundamental), k.below) << k.what;
    }
}

TEST(PickRun, AHeardRunStandsForThePicksAndABreakStartsOver)
{
    PickRun heard;
    heard.start(50.2);
    heard.add(57.0, true);
    EXPECT_EQ(heard.getReading(), 50.2);
    EXPECT_EQ(heard.octavesBelow(38.1, 0.6, true), 12.0);

    PickRun broken;
    broken.start(-1.0);

    for (const double p : {50.3, 50.3, 50.3})
        broken.add(p, false);

    broken.breakOff();
    broken.add(50.3, false);
    EXPECT_FALSE(broken.complete());
}

} // namespace
} // namespace quarnorvel

/*
 * Checks when a run of close, weakly confident estimates completes and where it began. Estimates
 * go one by one through add, which answers true on the one that completes the run; the start's
 * time and index are read right after the loop. A run needs four places and a name, may pass over
 * a single stray reading, and begins again after completion or reset.
 */
#include "product/violin/picks/NamedRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

struct Estimate
{
    double p, c;
    bool counts, named;
    // The rows that count leave this at -1; the two that do not count give the sounding note they
    // are judged against.
    double sounding = -1.0;
};

TEST(NamedRun, CompletesOnItsFourthCloseLessConfidentEstimateOnceNamed)
{
    struct Case
    {
        const char* what;
        std::vector<Estimate> estimates;
        int completesAt; ///< index of the estimate that completes it, -1 for none
        int startsAt;    ///< index of the run's first estimate
    };

    // Completion waits for the name: six close estimates named only at the last complete at index
    // 5, still starting at 0. A stray reading fills a place, so 39.7, 39.8, 36.0, 39.8 completes
    // at index 3, but a second stray ends the hope of it. Of the readings that do not count, 29.7
    // far under a sounding 42.0 is passed over, while 40.1 on a sounding 40.0 breaks the run.
    const Case cases[] = {
        {"four close estimates, named",
         {{43.1, 0.35, true, false}, {43.0, 0.42, true, false}, {42.9, 0.38, true, false}, {43.2, 0.45, true, true}},
         3,
         0},
        {"named only from the sixth on",
         {{40.3, 0.38, true, false},
          {40.3, 0.46, true, false},
          {40.2, 0.47, true, false},
          {40.2, 0.42, true, false},
          {40.4, 0.32, true, false},
          {40.0, 0.43, true, true}},
         5,
         0},
        {"three are not enough", {{43.1, 0.35, true, true}, {43.0, 0.42, true, true}, {42.9, 0.38, true, true}}, -1, 0},
        {"an estimate too weak breaks it",
         {{43.1, 0.35, true, true},
          {43.0, 0.25, true, true},
          {42.9, 0.38, true, true},
          {43.0, 0.4, true, true},
          {43.1, 0.4, true, true}},
         -1,
         2},
        {"a confident one breaks it: the run a pick takes",
         {{43.1, 0.35, true, true},
          {43.0, 0.55, true, true},
          {42.9, 0.38, true, true},
          {43.0, 0.4, true, true},
          {43.1, 0.4, true, true}},
         -1,
         2},
        {"a step of half a semitone starts it over",
         {{43.1, 0.35, true, true},
          {42.6, 0.42, true, true},
          {42.7, 0.38, true, true},
          {42.6, 0.4, true, true},
          {42.8, 0.4, true, true}},
         4,
         1},
        {"one reading far off between two on it keeps its place",
         {{39.7, 0.38, true, false}, {39.8, 0.35, true, false}, {36.0, 0.34, true, false}, {39.8, 0.4, true, true}},
         3,
         0},
        {"one far off that could start no run, the sounding note's octave under, keeps its place too",
         {{40.5, 0.34, true, false},
          {40.3, 0.45, true, false},
          {40.3, 0.47, true, false},
          {40.1, 0.41, true, false},
          {29.7, 0.31, false, false, 42.0},
          {39.9, 0.39, true, true}},
         5,
         0},
        {"a far reading the next ones go on from starts the run",
         {{43.1, 0.35, true, true},
          {39.0, 0.4, true, true},
          {39.1, 0.4, true, true},
          {39.0, 0.4, true, true},
          {39.2, 0.4, true, true}},
         4,
         1},
        {"only one reading off it is passed over",
         {{39.7, 0.38, true, true},
          {36.0, 0.34, true, true},
          {39.8, 0.35, true, true},
          {36.1, 0.34, true, true},
          {39.8, 0.4, true, true}},
         -1,
         0},
        {"one on the sounding note breaks it",
         {{43.1, 0.35, true, true},
          {43.0, 0.42, true, true},
          {40.1, 0.4, false, true, 40.0},
          {43.0, 0.4, true, true},
          {43.1, 0.4, true, true}},
         -1,
         3},
    };

    for (const auto& c : cases)
    {
        NamedRun run;
        int completed = -1;

        for (std::size_t i = 0; i < c.estimates.size(); ++i)
        {
            const auto& e = c.estimates[i];

            // Time advances by 100 and index by 7 for each estimate, so the two getters cannot be
            // mixed up unnoticed and both lead back to the position of the run's first estimate.
            // add comes first in the condition so that the run sees every estimate, also after
            // completing.
            if (run.add(e.p, e.c, e.counts, e.named, e.sounding, 100.0 * static_cast<double>(i),
                        static_cast<int>(i) * 7) &&
                completed < 0)
                completed = static_cast<int>(i);
        }

        EXPECT_EQ(completed, c.completesAt) << c.what;

        // The start is compared only for a run that completed; with completesAt at -1, startsAt is
        // not checked.
        if (completed >= 0)
        {
            EXPECT_EQ(run.getStartTime(), 100.0 * c.startsAt) << c.what;
            EXPECT_EQ(run.getStartIndex(), 7 * c.startsAt) << c.what;
        }
    }
}

TEST(NamedRun, CompleteItStartsAfresh)
{
    NamedRun run;

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(run.add(45.0, 0.4, true, true, -1.0, i, i));

    EXPECT_TRUE(run.add(45.0, 0.4, true, true, -1.0, 3, 3));
    // The fifth estimate is as close and as named as the others, so false here shows that
    // completion emptied the run.
    EXPECT_FALSE(run.add(45.0, 0.4, true, true, -1.0, 4, 4));
    run.reset();

    // Without the reset, the estimate added just before it would be the first of four and the last
    // of these three would complete the run.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(run.add(45.0, 0.4, true, true, -1.0, 5 + i, 5 + i));
}

} // namespace
} // namespace quarnorvel

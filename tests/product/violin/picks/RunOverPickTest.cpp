/*
 * Checks how a run of estimates under way when a pick is taken goes on counting after it. watch()
 * follows the run before the pick, pick() says whether it may be carried, and carry() then returns
 * its length with each new estimate. Once carry() has returned 0, the run stays ended even if its
 * note comes back.
 */
#include "product/violin/picks/RunOverPick.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quarnorvel
{
namespace
{

TEST(RunOverPick, CarriesAShortRunOnItsNoteOverThePick)
{
    // Estimates (semitones, whether they may belong to a run) before a
    // smaller rise is taken as a pick, and the run's length with each
    // estimate after it (0: not carried, or no longer).
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, bool>> before;
        bool carries;
        std::vector<std::pair<double, bool>> after;
        std::vector<int> lengths;
    };

    // Four estimates before the pick still carry on to 5, but five carry nothing. Distance is
    // taken from the run's first estimate: 59.5 is only 0.2 from the 59.3 before it, yet 0.5 from
    // 59.0, and ends the run.
    const Case cases[] = {
        {"three, then its note",
         {{59.0, true}, {59.1, true}, {58.9, true}},
         true,
         {{59.05, true}, {59.0, true}},
         {4, 5}},
        {"four, then its note", {{59.0, true}, {59.1, true}, {59.0, true}, {59.2, true}}, true, {{59.1, true}}, {5}},
        {"five: a note ringing on",
         {{59.0, true}, {59.1, true}, {59.0, true}, {59.2, true}, {59.1, true}},
         true,
         {{59.1, true}},
         {0}},
        {"the partials name another note", {{59.0, true}, {59.1, true}}, false, {{59.0, true}}, {0}},
        {"off the run, then its note again", {{59.0, true}, {59.1, true}}, true, {{62.0, true}, {59.0, true}}, {0, 0}},
        {"half a semitone off its first estimate", {{59.0, true}, {59.3, true}}, true, {{59.5, true}}, {0}},
        {"an estimate that does not count ends it",
         {{59.0, true}, {59.1, true}},
         true,
         {{59.0, false}, {59.0, true}},
         {0, 0}},
        {"broken before the pick: only what came after",
         {{59.0, true}, {59.0, false}, {59.1, true}},
         true,
         {{59.0, true}},
         {2}},
        {"a new run before the pick", {{62.0, true}, {62.1, true}, {59.0, true}}, true, {{59.1, true}}, {2}},
        {"no run before the pick", {{59.0, false}}, true, {{59.0, true}}, {0}},
    };

    for (const auto& c : cases)
    {
        RunOverPick run;

        for (const auto& [p, counts] : c.before)
            run.watch(p, counts);

        run.pick(c.carries);

        // Each carry() changes the run, so the estimates must go in order, and lengths needs one
        // entry for each of them.
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(run.carry(c.after[i].first, c.after[i].second), c.lengths[i]) << c.what << ", estimate " << i;
    }
}

TEST(RunOverPick, ALevelPickCarriesNothing)
{
    RunOverPick run;
    run.watch(59.0, true);
    run.watch(59.1, true);
    // The run is known by its first estimate, not its newest, 59.1.
    EXPECT_DOUBLE_EQ(run.getEstimate(), 59.0);

    run.reset();
    EXPECT_DOUBLE_EQ(run.getEstimate(), -1.0);
    run.pick(true);
    EXPECT_EQ(run.carry(59.0, true), 0);

    // Nor does a run the level's pick came into after a smaller rise's.
    run.watch(59.0, true);
    // Without the reset this run of one would be carried on to a length of 2, so reset() has to
    // drop a carry already granted as well as the watched run.
    run.pick(true);
    run.reset();
    EXPECT_EQ(run.carry(59.0, true), 0);
}

} // namespace
} // namespace quarnorvel

#include "product/violin/SingleNoteRun.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(SingleNoteRun, StartsARunsNextNoteOnFewerEstimatesOnlyWhileTheHeldNoteSoundsAloneAndStops)
{
    struct Case
    {
        const char* what;
        int sure;        ///< sure readings of the held note on itself
        bool nextStep;   ///< the run a run's step from the held note
        double c;        ///< the run's newest estimate's confidence
        double heldFor;  ///< seconds since the held note started
        double heldDiff; ///< the frame's difference at its period
        int needed;
    };

    const Case cases[] = {
        {"alone, young, stopping, a step away", 4, true, 0.6, 0.1, 0.5, SingleNoteRun::estimates},
        {"read surely three times only (a strum's note)", 3, true, 0.8, 0.1, 0.5, 4},
        {"held for longer than a run's note", 6, true, 0.8, 0.15, 0.5, 4},
        {"its period still holds the frame", 6, true, 0.8, 0.1, 0.3, 4},
        {"further off than a run's step", 6, false, 0.8, 0.1, 0.5, 4},
        {"read less surely", 6, true, 0.59, 0.1, 0.5, 4},
    };

    for (const auto& c : cases)
    {
        SingleNoteRun run;
        run.start();

        for (int i = 0; i < c.sure; ++i)
            run.watch(57.1, 0.9, 57.0);

        EXPECT_EQ(run.needed(c.nextStep, c.c, c.heldFor, c.heldDiff, 4), c.needed) << c.what;
    }
}

TEST(SingleNoteRun, CountsOnlySureReadingsOfTheHeldNoteSinceItStarted)
{
    SingleNoteRun run;

    for (int i = 0; i < 8; ++i)
        run.watch(57.0, 0.95, 57.0);

    run.start();
    const struct
    {
        double p, c;
    } readings[] = {{57.0, 0.95}, {57.4, 0.9}, {57.6, 0.95}, {59.0, 0.95}, {57.0, 0.85}, {56.7, 0.86}};

    for (const auto& r : readings)
        run.watch(r.p, r.c, 57.0);

    // three sure readings on the note since it started: one short
    EXPECT_EQ(run.needed(true, 0.8, 0.1, 0.5, 4), 4);
    EXPECT_FALSE(run.readAlone());
    run.watch(57.0, 0.86, 57.0);
    EXPECT_EQ(run.needed(true, 0.8, 0.1, 0.5, 4), SingleNoteRun::estimates);
    EXPECT_TRUE(run.readAlone());
}

TEST(SingleNoteRun, TakesARunAfterAPickOnlyWhenReadInTune)
{
    const struct
    {
        double p;
        bool inTune;
    } cases[] = {{59.0, true}, {59.15, true}, {58.85, true}, {59.3, false}, {58.7, false}, {59.5, false}};

    for (const auto& c : cases)
        EXPECT_EQ(SingleNoteRun::inTuneAfterPick(c.p), c.inTune) << c.p;
}

} // namespace
} // namespace quarnorvel

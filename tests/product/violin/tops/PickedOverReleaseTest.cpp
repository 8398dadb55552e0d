#include "product/violin/tops/PickedOverRelease.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(PickedOverRelease, GoneOnlyOnceThePeriodHeldTheFrameAloneAndWasLost)
{
    // The frame's differences at the period of the note taken as picked
    // over, one an estimate.
    struct Case
    {
        const char* what;
        std::vector<double> differences;
        bool gone;
    };

    const Case cases[] = {
        // The lower note picked in its place.
        {"held alone, then lost", {0.005, 0.004, 0.003, 0.003, 0.002, 0.2, 0.9}, true},
        {"held alone, lost, then read again", {0.005, 0.004, 0.003, 0.003, 0.002, 0.9, 0.01}, true},
        // The lower note rings on under it.
        {"held with the lower note in the frame", {0.1, 0.08, 0.09, 0.1, 0.08, 0.9}, false},
        {"never held", {0.4, 0.6, 0.9, 1.0, 1.0, 1.0}, false},
        {"alone too briefly to hold", {0.005, 0.004, 0.003, 0.6, 0.005, 0.9}, false},
        {"held alone, still in the frame", {0.005, 0.004, 0.003, 0.003, 0.002, 0.3, 0.45}, false},
    };

    for (const auto& c : cases)
    {
        PickedOverRelease release;

        for (double d : c.differences)
            release.watch(d);

        EXPECT_EQ(release.gone(), c.gone) << c.what;
    }
}

TEST(PickedOverRelease, GoneOnceTheEstimatesPeriodHoldsTheFrameAloneUnderANoteThatWouldShareIt)
{
    // The frame's differences at the period of the estimate the note was
    // read over, one an estimate.
    struct Case
    {
        const char* what;
        int over;      ///< semitones from the estimate to the note read over it
        double change; ///< at the estimate's own partials, against its octave's
        std::vector<double> differences;
        bool gone;
    };

    const std::vector<double> alone = {0.1, 0.05, 0.03, 0.015, 0.01};
    const std::vector<double> shared = {0.1, 0.08, 0.06, 0.05, 0.06};

    const Case cases[] = {
        // The estimate's own attack, read as a note over it.
        {"a tritone over, the estimate struck", 6, 3.0, alone, true},
        {"a sixth over, the estimate struck", 8, 1.5, alone, true},
        {"a second over, the estimate struck", 2, 2.4, alone, true},
        // A note over it that sounds.
        {"a fifth over, sharing the frame", 7, 3.0, shared, false},
        // The estimate's period alone says nothing of a note on its
        // partials, nor of one over its octave.
        {"an octave over", 12, 3.0, alone, false},
        {"a tenth over", 16, 3.0, alone, false},
        // Only its octave struck: that octave was picked over it.
        {"the estimate's partials kept on", 6, 0.6, alone, false},
    };

    for (const auto& c : cases)
    {
        PickedOverRelease release;
        release.reset(c.over, c.change);

        for (double d : c.differences)
            release.watchUnder(d);

        EXPECT_EQ(release.gone(), c.gone) << c.what;
    }

    // Reset with no interval, the estimate's period releases nothing.
    PickedOverRelease release;
    release.reset();

    for (double d : alone)
        release.watchUnder(d);

    EXPECT_FALSE(release.gone());
}

TEST(PickedOverRelease, ResetStartsOverForTheNextNoteTaken)
{
    PickedOverRelease release;

    for (double d : {0.005, 0.004, 0.003, 0.003, 0.002, 0.9})
        release.watch(d);

    ASSERT_TRUE(release.gone());
    release.reset();
    release.watch(0.9);
    EXPECT_FALSE(release.gone());
}

} // namespace
} // namespace quarnorvel

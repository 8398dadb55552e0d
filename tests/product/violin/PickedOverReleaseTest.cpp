#include "product/violin/PickedOverRelease.h"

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

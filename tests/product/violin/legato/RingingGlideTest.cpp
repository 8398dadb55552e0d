#include "product/violin/legato/RingingGlide.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RingingGlide, HoldsAGlideOntoTheRingingNoteThatHoldsTheFrameNoBetter)
{
    // F3 played, D3 (the note it replaced) ringing; the frame's difference
    // at the glide's note's period and at F3's.
    struct Case
    {
        const char* what;
        double target, ringing, targetDifference, playedDifference;
        bool holds;
    };

    const Case cases[] = {
        {"onto D3, both periods half lost", 50.0, 50.0, 0.79, 0.68, true},
        {"onto D3, equally lost", 50.0, 50.0, 0.6, 0.6, true},
        {"onto D3, which holds the frame", 50.0, 50.0, 0.05, 0.7, false},
        {"onto another note", 48.0, 50.0, 0.8, 0.7, false},
        {"nothing ringing", 50.0, -1.0, 0.8, 0.7, false},
        {"onto D2, an octave under it", 38.0, 38.0, 0.8, 0.7, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(RingingGlide::holds(c.target, 53.0, c.ringing, c.targetDifference, c.playedDifference), c.holds)
            << c.what;
}

} // namespace
} // namespace quarnorvel

#include "product/violin/octave/RiseOverLowStart.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RiseOverLowStart, RunAboveTheLowStartMovesANoteTakenOverItOnlyToItsOctave)
{
    // E4 picked under a ringing G4 starts low (the estimates read E2 a
    // little flat) and the agreed rise takes E3, the sub-octave of E4.
    struct Case
    {
        const char* what;
        double lowStart, sounding, note; ///< at the take
        double now, named;               ///< the note sounding and the run's note later
        double kept;                     ///< the low start kept
        bool holds, moves;
    };

    const Case cases[] = {
        {"the run names E4 over the E3 taken", 39.0, 39.0, 52.0, 52.0, 64.0, 39.0, true, true},
        {"the run names E4 a little sharp", 39.0, 39.0, 52.0, 52.0, 64.4, 39.0, true, true},
        {"the run pulled between E4 and G4", 39.0, 39.0, 52.0, 52.0, 65.5, 39.0, true, false},
        {"the run on a string under the octave", 39.0, 39.0, 52.0, 52.0, 59.0, 39.0, true, false},
        {"the run on the low start's octave", 39.0, 39.0, 52.0, 52.0, 51.0, 39.0, true, false},
        {"no low start waits", -1.0, 39.0, 52.0, 52.0, 59.0, -1.0, false, true},
        {"the low start already moved", 39.0, 45.0, 57.0, 57.0, 59.0, -1.0, false, true},
        {"another note sounds since the take", 39.0, 39.0, 52.0, 55.0, 59.0, 39.0, false, true},
    };

    for (const auto& k : cases)
    {
        RiseOverLowStart rise;
        EXPECT_DOUBLE_EQ(rise.take(k.lowStart, k.sounding, k.note), k.kept) << k.what;
        EXPECT_EQ(rise.holds(k.now), k.holds) << k.what;
        EXPECT_EQ(rise.moves(k.named, k.now), k.moves) << k.what;
    }
}

TEST(RiseOverLowStart, ForgetsTheNoteTakenOnReset)
{
    RiseOverLowStart rise;
    ASSERT_DOUBLE_EQ(rise.take(39.0, 39.0, 52.0), 39.0);
    ASSERT_FALSE(rise.moves(59.0, 52.0));
    rise.reset();
    EXPECT_FALSE(rise.holds(52.0));
    EXPECT_TRUE(rise.moves(59.0, 52.0));
}

} // namespace
} // namespace quarnorvel

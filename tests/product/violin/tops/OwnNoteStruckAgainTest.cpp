/*
 * Pins by table when a reading over the sounding note is that note picked again, weighing how
 * surely the estimate was read, whether the reading falls on a semitone and how much the note's
 * own partials changed.
 */
#include "product/violin/tops/OwnNoteStruckAgain.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(OwnNoteStruckAgain, TellsTheSoundingNotePickedAgainFromANotePickedOverIt)
{
    struct Case
    {
        const char* what;
        // At confidence 0.64 a reading of 54.4, 0.4 off a semitone, counts as a re-pick, while
        // 60.0 at 0.60 does not; at 0.995 even a whole 80.0 does. A p or n of -1 stands for
        // nothing read and gives false.
        double p, n, heard, confidence, ownChange;
        bool struckAgain;
    };

    // Read off re-picks of a low string in leap phrases (overdriven and
    // clean) and off notes picked over a ringing one.
    const Case cases[] = {
        {"re-picked, read surely, a sixth over it", 42.0, 47.78, 42.0, 0.997, 1.43, true},
        {"re-picked, read surely, on a note of the scale", 64.0, 80.0, 64.0, 0.995, 2.23, true},
        {"read unsurely, the reading off the scale", 40.15, 54.4, 40.15, 0.64, 1.27, true},
        {"read unsurely, the reading on the scale: a note picked over it", 55.0, 60.0, 55.0, 0.60, 2.10, false},
        {"the detector on another note, the reading on the scale", 47.0, 53.0, 52.0, 0.95, 1.10, false},
        {"its own partials hardly changed", 42.0, 47.78, 42.0, 0.997, 0.60, false},
        {"an octave over it: left to the octave's checks", 41.0, 53.02, 41.0, 0.98, 1.50, false},
        {"a twelfth over it", 55.0, 74.02, 55.0, 0.996, 1.30, false},
        {"two octaves over it", 40.0, 64.1, 40.0, 0.99, 1.30, false},
        {"no estimate", -1.0, 50.0, -1.0, 0.0, 1.30, false},
        {"no reading", 42.0, -1.0, 42.0, 0.99, 1.30, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(OwnNoteStruckAgain::reads(c.p, c.n, c.heard, c.confidence, c.ownChange), c.struckAgain) << c.what;
}

} // namespace
} // namespace quarnorvel

/*
 * Pins by table when a reading an octave over the estimate counts as the same string struck again,
 * and how the frame's difference is looked up near a fractional lag. Both functions are called
 * without an object, so the rows need no set-up.
 */
#include "product/violin/tops/OctaveStruckAgain.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(OctaveStruckAgain, TellsTheNoteStruckAgainFromANoteAnOctaveOver)
{
    // With p the estimate and n the reading, 52.3 over 40.0 is 12.3 semitones and still passes as
    // an octave, while 7 and 24 do not.
    struct Case
    {
        const char* what;
        double p, n;
        double ownChange, difference, jump;
        bool struckAgain;
    };

    // Read off an overdriven low string picked again, an octave leap up
    // with the level unchanged and a strum's octave over its bass.
    const Case cases[] = {
        {"the low string picked again", 40.06, 52.10, 0.98, 0.64, 1.13, true},
        {"slightly off the octave", 40.0, 52.3, 0.98, 0.64, 1.13, true},
        {"a fifth over it", 40.0, 47.0, 0.98, 0.64, 1.13, false},
        {"two octaves over it", 40.0, 64.0, 0.98, 0.64, 1.13, false},
        {"its own partials hardly changed: a note over it", 48.0, 60.0, 0.40, 0.80, 1.12, false},
        {"the frame repeats at the octave's period: the old note stopped", 67.0, 79.1, 1.56, 0.18, 1.22, false},
        {"a large jump: a new note's attack", 52.0, 64.0, 0.66, 0.57, 1.39, false},
        {"no estimate", -1.0, 52.0, 0.98, 0.64, 1.13, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(OctaveStruckAgain::reads(c.p, c.n, c.ownChange, c.difference, c.jump), c.struckAgain) << c.what;
}

TEST(OctaveStruckAgain, DifferenceNearALagIsTheLeastOfItsNeighbours)
{
    const std::vector<double> d = {1.0, 0.9, 0.8, 0.7, 0.3, 0.6, 0.5, 0.9};

    struct Case
    {
        double lag, difference;
    };

    // Lag 5.4 takes the least of indices 4 to 6, 0.3; 7.0 is the last index, which leaves 6 and 7;
    // 20.0 lies past the end and gives 1e9.
    const Case cases[] = {{4.0, 0.3}, {5.4, 0.3}, {6.0, 0.5}, {7.0, 0.5}, {0.2, 0.9}, {20.0, 1e9}};

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(OctaveStruckAgain::differenceNear(d, c.lag), c.difference) << c.lag;
}

} // namespace
} // namespace quarnorvel

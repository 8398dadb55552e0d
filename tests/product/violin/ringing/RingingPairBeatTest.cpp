/*
 * Runs one table of pitches through the static RingingPairBeat::beats and compares its answers,
 * each row after the first two altering something that turns a yes into a no.
 */
#include "product/violin/ringing/RingingPairBeat.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RingingPairBeat, TakesARunOnTheRingingNoteForTheTwoBeatingOnlyWhereTheyReadApartSinceBeforeTheRise)
{
    // C4 played, E4 ringing since C4's pick replaced it.
    struct Case
    {
        const char* what;
        double p, played, ringing, risen;
        // Both flags have to hold: the rows that clear one of them keep p exactly on the ringing
        // note and still expect false.
        bool readBefore, heldThrough;
        bool beats;
    };

    // Pitches are in semitones and -1 means no note. In the first row p is 0.1 off the ringing 64
    // and about 4 over the played 60.
    const Case cases[] = {
        {"the ringing note a major third above", 64.1, 60.0, 64.0, 60.1, true, true, true},
        {"a fourth below", 55.0, 60.0, 55.0, 60.0, true, true, true},
        {"a whole tone above: their estimates blur", 62.0, 60.0, 62.0, 60.0, true, true, false},
        {"beside the ringing note", 65.0, 60.0, 64.0, 60.0, true, true, false},
        {"the ringing note's octave below", 52.0, 60.0, 64.0, 60.0, true, true, false},
        {"the ringing note an octave and more below", 47.0, 60.0, 47.0, 60.0, true, true, false},
        {"not read before the rise", 64.0, 60.0, 64.0, 60.0, false, true, false},
        {"read before the played note started", 64.0, 60.0, 64.0, 60.0, true, false, false},
        {"what rose named another note", 64.0, 60.0, 64.0, 64.0, true, true, false},
        {"nothing rose", 64.0, 60.0, 64.0, -1.0, true, true, false},
        {"no note ringing", 64.0, 60.0, -1.0, 60.0, true, true, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(RingingPairBeat::beats(c.p, c.played, c.ringing, c.risen, c.readBefore, c.heldThrough), c.beats)
            << c.what;
}

} // namespace
} // namespace quarnorvel

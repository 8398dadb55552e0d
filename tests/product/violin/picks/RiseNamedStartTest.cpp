/*
 * Checks which note replaces a start that was read off pitch. Two readings of what rose, riseNote
 * and newNote, must agree on a note, and the start must lie close to it or a twelfth above it.
 * Rows share no state, and an expected -1 means that no other note is taken.
 */
#include "product/violin/picks/RiseNamedStart.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(RiseNamedStart, TakesTheNoteBothReadingsOfWhatRoseNameBesideOrATwelfthUnderTheStart)
{
    struct Case
    {
        const char* what;
        // riseConfidence goes with riseNote and share with newNote; -1 in newNote or sounding
        // means there is none.
        double start, m, riseNote, riseConfidence, newNote, share, sounding;
        double expected;
    };

    // A twelfth is 19 semitones: 74 over 55 and 71 over 52 are taken, while a reading of 74.6 over
    // 55.1 is 19.5 up and refused.
    const Case cases[] = {
        {"a flat steel attack under D3", 49.0, 48.95, 49.98, 0.9, 50.0, 0.6, 48.0, 50.0},
        {"a sharp nylon attack over D4, nothing sounding", 63.0, 62.99, 61.95, 0.906, 62.0, 0.95, -1.0, 62.0},
        {"a whole tone off", 59.0, 58.93, 56.86, 0.85, 57.0, 0.86, 60.0, 57.0},
        {"the start already on the named note", 50.0, 49.8, 50.05, 0.9, 50.0, 0.6, 48.0, -1.0},
        {"the rise period read less surely", 49.0, 48.95, 49.98, 0.75, 50.0, 0.6, 48.0, -1.0},
        {"the rise period between two notes", 49.0, 48.95, 49.6, 0.95, 49.75, 0.6, 48.0, -1.0},
        {"no new partials read", 49.0, 48.95, 49.98, 0.9, -1.0, 0.0, 48.0, -1.0},
        {"the new partials mostly rang before", 49.0, 48.95, 49.98, 0.9, 50.0, 0.2, 48.0, -1.0},
        {"the two readings apart", 49.0, 48.95, 49.98, 0.9, 50.5, 0.8, 48.0, -1.0},
        {"further than a whole tone from the reading", 52.0, 51.9, 49.0, 0.95, 49.0, 0.9, 48.0, -1.0},
        {"the named note is the one sounding", 51.0, 50.8, 50.0, 0.95, 50.0, 0.9, 50.0, -1.0},
        {"the start is a re-pick of the sounding note", 70.0, 70.09, 70.95, 0.85, 71.0, 0.4, 70.0, -1.0},
        {"far from the sounding note: another string of a strum", 49.0, 48.56, 47.75, 0.84, 47.75, 0.56, 67.0, -1.0},
        {"read on the named G3's third partial over F#3", 74.0, 73.78, 55.22, 0.818, 55.23, 0.87, 54.0, 55.0},
        {"read on the named note's third partial, nothing sounding", 71.0, 70.9, 52.05, 0.9, 52.0, 0.7, -1.0, 52.0},
        {"read an octave over the named note", 67.0, 67.02, 55.1, 0.9, 55.0, 0.8, 54.0, -1.0},
        {"read on two octaves over the named note", 79.0, 79.0, 55.1, 0.9, 55.0, 0.8, 54.0, -1.0},
        {"off the third partial", 75.0, 74.6, 55.1, 0.9, 55.0, 0.8, 54.0, -1.0},
        {"on the third partial of the sounding note", 74.0, 74.02, 55.05, 0.9, 55.0, 0.8, 55.0, -1.0},
    };

    // The comparison is exact, so the result must be a whole semitone: readings of 55.22 and 55.23
    // give 55.0.
    for (const auto& k : cases)
        EXPECT_EQ(RiseNamedStart::note(k.start, k.m, k.riseNote, k.riseConfidence, k.newNote, k.share, k.sounding),
                  k.expected)
            << k.what;
}

} // namespace
} // namespace quarnorvel

/*
 * Tests two static checks that build on one another: names decides whether what rose clearly names
 * the note played, and under takes such a verdict to treat a reading one or two octaves lower as
 * that note's sub-octave.
 */
#include "product/violin/octave/SubOctaveReading.h"

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

TEST(SubOctaveReadingTest, WhatRoseNamesTheNoteOnlyClearly)
{
    struct Case
    {
        const char* what;
        double risen, share, lead, played;
        bool names;
    };

    // Share and lead must both be high: 0.85 with 0.97 passes even 0.3 of a semitone off, while
    // 0.6 with 1.0 and 0.95 with 0.8 fail.
    const Case cases[] = {
        {"a power chord's root, read on all of what rose", 54.0, 0.99, 1.0, 54.0, true},
        {"the root a little off the semitone", 54.3, 0.85, 0.97, 54.0, true},
        {"most of what rose is another note's", 54.0, 0.6, 1.0, 54.0, false},
        {"another note leads the harmonic sums", 54.0, 0.95, 0.8, 54.0, false},
        {"what rose names the octave below", 42.0, 0.95, 1.0, 54.0, false},
        {"nothing rose", -1.0, 0.0, 0.0, 54.0, false},
        {"no note played", 54.0, 0.99, 1.0, -1.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SubOctaveReading::names(c.risen, c.share, c.lead, c.played), c.names) << c.what;
}

TEST(SubOctaveReadingTest, AReadingAnOctaveOrTwoUnderANoteWhatRoseNamedIsItsSubOctave)
{
    struct Case
    {
        const char* what;
        double reading, played;
        bool named, under;
    };

    // 54 - 42 = 12 and 54 - 30 = 24 count, 54 - 35 = 19 does not, and without named even the
    // octave is refused.
    const Case cases[] = {
        {"an octave under a named note", 42.0, 54.0, true, true},
        {"two octaves under it", 30.0, 54.0, true, true},
        {"a twelfth under it: a start on the third partial", 35.0, 54.0, true, false},
        {"an octave under a note what rose did not name", 42.0, 54.0, false, false},
        {"over it", 66.0, 54.0, true, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SubOctaveReading::under(c.reading, c.played, c.named), c.under) << c.what;
}

} // namespace
} // namespace quarnorvel

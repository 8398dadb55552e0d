/*
 * Tests how a start on a possibly too low octave gets moved up. start stores the note and its
 * confidence, then confirms takes the readings in time order and returns true when they justify
 * the octave above. namesAbove is static and judges from one set of numbers whether what rose
 * names that octave; the first test passes such a verdict in as the flag named.
 */
#include "product/violin/octave/LowOctaveStart.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(LowOctaveStartTest, MovesALessSureStartUpOnSureReadingsOfItsOctaveAboveInTime)
{
    // A start on G#3 (56); each reading: note, confidence, seconds since the
    // start; the note played stays 56; named when what rose reads G#4.
    struct Reading
    {
        double p, c, seconds;
    };

    struct Case
    {
        const char* what;
        double startConfidence;
        std::vector<Reading> readings;
        bool moves;
        bool named = false;
    };

    // Without the naming, two sure readings in a row are needed, and a reading of 56 between them
    // starts the count again. With it the bar is lower: 0.58 counts, 56.1 is passed over, 0.45 is
    // too weak to count and 0.65 makes the second. A 63.0 in between still breaks the pair.
    const Case cases[] = {
        {"two sure readings of G#4", 0.64, {{56.0, 0.9, 0.002}, {68.1, 0.95, 0.02}, {68.1, 0.96, 0.022}}, true},
        {"a sure start keeps its octave", 0.85, {{68.1, 0.95, 0.02}, {68.1, 0.96, 0.022}}, false},
        {"one reading only", 0.64, {{68.1, 0.95, 0.02}, {56.0, 0.9, 0.022}, {68.1, 0.96, 0.024}}, false},
        {"less sure readings", 0.64, {{68.1, 0.85, 0.02}, {68.1, 0.88, 0.022}}, false},
        {"between two notes", 0.64, {{68.4, 0.95, 0.02}, {68.4, 0.96, 0.022}}, false},
        {"a fifth above", 0.64, {{63.0, 0.95, 0.02}, {63.0, 0.96, 0.022}}, false},
        {"too late", 0.64, {{68.1, 0.95, 0.06}, {68.1, 0.96, 0.062}}, false},
        {"less sure readings of G#4 that what rose names, the start read between them",
         0.64,
         {{68.1, 0.58, 0.02}, {56.1, 0.7, 0.022}, {68.0, 0.45, 0.024}, {67.9, 0.65, 0.026}},
         true,
         true},
        {"named, but under the least confidence", 0.64, {{68.1, 0.45, 0.02}, {68.1, 0.48, 0.022}}, false, true},
        {"named, another note read between",
         0.64,
         {{68.1, 0.6, 0.02}, {63.0, 0.7, 0.022}, {68.1, 0.6, 0.024}},
         false,
         true},
    };

    for (const auto& k : cases)
    {
        LowOctaveStart start;
        start.start(56.0, k.startConfidence);
        bool moved = false;

        // confirms stands left of the || so that it runs for each reading; the other way round,
        // readings after a true answer would not reach the object.
        for (const auto& r : k.readings)
            moved = start.confirms(r.p, r.c, 56.0, r.seconds, k.named) || moved;

        EXPECT_EQ(moved, k.moves) << k.what;
    }

    // Another note played, or none, forgets the start.
    LowOctaveStart other;
    other.start(56.0, 0.6);
    EXPECT_FALSE(other.confirms(68.0, 0.95, 57.0, 0.01));
    // These two sure readings, 2 ms apart and soon after the start, would move a start of
    // confidence 0.6 if the 57.0 had not dropped it.
    EXPECT_FALSE(other.confirms(68.0, 0.95, 56.0, 0.012));
    EXPECT_FALSE(other.confirms(68.0, 0.95, 56.0, 0.014)) << "another note played";
}

} // namespace
TEST(LowOctaveStartTest, WhatRoseNamesTheOctaveAboveByItsNewestReadingOrAClearHarmonicSum)
{
    // G2 played; what rose reads G3 or another note.
    struct Case
    {
        const char* what;
        double newest;
        bool newestFresh;
        double note, share, lead;
        bool names;
    };

    // A fresh newest reading on 55 is enough unless the harmonic sum names a different note; a sum
    // of -1 does not object. When the reading is stale or missing, the sum needs both a high share
    // and a high lead: 0.93 with 0.73 passes, while 0.7 with 0.73 and 0.93 with 0.5 fail.
    const Case cases[] = {
        {"the newest reading on G3, the harmonic sum too", 55.0, true, 55.0, 0.5, 0.5, true},
        {"the newest reading on G3, the harmonic sum on none", 55.0, true, -1.0, 0.0, 0.0, true},
        {"the newest reading on G3, the harmonic sum elsewhere", 55.0, true, 50.0, 0.9, 0.9, false},
        {"the newest reading stale, the harmonic sum clearly on G3", 55.0, false, 55.0, 0.93, 0.73, true},
        {"no newest reading, the harmonic sum on G3 less clearly", -1.0, false, 55.0, 0.7, 0.73, false},
        {"no newest reading, the harmonic sum on G3 leading little", -1.0, false, 55.0, 0.93, 0.5, false},
        {"no newest reading, the harmonic sum clearly on G2", -1.0, false, 43.0, 0.93, 0.9, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(LowOctaveStart::namesAbove(43.0, c.newest, c.newestFresh, c.note, c.share, c.lead), c.names)
            << c.what;

    EXPECT_FALSE(LowOctaveStart::namesAbove(-1.0, 55.0, true, 55.0, 1.0, 1.0)) << "nothing played";
}

} // namespace quarnorvel

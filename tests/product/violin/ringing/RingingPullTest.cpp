/*
 * Checks how a pitch estimate that lies between the note played and a ringing one is judged, and
 * which note is reported for it. The static functions get plain numbers, in semitones with -1 for
 * nothing read, and carry nothing from row to row. Two tests depend on the order of calls: one
 * drives a NewPartials until its note is current, then remembered, then stale, and the other feeds
 * watch one reading after another.
 */
#include "product/violin/ringing/RingingPull.h"

#include "product/violin/NewPartials.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

TEST(RingingPull, ReadsBetweenTheNotePlayedAndTheRingingOneOnlyShortOfBoth)
{
    struct Case
    {
        const char* what;
        double p, played, ringing;
        bool between;
    };

    // A reading needs some distance from both notes: 0.25 over the played 64 counts as between,
    // 0.1 does not, and 66.7 is already on the ringing 67. The gap itself is limited too, so 66.0
    // fails between 64 and 71, seven semitones apart.
    const Case cases[] = {
        {"a minor third below the ringing note", 65.3, 64.0, 67.0, true},
        {"the ringing note below", 63.9, 65.0, 62.0, true},
        {"a fifth of a semitone towards it", 64.25, 64.0, 67.0, true},
        {"within the note's own spread", 64.1, 64.0, 67.0, false},
        {"on the ringing note", 66.7, 64.0, 67.0, false},
        {"away from the ringing note", 63.0, 64.0, 67.0, false},
        {"beyond the ringing note", 68.0, 64.0, 67.0, false},
        {"the two notes a fifth apart", 66.0, 64.0, 71.0, false},
        {"no note ringing", 65.3, 64.0, -1.0, false},
        {"no estimate", -1.0, 64.0, 67.0, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(RingingPull::between(k.p, k.played, k.ringing), k.between) << k.what;
}

TEST(RingingPull, ReadingBetweenTheNotesIsTheOneWhatRoseNames)
{
    struct Case
    {
        const char* what;
        double p, named, share, lead, ringing;
        double note;
    };

    // The note comes back as named only when p leans from it towards the ringing note; otherwise p
    // is returned untouched. 64.84 lies 0.84 over 64 on the way to 67, so 64.0 results. Share 0.85
    // with lead 0.55 is still enough, while a share of 0.6 or a lead of 0.3 is not, and a named
    // 64.4 is too far from a whole semitone.
    const Case cases[] = {
        {"the semitone above, G4 ringing", 64.84, 64.0, 0.99, 0.77, 67.0, 64.0},
        {"two semitones above", 65.72, 64.0, 0.85, 0.55, 67.0, 64.0},
        {"the semitone below, F3 ringing", 56.2, 57.0, 0.9, 0.8, 53.0, 57.0},
        {"read on the note named", 64.1, 64.0, 0.99, 0.9, 67.0, 64.1},
        {"away from the ringing note", 63.0, 64.0, 0.99, 0.9, 67.0, 63.0},
        {"on the ringing note", 66.9, 64.0, 0.99, 0.9, 67.0, 66.9},
        {"nothing ringing", 64.84, 64.0, 0.99, 0.9, -1.0, 64.84},
        {"nothing named", 64.84, -1.0, 0.0, 0.0, 67.0, 64.84},
        {"named out of tune", 64.84, 64.4, 0.99, 0.9, 67.0, 64.84},
        {"a small share of what rose", 64.84, 64.0, 0.6, 0.9, 67.0, 64.84},
        {"not leading what rose", 64.84, 64.0, 0.99, 0.3, 67.0, 64.84},
    };

    for (const auto& k : cases)
        EXPECT_DOUBLE_EQ(RingingPull::namedUnderPull(k.p, k.named, k.share, k.lead, k.ringing), k.note) << k.what;
}

TEST(RingingPull, WhatRoseNamesTheNoteAfterTheAnalysesStopReadingItAsNew)
{
    // E4 picked over a ringing G4 rises in the newest frame; afterwards both
    // frames hold the two notes and the analyses read nothing new.
    constexpr double rate = 24000.0;
    NewPartials partials;
    partials.prepare(rate, 96);
    // The buffer holds two frames, the older first. Partials added from offset 0 sound through
    // both, those added from frameSize only in the newest, which is what makes E4 a rise here and
    // not in held.
    std::vector<float> rising(2 * NewPartials::frameSize, 0.0f);
    test::addStringPartials(rising, 67.0, 0.3, 0, rate);
    test::addStringPartials(rising, 64.0, 0.3, NewPartials::frameSize, rate);
    std::vector<float> held(2 * NewPartials::frameSize, 0.0f);
    test::addStringPartials(held, 67.0, 0.3, 0, rate);
    test::addStringPartials(held, 64.0, 0.3, 0, rate);
    // Size minus one wraps an index only if the size is a power of two, so frameSize has to be
    // one.
    const int mask = static_cast<int>(rising.size()) - 1;

    // These analyses at level 1.0 settle the level before the pick, so that the 2.0 passed
    // afterwards is a jump.
    for (int k = 0; k < 12; ++k)
        partials.analyse(rising.data(), mask, 0, 1.0);

    // Stopping at the first analysis that names a note keeps that note current for the checks
    // below.
    for (int k = 0; k < 4 && partials.getNote() < 0.0; ++k)
        partials.analyse(rising.data(), mask, 0, 2.0);

    ASSERT_DOUBLE_EQ(partials.getNote(), 64.0);
    EXPECT_DOUBLE_EQ(RingingPull::namedUnderPull(65.5, partials, 67.0), 64.0);

    for (int k = 0; k < 20 && partials.getNote() >= 0.0; ++k)
        partials.analyse(held.data(), mask, 0, 2.0);

    // With getNote negative, the 64.0 expected below has to come from the newest note remembered,
    // and these checks make sure the partials are in that state first.
    ASSERT_LT(partials.getNote(), 0.0);
    ASSERT_DOUBLE_EQ(partials.getNewest(), 64.0);
    ASSERT_TRUE(partials.isNewestFresh());
    EXPECT_DOUBLE_EQ(RingingPull::namedUnderPull(65.5, partials, 67.0), 64.0) << "newest read";

    // The limit on the loop makes a note that never goes stale fail the next assertion instead of
    // hanging the test.
    for (int k = 0; k < 200 && partials.isNewestFresh(); ++k)
        partials.analyse(held.data(), mask, 0, 2.0);

    ASSERT_FALSE(partials.isNewestFresh());
    // The partials no longer vouch for E4, so the estimate passes through unchanged.
    EXPECT_DOUBLE_EQ(RingingPull::namedUnderPull(65.5, partials, 67.0), 65.5) << "read too long ago";
}

TEST(RingingPull, ReadingBesideTheHeldNoteIsItWithTheRingingOneWhileWhatRoseNamesIt)
{
    struct Case
    {
        const char* what;
        double p, risen, ringing;
        bool pulled;
    };

    // The held note is 64.0 in every row. A reading of 64.98 is put down to the pull only while
    // what rose still names 64; once it names 65, the reading is a note of its own. 65.9 is 1.9
    // off, too far even with the ringing note at 68.
    const Case cases[] = {
        {"a semitone towards the ringing note", 64.98, 64.0, 67.0, true},
        {"towards a ringing note below", 63.1, 64.0, 61.0, true},
        {"what rose names the reading", 64.98, 65.0, 67.0, false},
        {"nothing rose", 64.98, -1.0, 67.0, false},
        {"away from the ringing note", 63.0, 64.0, 67.0, false},
        {"two semitones off", 65.9, 64.0, 68.0, false},
        {"on the held note", 64.1, 64.0, 67.0, false},
        {"nothing ringing", 64.98, 64.0, -1.0, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(RingingPull::pulledOffHeld(k.p, 64.0, k.risen, k.ringing), k.pulled) << k.what;
}

TEST(RingingPull, TheFrameWithoutTheRingingNoteReadsThePlayedNoteSurely)
{
    struct Case
    {
        const char* what;
        double without, confidence;
        bool reads;
    };

    // Pitch and confidence must both agree: 64.1 is 0.1 from the played 64 and passes at 0.9 but
    // not at 0.7, while 65.2 fails however sure it is.
    const Case cases[] = {
        {"the note played, surely", 64.1, 0.9, true},
        {"not sure", 64.1, 0.7, false},
        {"another note", 65.2, 0.9, false},
        {"nothing read", -1.0, 0.9, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(RingingPull::readsPlayed(k.without, k.confidence, 64.0), k.reads) << k.what;
}

TEST(RingingPull, MayPullOnlyOnTheNotePlayedOrTowardsARingingNoteAFewSemitonesAway)
{
    struct Case
    {
        const char* what;
        double p, c, played, ringing;
        bool may;
    };

    // Unlike between, this accepts a reading right on the played note. Notes two or three
    // semitones apart qualify, one or seven do not, and confidence 0.6 is enough where 0.45 is
    // not.
    const Case cases[] = {
        {"between the two", 65.4, 0.65, 65.0, 67.0, true},
        {"on the note played", 65.0, 0.65, 65.0, 67.0, true},
        {"the ringing note below", 62.7, 0.6, 63.0, 60.0, true},
        {"less sure", 65.4, 0.45, 65.0, 67.0, false},
        {"away from the ringing note", 64.6, 0.65, 65.0, 67.0, false},
        {"on the ringing note", 66.7, 0.65, 65.0, 67.0, false},
        {"the two notes a semitone apart", 65.2, 0.65, 65.0, 66.0, false},
        {"the two notes a fifth apart", 66.0, 0.65, 64.0, 71.0, false},
        {"no note ringing", 65.4, 0.65, 65.0, -1.0, false},
    };

    for (const auto& k : cases)
        EXPECT_EQ(RingingPull::mayPull(k.p, k.c, k.played, k.ringing), k.may) << k.what;
}

TEST(RingingPull, MovesToTheSemitoneBesideOnceTheFrameWithoutTheRingingNoteReadsItSteadily)
{
    // Played on F4 (65) under a ringing G4 (67): the readings without G4
    // name E4 (64), or something else.
    struct Case
    {
        const char* what;
        std::vector<double> without; ///< the reading at each estimate
        // Read by the same index as the readings, so both lists need the same length in a row.
        std::vector<bool> sure;      ///< at confidence 0.9, else 0.7
        double movesTo;              ///< after the last reading, -1 for none
    };

    // Four sure readings in a row are needed. The third row has five, but the 0.7 in the middle
    // leaves runs of only two on either side.
    const Case cases[] = {
        {"four readings of E4", {64.05, 63.95, 64.1, 64.0}, {true, true, true, true}, 64.0},
        {"only three", {64.05, 63.95, 64.1}, {true, true, true}, -1.0},
        {"one not sure starts over", {64.05, 63.95, 64.1, 64.0, 64.0}, {true, true, false, true, true}, -1.0},
        {"out of tune", {64.4, 64.4, 64.4, 64.4}, {true, true, true, true}, -1.0},
        {"the note played", {65.0, 65.0, 65.0, 65.0}, {true, true, true, true}, -1.0},
        {"towards the ringing note", {66.0, 66.0, 66.0, 66.0}, {true, true, true, true}, -1.0},
        {"a whole tone away", {63.0, 63.0, 63.0, 63.0}, {true, true, true, true}, -1.0},
        {"nothing read", {-1.0, -1.0, -1.0, -1.0}, {true, true, true, true}, -1.0},
    };

    for (const auto& k : cases)
    {
        // watch counts across calls, so each row needs its own object or it would inherit the run
        // of the row before.
        RingingPull pull;
        double moved = -1.0;

        for (std::size_t i = 0; i < k.without.size(); ++i)
            moved = pull.watch(k.without[i], k.sure[i] ? 0.9 : 0.7, 65.0, 67.0);

        // The comparison is exact: the first row's readings average 64.025, yet the move must be
        // to 64.0.
        EXPECT_EQ(moved, k.movesTo) << k.what;
    }
}

} // namespace
} // namespace quarnorvel

#include "product/violin/tops/MelodyOnTop.h"

#include "product/violin/NewPartials.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double rate = 24000.0; ///< the analysis rate
constexpr int hop = 96;          ///< samples between readings
constexpr int ringSize = 2048;

double keyHz(double key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

/** Strings ringing from the start at chordLevel each and the melody
    picked at 0.3 from pickAt seconds (with the strings pickedWith at
    pickedLevel), read up to `until` seconds after the pick, sampled at
    `at`. */
void readMelodyOverChord(NewPartials& partials, const std::vector<int>& chord, double melody, double until,
                         const std::vector<int>& pickedWith = {}, double chordLevel = 0.08, double pickedLevel = 0.15,
                         double at = rate)
{
    constexpr double pickAt = 0.4;
    std::vector<double> input(static_cast<std::size_t>((pickAt + until) * at), 0.0);

    for (int key : chord)
    {
        const auto tone = test::pluckedTone(at, pickAt + until, keyHz(key), chordLevel, 1.5, 0.0);

        for (std::size_t i = 0; i < input.size() && i < tone.size(); ++i)
            input[i] += tone[i];
    }

    const auto top = test::pluckedTone(at, until, keyHz(melody), 0.3, 1.5, pickAt);

    for (std::size_t i = 0; i < input.size() && i < top.size(); ++i)
        input[i] += top[i];

    for (int key : pickedWith)
    {
        const auto tone = test::pluckedTone(at, until, keyHz(key), pickedLevel, 1.5, pickAt);

        for (std::size_t i = 0; i < input.size() && i < tone.size(); ++i)
            input[i] += tone[i];
    }

    partials.prepare(at, hop);
    std::vector<float> ring(ringSize, 0.0f);
    double level = 0.0;

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ring[i & (ringSize - 1)] = static_cast<float>(input[i]);
        level = std::max(std::abs(input[i]), level * std::exp(-1.0 / (0.005 * at)));

        if ((i + 1) % hop == 0)
            partials.analyse(ring.data(), ringSize - 1, static_cast<int>((i + 1) & (ringSize - 1)), level);
    }
}

TEST(MelodyOnTop, MovesANoteHeldAnOctaveOverTheNewestDownToIt)
{
    // A melody note picked loud over a ringing chord is read from its new
    // partials; a note played an octave over it, from a pick's first
    // estimates, moves down to it, and nothing else does.
    struct Case
    {
        const char* what;
        double p, played;
        bool moves;
    };

    NewPartials partials;
    readMelodyOverChord(partials, {41, 57, 64}, 69, 0.06);
    ASSERT_NEAR(partials.getNewest(), 69.0, 0.3);

    const Case cases[] = {
        {"played an octave over the estimate", 69.0, 81.0, true}, {"played as read", 69.0, 69.0, false},
        {"played two octaves over", 69.0, 93.0, false},           {"played an octave under", 69.0, 57.0, false},
        {"estimate on a ringing string", 57.0, 81.0, false},      {"nothing played", 69.0, -1.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MelodyOnTop::readsOctaveUnderPlayed(partials, c.p, c.played), c.moves) << c.what;

    // The octave over a reading near the top of its range is one it could
    // not have taken; and a reading long past is not taken at all.
    readMelodyOverChord(partials, {55, 64, 71}, 79, 0.06);
    ASSERT_NEAR(partials.getNewest(), 79.0, 0.3);
    EXPECT_FALSE(MelodyOnTop::readsOctaveUnderPlayed(partials, 79.0, 91.0)) << "over the range";

    readMelodyOverChord(partials, {41, 57, 64}, 69, 0.4);
    EXPECT_FALSE(MelodyOnTop::readsOctaveUnderPlayed(partials, 69.0, 81.0)) << "long after the pick";
}

TEST(MelodyOnTop, TakesTheNewestNoteOverAStringRingingUnderIt)
{
    // A melody note off the period multiples of the strings below: an
    // estimate on a ringing string gives way to it as it is read, and only
    // such an estimate does.
    struct Case
    {
        const char* what;
        double p, played;
        bool takes;
    };

    NewPartials partials;
    readMelodyOverChord(partials, {48, 55, 64}, 69, 0.035);
    ASSERT_NEAR(partials.getNewest(), 69.0, 0.3);

    const Case cases[] = {
        {"estimate on the ringing bass", 48.0, 48.0, true},
        {"estimate on a ringing string, nothing played", 55.0, -1.0, true},
        {"the newest note already played", 48.0, 69.0, false},
        {"estimate on the octave under it", 57.0, 48.0, false},
        {"estimate a run's step under it", 65.0, 65.0, false},
        {"no estimate", -1.0, 48.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MelodyOnTop::takesNewest(partials, c.p, c.played), c.takes) << c.what;

    // A bass picked with the melody is a note of its own; a reading a run
    // left behind is not taken.
    readMelodyOverChord(partials, {55, 64}, 69, 0.035, {43});
    ASSERT_NEAR(partials.getNewest(), 69.0, 0.3);
    EXPECT_FALSE(MelodyOnTop::takesNewest(partials, 43.0, 55.0)) << "bass picked with it";

    readMelodyOverChord(partials, {48, 55, 64}, 69, 0.12);
    EXPECT_FALSE(MelodyOnTop::takesNewest(partials, 48.0, 48.0)) << "long after the pick";
}

TEST(MelodyOnTop, TakesNoNewestReadAnOctaveUnderANotePlayedOverTheRange)
{
    // A note played over the partials' range (a high fret) is read an
    // octave under it there: that reading is the note played, not a top
    // over an estimate on a ringing string, at either analysis rate; with
    // the ringing string played, the same reading is taken.
    struct Case
    {
        const char* what;
        double played;
        bool takes;
    };

    const Case cases[] = {
        {"played on the ringing string", 55.0, true},
        {"played an octave over it, over the range", 92.0, false},
    };

    for (const double at : {24000.0, 22050.0})
    {
        NewPartials partials;
        readMelodyOverChord(partials, {55, 62, 67}, 80, 0.035, {}, 0.08, 0.15, at);
        ASSERT_NEAR(partials.getNewest(), 80.0, 0.3) << at;

        for (const auto& c : cases)
            EXPECT_EQ(MelodyOnTop::takesNewest(partials, 55.0, c.played), c.takes) << at << " Hz: " << c.what;
    }
}

TEST(MelodyOnTop, TakesAClearNewestNoteOnThePlayedNotesPeriod)
{
    // A strum's top on a multiple of the bass's period (G4 over C3, the
    // bass's third partial): the estimates stay on the bass played, and
    // the top, read clearly as it comes in, is taken over it.
    struct Case
    {
        const char* what;
        double p, played;
        bool takes;
    };

    NewPartials partials;
    readMelodyOverChord(partials, {48, 55, 64}, 67, 0.035);
    ASSERT_NEAR(partials.getNewest(), 67.0, 0.3);

    const Case cases[] = {
        {"bass played and read", 48.0, 48.0, true},
        {"chord tone an octave under it played and read", 55.0, 55.0, true},
        {"bass read, another played", 48.0, 55.0, false},
        {"estimate off its period's multiples", 60.0, 60.0, false},
        {"estimate on the top itself", 67.0, 67.0, false},
        {"no estimate", -1.0, 48.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MelodyOnTop::takesClearNewestOnMultiple(partials, c.p, c.played), c.takes) << c.what;

    // What rose names the note over the bass, or nothing: the top is taken.
    // Repeating at the bass's period, the rise was the bass picked again,
    // and the newest note is its own third partial.
    const std::pair<const char*, double> rises[] = {{"what rose on the top", 67.0}, {"no rise read", -1.0}};

    for (const auto& [what, rose] : rises)
        EXPECT_TRUE(MelodyOnTop::takesClearNewestOnMultiple(partials, 48.0, 48.0, rose)) << what;

    EXPECT_FALSE(MelodyOnTop::takesClearNewestOnMultiple(partials, 48.0, 48.0, 48.1)) << "what rose on the bass";

    // A top off the bass's multiples is takesNewest's; a reading long past
    // is not taken.
    readMelodyOverChord(partials, {48, 55, 64}, 69, 0.035);
    ASSERT_NEAR(partials.getNewest(), 69.0, 0.3);
    EXPECT_FALSE(MelodyOnTop::takesClearNewestOnMultiple(partials, 48.0, 48.0)) << "off the multiples";

    readMelodyOverChord(partials, {48, 55, 64}, 67, 0.12);
    EXPECT_FALSE(MelodyOnTop::takesClearNewestOnMultiple(partials, 48.0, 48.0)) << "long after the pick";
}

TEST(MelodyOnTop, TakesNoNewestReadOffTuneOverAnOctaveAboveTheNotePlayed)
{
    // Over an octave above the note played lie the upper partials of the
    // notes under it, the fifth and seventh flat of the tempered notes: a
    // newest note read half a semitone off there is not a melody note.
    // Within the octave, or read in tune, it is taken as before.
    struct Case
    {
        const char* what;
        double melody, p, played;
        bool clear; ///< asks takesClearNewestOnMultiple, else takesNewest
        bool takes;
    };

    const Case cases[] = {
        {"in tune over the bass played", 69.0, 48.0, 48.0, false, true},
        {"off tune over the bass played", 69.5, 48.0, 48.0, false, false},
        {"off tune within the octave over the note played", 69.5, 48.0, 64.0, false, true},
        {"off tune, nothing played", 69.5, 48.0, -1.0, false, true},
        {"in tune on the bass's fifth partial", 76.0, 48.0, 48.0, true, true},
        {"off tune on the bass's fifth partial", 75.5, 47.7, 48.0, true, false},
    };

    for (const auto& c : cases)
    {
        NewPartials partials;
        readMelodyOverChord(partials, {48, 55}, c.melody, 0.035);
        ASSERT_NEAR(partials.getNewest(), c.melody, 0.2) << c.what;
        const bool takes = c.clear ? MelodyOnTop::takesClearNewestOnMultiple(partials, c.p, c.played)
                                   : MelodyOnTop::takesNewest(partials, c.p, c.played);
        EXPECT_EQ(takes, c.takes) << c.what;
    }
}

TEST(MelodyOnTop, TakesTheOctaveOverALoudRingingStringThoughItsPartialsAreLessNew)
{
    // F4 picked an octave over F3 that still rings loud: F3's even partials
    // carry much of F4's, so less of its reading is new. F3's own partials
    // off F4's did not rise, and F4 is taken; struck again with it, they
    // did, and the estimate on F3 stands.
    struct Case
    {
        const char* what;
        double ringingLevel;
        double struckAgain; ///< level F3 is struck again at, 0 for none
        bool takes;
    };

    const Case cases[] = {
        {"over a string ringing softly", 0.08, 0.0, true},
        {"over a string ringing loud", 0.15, 0.0, true},
        {"over a string ringing loud, struck again with it", 0.15, 0.12, false},
    };

    for (const auto& c : cases)
    {
        NewPartials partials;
        readMelodyOverChord(partials, {53}, 65, 0.035, c.struckAgain > 0.0 ? std::vector<int>{53} : std::vector<int>{},
                            c.ringingLevel, c.struckAgain);
        ASSERT_NEAR(partials.getNewest(), 65.0, 0.3) << c.what;
        EXPECT_EQ(MelodyOnTop::takesClearNewestOnMultiple(partials, 53.0, 53.0), c.takes) << c.what;
    }
}

TEST(MelodyOnTop, TakesAClearNewestNoteReadAgainAsTheLevelJumpsLess)
{
    // G4 picked over C3 ringing (the bass's third partial), read clearly
    // from the pick's level jump; by the next analysis the level jumps
    // less than a newest note needs. Read there again, the top is taken
    // over the estimate on the bass; read only after an analysis without
    // it, or with another note read next, it is not.
    struct Case
    {
        const char* what;
        double quietFirst; ///< level of an analysis between, 0 for none
        double nextLevel;
        int nextTop;
        bool takes;
    };

    const Case cases[] = {
        {"read again next", 0.0, 1.2, 67, true},
        {"read again with a jump of its own", 0.0, 2.4, 67, true},
        {"nothing read next", 0.0, 1.0, 67, false},
        {"read again after an analysis without it", 1.0, 1.2, 67, false},
        {"another note read next", 0.0, 1.2, 64, false},
    };

    constexpr double bass = 48.0;
    const int mask = 2 * NewPartials::frameSize - 1;
    std::vector<float> rings(2 * NewPartials::frameSize, 0.0f);
    test::addStringPartials(rings, bass, 0.1, 0, rate);

    for (const auto& c : cases)
    {
        auto picked = rings, next = rings;
        test::addStringPartials(picked, 67.0, 0.3, NewPartials::frameSize, rate);
        test::addStringPartials(next, c.nextTop, 0.3, NewPartials::frameSize, rate);
        NewPartials partials;
        partials.prepare(rate, hop);

        for (int k = 0; k < 12; ++k)
            partials.analyse(rings.data(), mask, 0, 1.0);

        partials.analyse(picked.data(), mask, 0, 2.0);
        ASSERT_NEAR(partials.getNewest(), 67.0, 0.3) << c.what;
        EXPECT_FALSE(MelodyOnTop::takesClearNewestOnMultiple(partials, bass, bass)) << c.what << ", read once";

        if (c.quietFirst > 0.0)
            partials.analyse(rings.data(), mask, 0, c.quietFirst);

        partials.analyse(next.data(), mask, 0, c.nextLevel);
        EXPECT_EQ(MelodyOnTop::takesClearNewestOnMultiple(partials, bass, bass), c.takes) << c.what;
    }
}

TEST(MelodyOnTop, QuickReadingTakesTheMelodyOverTheBassSooner)
{
    // D4 picked over a ringing G major, the estimate on the bass (a twelfth
    // under it): 24 ms after the pick only the reading whose window falls
    // late has it clearly, and moves the estimate there; before that, off
    // the melody's period, or where the reading moved it already, the
    // estimate stays as it was.
    struct Case
    {
        const char* what;
        double until, p, held, expected;
    };

    const Case cases[] = {
        {"on the bass", 0.024, 43.0, 43.0, 62.02},
        {"too soon", 0.016, 43.0, 43.0, 43.0},
        {"off its period", 0.024, 47.0, 47.0, 47.0},
        {"moved already", 0.024, 43.0, 50.0, 50.0},
    };

    for (const auto& c : cases)
    {
        NewPartials main, quick{NewPartials::frameSize / 4};
        readMelodyOverChord(main, {43, 47, 50}, 62, c.until);
        readMelodyOverChord(quick, {43, 47, 50}, 62, c.until);
        EXPECT_EQ(main.onNewest(c.p, c.p), c.p) << c.what;
        EXPECT_NEAR(MelodyOnTop::onQuickNewest(quick, c.p, c.held, c.p), c.expected, 0.05) << c.what;
    }
}

TEST(MelodyOnTop, QuickReadingTakesANotePickedOverSooner)
{
    // A melody note picked over a ringing chord, the estimate and the note
    // played on its bass: an analysis before the full reading takes it as
    // picked over, the quick one does, while the full one names it too.
    struct Case
    {
        std::vector<int> chord;
        int melody;
        double until;
    };

    const Case cases[] = {
        {{48, 52, 55}, 64, 0.032}, {{43, 47, 50}, 62, 0.024}, {{40, 47, 52}, 59, 0.024},
        {{50, 57, 62}, 69, 0.016}, {{45, 52, 57}, 60, 0.024},
    };

    for (const auto& c : cases)
    {
        const double bass = c.chord.front();
        NewPartials full, quick{NewPartials::frameSize / 4};
        readMelodyOverChord(full, c.chord, c.melody, c.until);
        readMelodyOverChord(quick, c.chord, c.melody, c.until);
        EXPECT_LT(full.pickedOver(bass, bass), 0.0) << c.melody;
        EXPECT_TRUE(MelodyOnTop::readsPickedOverSooner(full, quick, bass, 0.9, bass, false)) << c.melody;
        EXPECT_TRUE(MelodyOnTop::readsPickedOverSooner(full, quick, bass, 0.27, bass, false)) << c.melody;
        EXPECT_NEAR(quick.pickedOver(bass, bass), c.melody, 0.25) << c.melody;
        // Not while another note is played, nor where the full reading names
        // another, nor over an estimate that hardly repeats at the played
        // note's period: that note no longer rings under a new one (a muted
        // note picked again reads sharp as it starts).
        EXPECT_FALSE(MelodyOnTop::readsPickedOverSooner(full, quick, bass, 0.9, bass + 7.0, false)) << c.melody;
        NewPartials other;
        readMelodyOverChord(other, c.chord, c.melody + 3, c.until);
        EXPECT_FALSE(MelodyOnTop::readsPickedOverSooner(other, quick, bass, 0.9, bass, false)) << c.melody;
        EXPECT_FALSE(MelodyOnTop::readsPickedOverSooner(full, quick, bass, 0.15, bass, false)) << c.melody;
        // Nor over a held note damped lately, however surely the estimate
        // reads it: it rings under nothing.
        EXPECT_FALSE(MelodyOnTop::readsPickedOverSooner(full, quick, bass, 0.9, bass, true)) << c.melody;
        EXPECT_FALSE(MelodyOnTop::readsPickedOverSooner(full, quick, bass, 0.36, bass, true)) << c.melody;
    }
}

} // namespace
} // namespace quarnorvel

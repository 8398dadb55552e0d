/*
 * Feeds HeldTop synthetic plucked strings and checks when a note over a ringing strum is taken,
 * kept and left. The bass estimate, confidence and played note are plain numbers from the case
 * tables; only the partials and risen periods are computed from sound. The first test streams
 * audio hop by hop into readTop. The second uses no audio and checks that what take accepted
 * decides what holds answers until reset. The third passes one analysed frame pair through the
 * period and agreed readings into stepDown, then asks holds about the note it moved to.
 */
#include "product/violin/tops/HeldTop.h"

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/RisePeriod.h"
#include "product/violin/tops/AgreedRise.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double rate = 24000.0;

/** Seconds from the top's pick to the first estimate at which readTop
    takes it, or -1: strings ringing from the start at 0.08 each, the top
    picked louder at pickAt, the estimate on the bass all along. */
double secondsToReadTop(const std::vector<int>& strings, int top, double amplitude, double estimate, bool pickWaiting,
                        double onsetBefore)
{
    constexpr double pickAt = 0.4;
    // At 24000 samples a second a hop is 4 ms, which is the finest step the returned time can
    // have.
    constexpr int hop = 96;
    // Has to stay a power of two, because ringSize - 1 serves as the index mask.
    constexpr int ringSize = 2048;
    std::vector<double> input(static_cast<std::size_t>((pickAt + 0.2) * rate), 0.0);

    for (int key : strings)
    {
        const auto tone = test::pluckedTone(rate, pickAt + 0.2, notes::noteToFrequency(key), 0.08, 1.5, 0.0);

        for (std::size_t i = 0; i < input.size() && i < tone.size(); ++i)
            input[i] += tone[i];
    }

    // The mix below adds this tone from index 0, so the delay to the pick has to come from the
    // pickAt passed here.
    const auto picked = test::pluckedTone(rate, 0.2, notes::noteToFrequency(top), amplitude, 1.5, pickAt);

    for (std::size_t i = 0; i < input.size() && i < picked.size(); ++i)
        input[i] += picked[i];

    NewPartials partials;
    partials.prepare(rate, hop);
    HeldTop held;
    std::vector<float> ring(ringSize, 0.0f);
    double level = 0.0;

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ring[i & (ringSize - 1)] = static_cast<float>(input[i]);
        // Peak follower: it jumps to a louder sample at once and decays with a 5 ms time constant,
        // to about 0.45 of its value over one hop.
        level = std::max(std::abs(input[i]), level * std::exp(-1.0 / (0.005 * rate)));

        if ((i + 1) % hop != 0)
            continue;

        // Analysis runs from the first hop, so the partials already know the ringing strings when
        // the pick comes. The position passed is the slot after the newest sample: at i = 9695 it
        // is 9696 & 2047 = 1504.
        partials.analyse(ring.data(), ringSize - 1, static_cast<int>((i + 1) & (ringSize - 1)), level);
        const double t = static_cast<double>(i + 1) / rate - pickAt;

        // The time test comes first, so held is not asked before the pick. The first call is at 4
        // ms, or 124 ms after the onset when onsetBefore is 0.12.
        if (t > 0.0 && held.readTop(partials, estimate, pickWaiting, t + onsetBefore) >= 0.0)
            return t;
    }

    return -1.0;
}

} // namespace

TEST(HeldTop, ReadsAStrumsLouderTopWhileItsPickWaits)
{
    struct Case
    {
        const char* what;
        std::vector<int> strings;
        int top;
        double amplitude;
        double estimate;
        bool pickWaiting;
        double onsetBefore; ///< seconds from the onset to the top's pick
        bool taken;
    };

    // The refused rows each change one thing from the first. There the top is 24 semitones over
    // the estimate, on its fourth partial; 66 falls between the third and fourth, and an estimate
    // of 55 leaves just 12 semitones.
    const Case cases[] = {
        {"G4 over G7, two octaves over the bass", {43, 53, 59}, 67, 0.3, 43.0, true, 0.0, true},
        {"A4 over F, on the bass's fifth partial", {41, 57, 64}, 69, 0.3, 41.0, true, 0.0, true},
        {"no pick waiting", {43, 53, 59}, 67, 0.3, 43.0, false, 0.0, false},
        {"the onset long before", {43, 53, 59}, 67, 0.3, 43.0, true, 0.12, false},
        {"an octave over the estimate", {43, 53, 59}, 67, 0.3, 55.0, true, 0.0, false},
        {"off the bass's period", {43, 53, 59}, 66, 0.3, 43.0, true, 0.0, false},
        {"no louder than the strings", {43, 53, 59}, 67, 0.06, 43.0, true, 0.0, false},
    };

    for (const auto& c : cases)
    {
        const double t = secondsToReadTop(c.strings, c.top, c.amplitude, c.estimate, c.pickWaiting, c.onsetBefore);

        // A refusal means that none of the roughly 50 readings in the 0.2 s after the pick took
        // the top.
        if (c.taken)
            EXPECT_TRUE(t > 0.0 && t < 0.06) << c.what << ": " << t;
        else
            EXPECT_LT(t, 0.0) << c.what << ": " << t;
    }
}

TEST(HeldTop, HoldsATopThatAnsweredAWaitingPickAgainstTheStringsUnderIt)
{
    // G4 taken over a G7 strum (G2 ringing, the estimates on it or on the
    // period the strings share), then an estimate under the note played.
    struct Case
    {
        const char* what;
        double from, top;
        bool pickWaiting;
        double estimate, confidence, played;
        bool answers, holds;
    };

    // The last three rows fail in take, so nothing is held: no pick waiting, a rise of only 8
    // semitones (59 to 67), or no starting note. In the three before them take succeeds and holds
    // refuses, for a confidence of 0.9, an estimate only 10 semitones under the top, or a played
    // note that left it.
    const Case cases[] = {
        {"the bass under the top", 43.0, 67.0, true, 43.0, 0.6, 67.0, true, true},
        {"the period the strings share", 43.0, 67.0, true, 37.8, 0.65, 67.0, true, true},
        {"an estimate read surely", 43.0, 67.0, true, 43.0, 0.9, 67.0, true, false},
        {"an estimate under an octave below", 43.0, 67.0, true, 57.0, 0.6, 67.0, true, false},
        {"the note played moved off the top", 43.0, 67.0, true, 43.0, 0.6, 62.0, true, false},
        {"no pick waiting", 43.0, 67.0, false, 43.0, 0.6, 67.0, false, false},
        {"a top under an octave over the notes ringing", 59.0, 67.0, true, 43.0, 0.6, 67.0, false, false},
        {"no note to move from", -1.0, 67.0, true, 43.0, 0.6, 67.0, false, false},
    };

    for (const auto& c : cases)
    {
        HeldTop held;
        EXPECT_EQ(held.take(c.from, c.top, c.pickWaiting), c.answers) << c.what;
        EXPECT_EQ(held.holds(c.estimate, c.confidence, c.played), c.holds) << c.what;
        // For the first two rows, which held just above, this shows that reset alone ends the
        // hold.
        held.reset();
        EXPECT_FALSE(held.holds(c.estimate, c.confidence, c.played)) << c.what << ", after a pick";
    }
}

TEST(HeldTop, StepsDownToTheMelodysNextNoteOverTheStrings)
{
    // G4 held over a ringing G2 (the estimates on it); the next melody note
    // comes in over the newest frame with no pick detected.
    struct Case
    {
        const char* what;
        double picked;
        double estimate, played;
        bool held;       ///< G4 was taken as the answer to a waiting pick
        double expected; ///< -1 for no move
    };

    // D4 lies 19 semitones over the estimate of 43 and is taken; over 55 it lies 7 and over 50 it
    // lies 12, and both are refused. The sound keeps its G2 in every row, as only the number
    // passed as the estimate changes.
    const Case cases[] = {
        {"D4, a fifth under the top", 62.0, 43.0, 67.0, true, 62.0},
        {"E4, a third under the top", 64.0, 43.0, 67.0, true, 64.0},
        {"no top held", 62.0, 43.0, 67.0, false, -1.0},
        {"the note played is not the top", 62.0, 43.0, 64.5, true, -1.0},
        {"a semitone under the top", 66.0, 43.0, 67.0, true, -1.0},
        {"the octave under the top", 55.0, 41.0, 67.0, true, -1.0},
        {"under a twelfth over the estimate", 62.0, 55.0, 67.0, true, -1.0},
        {"on the estimate's octave", 62.0, 50.0, 67.0, true, -1.0},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 43.0, 0.3, 0, rate);
        test::addStringPartials(ring, c.picked, 0.3, NewPartials::frameSize, rate);
        test::analyseUntilSpectra(partials, ring);

        ASSERT_TRUE(partials.tookSpectra()) << c.what;
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
        AgreedRise agreed;
        agreed.reset();
        agreed.read(partials, period);
        // Makes sure the new note was read in every row, so a refusal below comes from stepDown's
        // own conditions and not from a missing reading.
        ASSERT_NEAR(agreed.getFreshReading(), c.picked, 0.25) << c.what;

        // Under the note played, the agreed reading alone moves nothing.
        AgreedRise copy = agreed;
        // Taking from the copy leaves agreed as it was read for stepDown.
        EXPECT_LT(copy.take(c.estimate, c.played, partials, false), 0.0) << c.what;

        HeldTop held;
        // Starting from -1 makes take refuse, which leaves no top held for that row.
        held.take(c.held ? 43.0 : -1.0, 67.0, true);
        const double moved = held.stepDown(agreed, partials, c.estimate, c.played);

        if (c.expected < 0.0)
        {
            EXPECT_LT(moved, 0.0) << c.what;
        }
        else
        {
            EXPECT_NEAR(moved, c.expected, 0.25) << c.what;
            // The note stepped to is held in turn.
            EXPECT_TRUE(held.holds(c.estimate, 0.6, moved)) << c.what;
            // The hold moves with the step, so the old top is no longer defended.
            EXPECT_FALSE(held.holds(c.estimate, 0.6, 67.0)) << c.what;
        }
    }
}

} // namespace quarnorvel

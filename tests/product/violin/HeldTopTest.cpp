#include "product/violin/HeldTop.h"

#include "product/violin/AgreedRise.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/RisePeriod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double rate = 24000.0;

/** A string's first eight partials (falling as 1/h) at note, from sample
    `from` of the ring on. */
void addNote(std::vector<float>& ring, double note, double amplitude, int from)
{
    const double f = notes::noteToFrequency(note);

    for (int j = from; j < static_cast<int>(ring.size()); ++j)
        for (int h = 1; h <= 8; ++h)
            ring[static_cast<std::size_t>(j)] +=
                static_cast<float>(amplitude / h * std::sin(2.0 * 3.14159265358979323846 * h * f * j / rate));
}

} // namespace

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

    NewPartials partials;
    partials.prepare(rate, 96);
    RisePeriod period;
    period.prepare(rate, NewPartials::frameSize, NewPartials::fftOrder, 16, 343);

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        addNote(ring, 43.0, 0.3, 0);
        addNote(ring, c.picked, 0.3, NewPartials::frameSize);
        partials.reset();

        for (int k = 0; k < 20 && !partials.tookSpectra(); ++k)
            partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : 2.0);

        ASSERT_TRUE(partials.tookSpectra()) << c.what;
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
        AgreedRise agreed;
        agreed.reset();
        agreed.read(partials, period);
        ASSERT_NEAR(agreed.getFreshReading(), c.picked, 0.25) << c.what;

        // Under the note played, the agreed reading alone moves nothing.
        AgreedRise copy = agreed;
        EXPECT_LT(copy.take(c.estimate, c.played, partials, false), 0.0) << c.what;

        HeldTop held;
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
            EXPECT_FALSE(held.holds(c.estimate, 0.6, 67.0)) << c.what;
        }
    }
}

} // namespace quarnorvel

#include "product/violin/tops/SteadyTop.h"

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double rate = 24000.0;

} // namespace

TEST(SteadyTop, TakesAMelodyNoteReadInReadingsRunningOverTheRingingBass)
{
    // The ringing bass fills both frames, the top the newest only; the
    // level jumps 2.3 dB with it, too little for a newest note.
    struct Case
    {
        const char* what;
        double ringing, top;
        int readings;
        double estimate, confidence, played;
        double expected;            ///< -1 for no move
        double ringingLevel = 0.15; ///< 0.3: the top leads the frame less
        bool playedAlone = false;   ///< the note played read surely on itself, nothing picked since
        bool newestPlayed = false;  ///< what came in newest is the note played
    };

    const Case cases[] = {
        {"F4 over a ringing D3, the estimate an octave under it", 50.0, 65.0, 2, 38.0, 0.8, 50.0, 65.0},
        {"E4 over a ringing D2, the estimate on it", 38.0, 64.0, 2, 38.0, 0.6, 38.0, 64.0},
        {"one reading only", 50.0, 65.0, 1, 38.0, 0.8, 50.0, -1.0},
        {"the estimate reads the bass fairly surely", 50.0, 65.0, 2, 38.0, 0.9, 50.0, 65.0},
        {"the estimate reads the bass surely", 50.0, 65.0, 2, 38.0, 0.96, 50.0, -1.0},
        {"the estimate over the note played", 50.0, 65.0, 2, 53.0, 0.8, 50.0, -1.0},
        {"under a twelfth over the note played", 50.0, 59.0, 2, 50.0, 0.8, 50.0, -1.0},
        {"a twelfth over the note played", 50.0, 69.0, 2, 50.0, 0.8, 50.0, 69.0},
        {"on the fifth partial of the note played", 41.0, 69.0, 2, 41.0, 0.8, 41.0, 69.0},
        {"on its period, the estimate read fairly surely", 50.0, 69.0, 2, 50.0, 0.9, 50.0, -1.0},
        {"two octaves over the note played, the estimate on it", 41.0, 65.0, 2, 41.0, 0.8, 41.0, -1.0},
        {"two octaves over the note played, the estimate under it", 45.0, 69.0, 2, 38.0, 0.8, 45.0, 69.0},
        {"two octaves over the estimate, under the note played", 45.0, 62.0, 2, 38.0, 0.8, 45.0, -1.0},
        {"an octave over the estimate", 50.0, 62.0, 2, 50.0, 0.8, 50.0, -1.0},
        {"a reading between notes", 50.0, 65.5, 2, 38.0, 0.8, 50.0, -1.0},
        {"leading the frame less, three readings", 50.0, 65.0, 3, 38.0, 0.8, 50.0, 65.0, 0.3},
        {"leading the frame less, two readings", 50.0, 65.0, 2, 38.0, 0.8, 50.0, -1.0, 0.3},
        // A single note sounding alone: its own partials, not another string.
        {"a twelfth over the note played, sounding alone", 50.0, 69.0, 2, 50.0, 0.8, 50.0, -1.0, 0.15, true},
        {"on the fifth partial of the note played, sounding alone", 41.0, 69.0, 2, 41.0, 0.8, 41.0, -1.0, 0.15, true},
        {"off the periods of the note played, sounding alone", 50.0, 65.0, 2, 38.0, 0.8, 50.0, 65.0, 0.15, true},
        // What came in newest is the note played: from its fifth partial up,
        // the run is that note's own brightness.
        {"on the fifth partial of the note played, come in newest", 41.0, 69.0, 2, 41.0, 0.8, 41.0, -1.0, 0.15, false,
         true},
        {"on the sixth partial of the note played, come in newest", 38.0, 69.0, 2, 38.0, 0.8, 38.0, -1.0, 0.15, false,
         true},
        {"a twelfth over the note played, come in newest", 50.0, 69.0, 2, 50.0, 0.8, 50.0, 69.0, 0.15, false, true},
        {"two octaves over the note played, come in newest", 45.0, 69.0, 2, 38.0, 0.8, 45.0, 69.0, 0.15, false, true},
        {"off the periods of the note played, come in newest", 50.0, 65.0, 2, 38.0, 0.8, 50.0, 65.0, 0.15, false, true},
    };

    NewPartials partials;
    partials.prepare(rate, 96);

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, c.ringing, c.ringingLevel, 0, rate);
        test::addStringPartials(ring, c.top, 0.3, NewPartials::frameSize, rate);
        partials.reset();

        SteadyTop top;
        top.reset();
        int read = 0;

        for (int k = 0; k < 40 && read < c.readings; ++k)
        {
            partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : 1.3);

            if (partials.tookSpectra())
            {
                ASSERT_NEAR(partials.getNote(), c.top, 0.25) << c.what;
                top.read(partials);
                ++read;
            }
        }

        ASSERT_EQ(read, c.readings) << c.what;
        const double taken = top.take(c.estimate, c.confidence, c.played, c.playedAlone, c.newestPlayed);

        if (c.expected < 0.0)
        {
            EXPECT_LT(taken, 0.0) << c.what;
            continue;
        }

        EXPECT_NEAR(taken, c.expected, 0.25) << c.what;

        // The strings under it read after the move are the note taken,
        // until the next pick.
        EXPECT_NEAR(top.onRinging(c.estimate, c.expected), c.expected, 0.25) << c.what;
        EXPECT_NEAR(top.onRinging(c.played, c.expected), c.expected, 0.25) << c.what;
        EXPECT_EQ(top.onRinging(c.played + 3.0, c.expected), c.played + 3.0) << c.what;
        top.release();
        EXPECT_EQ(top.onRinging(c.estimate, c.expected), c.estimate) << c.what;
    }
}

} // namespace quarnorvel

namespace quarnorvel
{

TEST(SteadyTop, TakesTheHighestNoteLeadingSinceThePickThoughItsPartialsAreNotMostlyNew)
{
    // The top came in while the older frame was taken: part of its partials
    // rang there already, so its reading leads the frame with a new share
    // under the run's floor. The bass D3 rings in both frames.
    struct Case
    {
        const char* what;
        double top;
        double estimate, confidence, played;
        double expected;          ///< -1 for no move
        bool playedAlone = false; ///< the note played read surely on itself, nothing picked since
    };

    const Case cases[] = {
        {"F#4 over D3, the estimate on the period under it", 66.0, 38.0, 0.8, 50.0, 66.0},
        {"F#4 over D3 sounding alone, off its periods", 66.0, 38.0, 0.8, 50.0, 66.0, true},
        {"two octaves over the note played sounding alone", 74.0, 38.0, 0.8, 50.0, -1.0, true},
        {"the estimate read surely", 66.0, 38.0, 0.96, 50.0, -1.0},
        {"the estimate over the note played", 66.0, 53.0, 0.8, 50.0, -1.0},
        {"under a twelfth over the note played", 59.0, 38.0, 0.8, 50.0, -1.0},
        {"on the estimate's octave", 62.0, 50.0, 0.8, 50.0, -1.0},
        {"two octaves over the note played, the estimate on it", 74.0, 50.0, 0.8, 50.0, -1.0},
        {"two octaves over the note played, the estimate under it", 74.0, 38.0, 0.8, 50.0, 74.0},
        {"a twelfth over the estimate's semitone, the estimate pulled off it", 66.0, 47.4, 0.8, 50.0, -1.0},
        {"the estimate pulled off a semitone no partial of it", 66.0, 48.4, 0.8, 50.0, 66.0},
    };

    NewPartials partials;
    partials.prepare(rate, 96);

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 50.0, 0.12, 0, rate);
        test::addStringPartials(ring, c.top, 0.22, NewPartials::frameSize * 9 / 16, rate);
        partials.reset();

        SteadyTop top;
        top.reset();
        int read = 0;

        for (int k = 0; k < 40 && read < SteadyTop::highRunLength; ++k)
        {
            partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : 1.3);

            if (partials.tookSpectra())
            {
                ASSERT_NEAR(partials.getNote(), c.top, 0.25) << c.what;
                ASSERT_LT(partials.getNewShare(), SteadyTop::shareFloor) << c.what;
                ASSERT_GE(partials.getLead(), SteadyTop::highLeadFloor) << c.what;
                top.read(partials);
                ++read;
            }
        }

        ASSERT_EQ(read, SteadyTop::highRunLength) << c.what;
        const double taken = top.take(c.estimate, c.confidence, c.played, c.playedAlone);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
    }
}

TEST(SteadyTop, TakesNoHighestNoteUnderOneReadSinceThePick)
{
    // A string under the highest read since the pick leads now: a middle
    // string rings on under the strum's top, or is picked again.
    NewPartials partials;
    partials.prepare(rate, 96);
    SteadyTop top;
    top.reset();

    for (const double n : {69.0, 66.0})
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 50.0, 0.12, 0, rate);
        test::addStringPartials(ring, n, 0.22, NewPartials::frameSize * 9 / 16, rate);
        partials.reset();
        int read = 0;

        for (int k = 0; k < 40 && read < SteadyTop::highRunLength; ++k)
        {
            partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : 1.3);

            if (partials.tookSpectra())
            {
                top.read(partials);
                ++read;
            }
        }

        const double taken = top.take(38.0, 0.8, 50.0);

        if (n == 69.0)
            EXPECT_NEAR(taken, 69.0, 0.25);
        else
            EXPECT_LT(taken, 0.0);
    }

    // Forgotten at the next pick: the note alone is taken then.
    top.release();
    std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
    test::addStringPartials(ring, 50.0, 0.12, 0, rate);
    test::addStringPartials(ring, 66.0, 0.22, NewPartials::frameSize * 9 / 16, rate);
    partials.reset();

    for (int k = 0, read = 0; k < 40 && read < SteadyTop::highRunLength; ++k)
    {
        partials.analyse(ring.data(), static_cast<int>(ring.size()) - 1, 0, k < 12 ? 1.0 : 1.3);

        if (partials.tookSpectra())
        {
            top.read(partials);
            ++read;
        }
    }

    EXPECT_NEAR(top.take(38.0, 0.8, 50.0), 66.0, 0.25);
}

} // namespace quarnorvel

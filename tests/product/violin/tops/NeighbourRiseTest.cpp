#include "product/violin/tops/NeighbourRise.h"

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/RisePeriod.h"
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

TEST(NeighbourRise, MovesANoteJustStartedASemitoneOffToTheNotePicked)
{
    // C4 picked over a ringing A3 in the newest frame; the note started
    // from its first estimates, which the ringing note pulled off it.
    struct Case
    {
        const char* what;
        double amplitude; ///< of C4; the ringing A3's is 0.3
        int late;         ///< samples into the newest frame C4 comes
        double estimate, played;
        double since;    ///< seconds since the note played started
        double expected; ///< -1 for no move
    };

    const Case cases[] = {
        {"started on B3, the estimates leaning up to C4", 0.4, 0, 59.55, 59.0, 0.01, 60.0},
        {"started on C#4, the estimates leaning down to C4", 0.4, 0, 60.5, 61.0, 0.01, 60.0},
        {"the estimates still on the note played", 0.4, 0, 59.1, 59.0, 0.01, -1.0},
        {"the estimates leaning away from C4", 0.4, 0, 58.6, 59.0, 0.01, -1.0},
        {"started a whole tone off", 0.4, 0, 59.5, 58.0, 0.01, -1.0},
        {"a note played a while, bent towards C4", 0.4, 0, 59.55, 59.0, 0.3, -1.0},
        {"C4 already played", 0.4, 0, 59.8, 60.0, 0.01, -1.0},
        {"a softer C4, read less clearly", 0.15, 0, 59.55, 59.0, 0.01, -1.0},
        {"nothing picked over the ringing note", 0.0, 0, 59.55, 59.0, 0.01, -1.0},
        {"C4 late in the frame, read less firmly, the estimate on it", 0.6, 500, 59.8, 59.0, 0.01, 60.0},
        {"C4 late in the frame, the estimate still between the two", 0.6, 500, 59.5, 59.0, 0.01, -1.0},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 57.0, 0.3, 0, rate);
        test::addStringPartials(ring, 60.0, c.amplitude, NewPartials::frameSize + c.late, rate);
        test::analyseUntilSpectra(partials, ring);

        NeighbourRise neighbour;
        neighbour.reset();

        if (partials.tookSpectra())
        {
            period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
            neighbour.read(partials, period);
        }

        const double taken = neighbour.take(c.estimate, c.played, c.since);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
        {
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
            // A fresh reading is needed for another move.
            EXPECT_LT(neighbour.take(c.estimate, c.played, c.since), 0.0) << c.what;
        }
    }
}

TEST(NeighbourRise, ClearReadingNamesABassPickedAnOctaveUnderARingingNote)
{
    // G3 rings over both frames; in the newest, G2 is picked under it, or
    // G3 itself is struck again. A re-pick of the ringing note brings no
    // partials of the note an octave below.
    struct Case
    {
        const char* what;
        double bass;     ///< G2's amplitude
        double restruck; ///< G3's amplitude added with the pick
        double expected; ///< -1 for no clear reading of G2
    };

    const Case cases[] = {
        {"G2 picked under the ringing G3", 0.3, 0.0, 43.0},
        {"a louder G2", 0.45, 0.0, 43.0},
        {"G3 struck again", 0.0, 0.3, -1.0},
        {"nothing picked", 0.0, 0.0, -1.0},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 55.0, 0.35, 0, rate);
        test::addStringPartials(ring, 55.0, c.restruck, NewPartials::frameSize, rate);
        test::addStringPartials(ring, 43.0, c.bass, NewPartials::frameSize, rate);
        test::analyseUntilSpectra(partials, ring);

        double q = -1.0;

        if (partials.tookSpectra())
        {
            period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
            q = NeighbourRise::clearReading(partials, period);
        }

        if (c.expected < 0.0)
            EXPECT_GT(std::abs(q - 43.0), 0.5) << c.what << ": " << q;
        else
            EXPECT_NEAR(q, c.expected, 0.5) << c.what;
    }
}

} // namespace quarnorvel

#include "product/violin/tops/DoubleOctaveRise.h"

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

TEST(DoubleOctaveRise, TakesTheNoteTwoOctavesOverARingingOneFromTheNotePlayedOrTheOctaveBetween)
{
    // D3 rings over both frames and D5 comes in on the newest one, on D3's
    // every fourth partial: the rise's period reads D5 while the estimate
    // stays on D3. Played as D3, or as D4 (a pick's start raised one octave
    // only), D5 is taken; D3 struck again with it changes its own partials,
    // and the estimate stands. A tone off D5's harmonics on the newest
    // frame reads the period less surely, as surely as a period is taken.
    struct Case
    {
        const char* what;
        double played;
        double struckAgain; ///< D3's partials added on the newest frame, 0 for none
        double offTone;     ///< a G4 sine's amplitude on the newest frame, 0 for none
        bool takes;
    };

    const Case cases[] = {
        {"played as read", 50.0, 0.0, 0.0, true},
        {"played an octave over the estimate", 62.0, 0.0, 0.0, true},
        {"played a fifth over the estimate", 57.0, 0.0, 0.0, false},
        {"played an octave under the estimate", 38.0, 0.0, 0.0, false},
        {"struck again, played as read", 50.0, 0.2, 0.0, false},
        {"struck again, played an octave over the estimate", 62.0, 0.2, 0.0, false},
        {"the period read less surely (0.85)", 50.0, 0.0, 0.13, true},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 50.0, 0.3, 0, rate);
        test::addStringPartials(ring, 74.0, 0.3, NewPartials::frameSize, rate);

        if (c.struckAgain > 0.0)
            test::addStringPartials(ring, 50.0, c.struckAgain, NewPartials::frameSize, rate);

        for (int j = NewPartials::frameSize; j < static_cast<int>(ring.size()); ++j)
            ring[static_cast<std::size_t>(j)] += static_cast<float>(
                c.offTone * std::sin(2.0 * 3.14159265358979323846 * notes::noteToFrequency(67.0) * j / rate));

        test::analyseUntilSpectra(partials, ring);
        ASSERT_TRUE(partials.tookSpectra()) << c.what;
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());

        DoubleOctaveRise rise;
        rise.read(period);
        const double q = rise.take(50.0, c.played, partials);

        if (c.takes)
            EXPECT_NEAR(q, 74.0, 0.2) << c.what;
        else
            EXPECT_LT(q, 0.0) << c.what;
    }
}

} // namespace
} // namespace quarnorvel

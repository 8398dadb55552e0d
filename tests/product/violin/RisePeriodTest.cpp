#include "product/violin/RisePeriod.h"

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double rate = 24000.0;

} // namespace

TEST(RisePeriod, ReadsTheNotePickedOverARingingOne)
{
    // The ring holds the ringing note over both frames and the note picked
    // over the newest only; the rise's period is the picked note's, also
    // where the two share a period below the lags read (a fifth) or the
    // picked note is the softer.
    struct Case
    {
        double ringing, picked, amplitude;
    };

    const Case cases[] = {
        {45.0, 52.0, 0.2}, {48.0, 55.0, 0.15}, {43.0, 59.0, 0.2}, {40.0, 56.0, 0.1}, {45.0, 60.0, 0.25},
    };

    NewPartials partials;
    partials.prepare(rate, 96);
    RisePeriod reading;
    reading.prepare(rate, NewPartials::frameSize, NewPartials::fftOrder, 16, 343);

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, c.ringing, 0.3, 0, rate);
        test::addStringPartials(ring, c.picked, c.amplitude, NewPartials::frameSize, rate);
        test::analyseUntilSpectra(partials, ring);

        ASSERT_TRUE(partials.tookSpectra());
        reading.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
        ASSERT_GT(reading.getPeriod(), 0.0) << c.ringing << " " << c.picked;
        EXPECT_NEAR(notes::frequencyToNote(reading.getFrequency()), c.picked, 0.1) << c.ringing << " " << c.picked;
        EXPECT_GE(reading.getConfidence(), RisePeriod::takeConfidence) << c.ringing << " " << c.picked;
    }
}

TEST(RisePeriod, ReadsNothingWhereNothingRose)
{
    // The same note in both frames, or silence: no period.
    NewPartials partials;
    partials.prepare(rate, 96);
    RisePeriod reading;
    reading.prepare(rate, NewPartials::frameSize, NewPartials::fftOrder, 16, 343);

    for (const double amplitude : {0.0, 0.3})
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 45.0, amplitude, 0, rate);
        const float* nowSpectrum = partials.getNowSpectrum();
        const float* beforeSpectrum = partials.getBeforeSpectrum();
        test::analyseUntilSpectra(partials, ring);

        ASSERT_TRUE(partials.tookSpectra());
        reading.read(nowSpectrum, beforeSpectrum);
        EXPECT_EQ(reading.getPeriod(), 0.0) << amplitude;
        EXPECT_EQ(reading.getConfidence(), 0.0) << amplitude;
    }
}

TEST(RisePeriod, ReadsANotePickedLateInTheNewestFrameUnderAWindowFallingLate)
{
    // The picked note fills only the newest frame's last samples: under the
    // window the player reads the rise with, its period is read already.
    struct Case
    {
        double ringing, picked, amplitude;
        int samples;
    };

    const Case cases[] = {
        {45.0, 62.0, 0.2, 432},
        {45.0, 64.0, 0.2, 384},
        {45.0, 67.0, 0.2, 336},
        {45.0, 69.0, 0.2, 384},
    };

    NewPartials partials{NewPartials::frameSize / 4};
    partials.prepare(rate, 96);
    RisePeriod reading;
    reading.prepare(rate, NewPartials::frameSize, NewPartials::fftOrder, 16, 343, partials.getWindow());

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, c.ringing, 0.3, 0, rate);
        test::addStringPartials(ring, c.picked, c.amplitude, 2 * NewPartials::frameSize - c.samples, rate);
        test::analyseUntilSpectra(partials, ring);

        ASSERT_TRUE(partials.tookSpectra());
        reading.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
        EXPECT_NEAR(notes::frequencyToNote(std::max(1.0, reading.getFrequency())), c.picked, 0.1)
            << c.ringing << " " << c.picked;
        EXPECT_GE(reading.getConfidence(), RisePeriod::takeConfidence) << c.ringing << " " << c.picked;
    }
}

} // namespace quarnorvel

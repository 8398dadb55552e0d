#include "product/violin/PitchDetector.h"

#include "tests/product/violin/ViolinTestHelpers.h"
#include "tools/GuitarPhrase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarnorvel
{
namespace
{

constexpr double twoPi = 2.0 * 3.14159265358979323846;

TEST(PitchDetector, RatesAndLagsFollowTheInputRate)
{
    struct Case
    {
        double fs;
        int decimation;
        double analysisRate;
        int minimumLag;
        int maximumLag;
    };

    const Case cases[] = {
        {48000.0, 2, 24000.0, 16, 343}, {44100.0, 2, 22050.0, 14, 315}, {88200.0, 4, 22050.0, 14, 315},
        {32000.0, 1, 32000.0, 21, 458}, {96000.0, 4, 24000.0, 16, 343}, {192000.0, 8, 24000.0, 16, 343},
        {8000.0, 1, 8000.0, 5, 115},
    };

    for (const auto& c : cases)
    {
        PitchDetector d;
        d.prepare(c.fs);
        EXPECT_EQ(d.getDecimation(), c.decimation) << c.fs;
        EXPECT_DOUBLE_EQ(d.getAnalysisRate(), c.analysisRate) << c.fs;
        EXPECT_EQ(d.getMinimumLag(), c.minimumLag) << c.fs;
        EXPECT_EQ(d.getMaximumLag(), c.maximumLag) << c.fs;
        EXPECT_EQ(d.getWindow(), c.maximumLag) << c.fs;
        EXPECT_EQ(d.getDifference().size(), static_cast<std::size_t>(c.maximumLag + 2)) << c.fs;
    }
}

TEST(PitchDetector, EstimatesEvery48DecimatedSamples)
{
    PitchDetector d;
    d.prepare(48000.0);
    int estimates = 0;
    int lastAt = -1;

    for (int i = 0; i < 960; ++i)
    {
        d.process(0.1 * std::sin(twoPi * 200.0 * i / 48000.0));

        if (d.hasNewEstimate())
        {
            if (lastAt >= 0)
            {
                EXPECT_EQ(i - lastAt, 96);
            }

            lastAt = i;
            ++estimates;
        }
    }

    EXPECT_EQ(estimates, 10);
    EXPECT_EQ(d.getWriteIndex(), 480);
}

TEST(PitchDetector, FindsSinesAtSeveralRates)
{
    struct Case
    {
        double fs;
        double frequency;
    };

    const Case cases[] = {{48000.0, 110.0}, {48000.0, 82.41},  {48000.0, 329.63}, {48000.0, 880.0},
                          {44100.0, 110.0}, {32000.0, 246.94}, {96000.0, 196.0}};

    for (const auto& c : cases)
    {
        PitchDetector d;
        d.prepare(c.fs);

        for (int i = 0; i < static_cast<int>(0.5 * c.fs); ++i)
            d.process(0.3 * std::sin(twoPi * c.frequency * i / c.fs));

        EXPECT_NEAR(test::semitonesBetween(d.getFrequency(), c.frequency), 0.0, 0.03)
            << c.fs << " Hz, " << c.frequency << " Hz: " << d.getFrequency();
        EXPECT_GT(d.getConfidence(), 0.95) << c.frequency;
    }
}

// Notes above the lag range (a high fret, a harmonic) first dip at twice or
// three times their period; they are read at their own.
TEST(PitchDetector, NotesUpToGSharp6AreReadAtTheirPitch)
{
    for (double fs : {48000.0, 44100.0})
    {
        for (int key : {88, 90, 91, 92})
        {
            const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            PitchDetector d;
            d.prepare(fs);
            const auto tone = test::pluckedTone(fs, 0.4, f);
            int estimates = 0, right = 0;

            for (std::size_t i = 0; i < tone.size(); ++i)
            {
                d.process(tone[i]);

                if (d.hasNewEstimate() && i > 0.13 * fs)
                {
                    ++estimates;
                    right += std::abs(test::semitonesBetween(d.getFrequency(), f)) < 0.5 ? 1 : 0;
                }
            }

            EXPECT_GT(right, 0.9 * estimates) << fs << " Hz, key " << key;
        }
    }
}

TEST(PitchDetector, JustChangedNoteIsReadFromTheNewestSamples)
{
    // A3 for half a second, then E4. The frame is read newest first, so the
    // lags of E4 (period 73) reach it once a window and one period of it have
    // come in, not once it has filled the whole frame (343 + 343 samples).
    PitchDetector d;
    d.prepare(48000.0);
    const double change = 0.5;
    double found = -1.0;

    for (int i = 0; i < 48000; ++i)
    {
        const double t = i / 48000.0;
        d.process(0.3 * std::sin(twoPi * (t < change ? 220.0 : 329.63) * t));

        if (!d.hasNewEstimate())
            continue;

        if (t > 0.1 && t < change)
        {
            EXPECT_NEAR(test::semitonesBetween(d.getFrequency(), 220.0), 0.0, 0.03) << t;
            EXPECT_GT(d.getConfidence(), 0.95) << t;
        }

        if (t > change && found < 0.0 && d.getConfidence() > 0.86 &&
            std::abs(test::semitonesBetween(d.getFrequency(), 329.63)) < 0.3)
            found = t - change;
    }

    ASSERT_GT(found, 0.0);
    EXPECT_LT(found, 0.022);
}

TEST(PitchDetector, SilenceKeepsTheFrequencyWithConfidenceZero)
{
    PitchDetector d;
    d.prepare(48000.0);

    for (int i = 0; i < 24000; ++i)
        d.process(0.3 * std::sin(twoPi * 110.0 * i / 48000.0));

    ASSERT_NEAR(d.getFrequency(), 110.0, 0.5);

    // Once the filters have rung out, every frame is silent: confidence 0,
    // and the frequency the ringing left behind stays.
    for (int i = 0; i < 48000; ++i)
        d.process(0.0);

    const double kept = d.getFrequency();
    int silentEstimates = 0;

    for (int i = 0; i < 48000; ++i)
    {
        d.process(0.0);

        if (d.hasNewEstimate())
        {
            EXPECT_EQ(d.getConfidence(), 0.0);
            EXPECT_EQ(d.getFrequency(), kept);
            ++silentEstimates;
        }
    }

    EXPECT_EQ(silentEstimates, 500);

    // Prepare forgets the estimate.
    d.prepare(48000.0);
    EXPECT_EQ(d.getFrequency(), 0.0);
    EXPECT_EQ(d.getConfidence(), 0.0);
    EXPECT_EQ(d.getWriteIndex(), 0);
}

TEST(PitchDetector, DeeperDipAtTwiceTheLagGivesTheLowerOctave)
{
    // 220 Hz with a weak 110 Hz below it: the first dip (one 220 Hz period)
    // is shallow only when the 110 Hz part is small enough.
    struct Case
    {
        double subharmonic;
        double expected;
    };

    const Case cases[] = {{0.0, 220.0}, {0.1, 220.0}, {0.2, 110.0}, {0.5, 110.0}};

    for (const auto& c : cases)
    {
        PitchDetector d;
        d.prepare(48000.0);

        for (int i = 0; i < 24000; ++i)
        {
            const double t = i / 48000.0;
            d.process(0.3 * std::sin(twoPi * 220.0 * t) + c.subharmonic * 0.3 * std::sin(twoPi * 110.0 * t));
        }

        EXPECT_NEAR(test::semitonesBetween(d.getFrequency(), c.expected), 0.0, 0.05) << c.subharmonic;
    }
}

TEST(PitchDetector, FaintSoundAtAThirdOfTheNoteLeavesItsDeepDip)
{
    // G4 with a sine at a third of its frequency beside it (a body
    // resonance, a sympathetic string): the deeper dip at three periods
    // replaces the first one only when that one is shallow.
    struct Case
    {
        double level; ///< of the low sine
        double expected;
    };

    const Case cases[] = {{0.0, 392.0}, {0.2, 392.0}, {0.4, 392.0 / 3.0}};

    for (const auto& c : cases)
    {
        PitchDetector d;
        d.prepare(48000.0);

        for (int i = 0; i < 24000; ++i)
        {
            const double t = i / 48000.0;
            double v = c.level * std::sin(twoPi * 392.0 / 3.0 * t);

            for (int h = 1; h <= 8; ++h)
                v += std::sin(twoPi * h * 392.0 * t) / h;

            d.process(0.2 * v);
        }

        EXPECT_NEAR(test::semitonesBetween(d.getFrequency(), c.expected), 0.0, 0.05) << c.level;
    }
}

TEST(PitchDetector, NoisyNoteIsNotReadAtAMultipleOfItsPeriod)
{
    // A3 under heavy noise (a note giving way to the next, a distorted
    // string), alone and with a faint sound at a third of its frequency: no
    // dip reaches the threshold, and the deepest often lies at two or three
    // periods. The note's own period, nearly as deep, is the reading of most
    // estimates.
    struct Case
    {
        double noise, low; ///< levels of the noise and of the sine at 73.3 Hz
    };

    const Case cases[] = {{4.0, 0.0}, {4.0, 0.1}};

    for (const auto& c : cases)
    {
        PitchDetector d;
        d.prepare(48000.0);
        juce::Random random(7);
        int estimates = 0;
        int below = 0;
        double lowestConfidence = 1.0;

        for (int i = 0; i < 24000; ++i)
        {
            const double t = i / 48000.0;
            double v = c.low * std::sin(twoPi * 220.0 / 3.0 * t) + c.noise * (2.0 * random.nextDouble() - 1.0);

            for (int h = 1; h <= 8; ++h)
                v += std::sin(twoPi * h * 220.0 * t) / h;

            d.process(0.2 * v);

            if (d.hasNewEstimate() && t > 0.1)
            {
                ++estimates;
                lowestConfidence = std::min(lowestConfidence, d.getConfidence());

                if (test::semitonesBetween(d.getFrequency(), 220.0) < -6.0)
                    ++below;
            }
        }

        EXPECT_LT(lowestConfidence, 0.85) << c.noise << " " << c.low;
        EXPECT_LT(below, estimates * 0.35) << c.noise << " " << c.low;
    }
}

TEST(PitchDetector, TwoRingingNotesGiveTheStrongerOneNotTheirCommonPeriod)
{
    // A note still ringing under a newly picked one a fifth or a fourth away
    // repeats with it at a period far below both; single low notes with
    // strong upper harmonics keep their own pitch.
    struct Case
    {
        const char* what;
        double ringing;   ///< Hz, 0 for none
        double ringLevel; ///< relative to the picked note
        double picked;    ///< Hz
        double expected;  ///< Hz
    };

    const Case cases[] = {
        {"D4 picked over a ringing G3", 196.0, 0.7, 293.66, 293.66},
        {"D4 picked over a ringing G3 at half level", 196.0, 0.5, 293.66, 293.66},
        {"D4 picked over a ringing G4", 392.0, 0.5, 293.66, 293.66},
        {"A3 alone", 0.0, 0.0, 220.0, 220.0},
        {"E2 alone", 0.0, 0.0, 82.41, 82.41},
    };

    constexpr double fs = 48000.0;

    for (const auto& c : cases)
    {
        const auto ringing = test::pluckedTone(fs, 0.6, c.ringing > 0.0 ? c.ringing : 100.0,
                                               c.ringing > 0.0 ? 0.3 * c.ringLevel : 0.0, 1.5, 0.0);
        const auto picked = test::pluckedTone(fs, 0.2, c.picked, 0.3, 1.5, 0.4);
        PitchDetector d;
        d.prepare(fs);
        int estimates = 0;
        int right = 0;

        for (std::size_t i = 0; i < picked.size(); ++i)
        {
            d.process(ringing[i] + picked[i]);

            // The confident estimates from 40 ms after the pick on.
            if (d.hasNewEstimate() && i > static_cast<std::size_t>(0.44 * fs) && d.getConfidence() >= 0.86)
            {
                ++estimates;
                right += std::abs(test::semitonesBetween(d.getFrequency(), c.expected)) < 0.3 ? 1 : 0;
            }
        }

        EXPECT_EQ(right, estimates) << c.what;
        EXPECT_GT(estimates, 40) << c.what;
    }
}

TEST(PitchDetector, NotePickedUnderARingingOneIsReadWithThatOneTakenOut)
{
    // The last note of a fast run still rings as loud as the next one, so
    // the plain estimate lies between the two or on a multiple of their
    // periods. With the ringing note taken out the picked one is read from
    // 20 ms after its pick on (40 ms on the low strings, whose periods fill
    // more of the frame); a re-pick of the ringing note leaves little.
    struct Case
    {
        const char* what;
        double ringing; ///< Hz
        double picked;  ///< Hz
        double from;    ///< seconds after the pick
    };

    const Case cases[] = {
        {"B3 over A3", 220.0, 246.94, 0.02}, {"A3 over B3", 246.94, 220.0, 0.02},
        {"C4 over A3", 220.0, 261.63, 0.02}, {"E4 over D#4", 311.13, 329.63, 0.02},
        {"F#2 over E2", 82.41, 92.5, 0.04},  {"A3 re-picked", 220.0, 220.0, 0.02},
    };

    constexpr double fs = 48000.0;

    for (const auto& c : cases)
    {
        const auto ringing = test::pluckedTone(fs, 0.6, c.ringing, 0.3, 0.5, 0.0);
        const auto picked = test::pluckedTone(fs, 0.2, c.picked, 0.3, 1.5, 0.4);
        PitchDetector fast, reference;
        reference.setReferenceKernels(true);
        int estimates = 0;
        int read = 0;
        double mostLeft = 0.0;

        for (std::size_t i = 0; i < picked.size(); ++i)
        {
            fast.process(ringing[i] + picked[i]);
            reference.process(ringing[i] + picked[i]);

            if (!fast.hasNewEstimate() || i < static_cast<std::size_t>((0.4 + c.from) * fs))
                continue;

            fast.analyseWithout(c.ringing);
            reference.analyseWithout(c.ringing);
            ASSERT_EQ(fast.getOtherFrequency(), reference.getOtherFrequency()) << c.what;
            ASSERT_EQ(fast.getOtherConfidence(), reference.getOtherConfidence()) << c.what;

            ++estimates;
            mostLeft = std::max(mostLeft, fast.getOtherEnergyRatio());

            if (fast.getOtherConfidence() >= 0.8 &&
                std::abs(test::semitonesBetween(fast.getOtherFrequency(), c.picked)) < 0.3)
                ++read;
        }

        ASSERT_GT(estimates, 30) << c.what;

        if (c.ringing == c.picked)
            EXPECT_LT(mostLeft, 0.5) << c.what;
        else
            EXPECT_EQ(read, estimates) << c.what;
    }

    // No ringing frequency, or one outside the lags, reads nothing.
    PitchDetector d;

    for (const double x : test::pluckedTone(fs, 0.1, 220.0))
        d.process(x);

    for (const double f : {0.0, -1.0, 20.0, 1e6})
    {
        d.analyseWithout(f);
        EXPECT_EQ(d.getOtherConfidence(), 0.0) << f;
        EXPECT_EQ(d.getOtherFrequency(), 0.0) << f;
    }
}

TEST(PitchDetector, NotePickedASemitoneFromARingingPairIsReadWithBothTakenOut)
{
    // Two notes of a scale still ring as loud as the next one, a semitone
    // from the later of them: their dips merge with the new note's, and
    // without the later one alone the older is read. Without both the new
    // note's period is the deepest dip, taken whether or not it reaches the
    // threshold.
    struct Case
    {
        const char* what;
        double older;   ///< Hz
        double ringing; ///< Hz
        double picked;  ///< Hz
    };

    const Case cases[] = {
        {"D3 E3 F3", 146.83, 164.81, 174.61},
        {"E3 F#3 G3", 164.81, 185.0, 196.0},
        {"G3 F#3 F3", 196.0, 185.0, 174.61},
        {"A3 B3 C4", 220.0, 246.94, 261.63},
    };

    constexpr double fs = 48000.0;

    for (const auto& c : cases)
    {
        const auto older = test::pluckedTone(fs, 0.75, c.older, 0.3, 1.5, 0.0);
        const auto ringing = test::pluckedTone(fs, 0.4, c.ringing, 0.3, 1.5, 0.35);
        const auto picked = test::pluckedTone(fs, 0.2, c.picked, 0.2, 1.5, 0.55);
        PitchDetector fast, reference;
        reference.setReferenceKernels(true);
        int estimates = 0;
        int read = 0;

        for (std::size_t i = 0; i < picked.size(); ++i)
        {
            const double x = older[i] + ringing[i] + picked[i];
            fast.process(x);
            reference.process(x);

            if (!fast.hasNewEstimate() || i < static_cast<std::size_t>(0.58 * fs))
                continue;

            fast.analyseWithoutBoth(c.ringing, c.older);
            reference.analyseWithoutBoth(c.ringing, c.older);
            ASSERT_EQ(fast.getOtherFrequency(), reference.getOtherFrequency()) << c.what;
            ASSERT_EQ(fast.getOtherConfidence(), reference.getOtherConfidence()) << c.what;

            ++estimates;

            if (fast.getOtherConfidence() >= 0.6 &&
                std::abs(test::semitonesBetween(fast.getOtherFrequency(), c.picked)) < 0.3)
                ++read;
        }

        ASSERT_GT(estimates, 30) << c.what;
        EXPECT_EQ(read, estimates) << c.what;
    }

    // A frequency missing or outside the lags reads nothing.
    PitchDetector d;

    for (const double x : test::pluckedTone(fs, 0.1, 220.0))
        d.process(x);

    for (const double f : {0.0, -1.0, 20.0, 1e6})
    {
        d.analyseWithoutBoth(f, 196.0);
        EXPECT_EQ(d.getOtherConfidence(), 0.0) << f;
        d.analyseWithoutBoth(196.0, f);
        EXPECT_EQ(d.getOtherConfidence(), 0.0) << f;
        EXPECT_EQ(d.getOtherFrequency(), 0.0) << f;
    }
}

TEST(PitchDetector, LowNotesWithStrongUpperHarmonicsKeepTheirPitch)
{
    // Fourth, fifth and seventh harmonics present: a single note, not a dyad.
    constexpr double fs = 48000.0;

    for (double f : {82.41, 98.0, 110.0})
    {
        PitchDetector d;
        d.prepare(fs);

        for (int i = 0; i < 24000; ++i)
        {
            const double t = i / fs;
            double v = 0.0;

            for (int h = 1; h <= 8; ++h)
                v += (h == 3 || h == 4 ? 1.0 : 0.15) * std::sin(twoPi * h * f * t);

            d.process(0.2 * v);
        }

        EXPECT_NEAR(test::semitonesBetween(d.getFrequency(), f), 0.0, 0.1) << f;
    }
}

} // namespace
} // namespace quarnorvel

namespace quarnorvel
{

// The fast difference kernel gives every estimate and difference value to
// the last bit of the one-lag sums, on the guitar phrase and plucked tones.
// The rates leave every width of the last lag block (16 kHz: 5 lags, 32 kHz:
// 10, 48 kHz: 23, 44.1 kHz: 27).
TEST(PitchDetector, FastKernelGivesTheReferenceEstimates)
{
    for (const double rate : {16000.0, 32000.0, 44100.0, 48000.0, 96000.0})
    {
        auto input = runa::GuitarPhrase::render(rate);
        input.resize(static_cast<std::size_t>(3.5 * rate));

        for (const double f : {82.41, 196.0, 659.3})
        {
            const auto tone = test::pluckedTone(rate, 0.4, f);
            input.insert(input.end(), tone.begin(), tone.end());
        }

        PitchDetector fast, reference;
        reference.setReferenceKernels(true);
        fast.prepare(rate);
        reference.prepare(rate);
        int confident = 0;

        for (const double x : input)
        {
            fast.process(x);
            reference.process(x);
            ASSERT_EQ(fast.hasNewEstimate(), reference.hasNewEstimate());

            if (!reference.hasNewEstimate())
                continue;

            ASSERT_EQ(fast.getFrequency(), reference.getFrequency()) << rate;
            ASSERT_EQ(fast.getConfidence(), reference.getConfidence()) << rate;
            ASSERT_EQ(fast.getDifference(), reference.getDifference()) << rate;
            confident += reference.getConfidence() > 0.9 ? 1 : 0;
        }

        EXPECT_GT(confident, 500) << rate; // mostly real estimates, not silence
    }
}

} // namespace quarnorvel

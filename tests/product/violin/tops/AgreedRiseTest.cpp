#include "product/violin/tops/AgreedRise.h"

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

TEST(AgreedRise, MovesOffARingingNoteOnlyWhenBothReadingsNameTheNotePicked)
{
    // The ring holds the ringing note over both frames, the note picked
    // over the newest only, and there the ringing note struck again, if so.
    // The fast level steps from 1 to `jump` as the newest frame comes in.
    struct Case
    {
        const char* what;
        double ringing, picked, amplitude;
        double restruck; ///< the ringing note's amplitude added with the pick
        double estimate, played;
        double jump;
        bool afterPick;  ///< a pick was detected just before
        double expected; ///< -1 for no move
    };

    const Case cases[] = {
        {"E3 over a ringing A2, B2 played", 45.0, 52.0, 0.2, 0.0, 45.0, 47.0, 2.0, false, 52.0},
        {"G3 over a ringing C3, D3 played", 48.0, 55.0, 0.15, 0.0, 48.0, 50.0, 2.0, false, 55.0},
        {"B3 over a ringing G2, D3 played", 43.0, 59.0, 0.2, 0.0, 43.0, 50.0, 2.0, false, 59.0},
        {"E3 over a ringing A2 on a 2.3 dB jump", 45.0, 52.0, 0.2, 0.0, 45.0, 47.0, 1.3, false, 52.0},
        {"a clear jump right after a detected pick", 45.0, 52.0, 0.2, 0.0, 45.0, 47.0, 2.0, true, 52.0},
        {"a 2.3 dB jump right after a detected pick", 45.0, 52.0, 0.2, 0.0, 45.0, 47.0, 1.3, true, -1.0},
        {"a 1.7 dB jump", 45.0, 52.0, 0.2, 0.0, 45.0, 47.0, 1.22, false, -1.0},
        {"a softer pick on a clear jump", 45.0, 52.0, 0.11, 0.0, 45.0, 47.0, 2.0, false, 52.0},
        {"the same softer pick, little new, on a 2.3 dB jump", 45.0, 52.0, 0.11, 0.0, 45.0, 47.0, 1.3, false, -1.0},
        {"the estimate on the note played is left as read", 45.0, 52.0, 0.2, 0.0, 45.0, 45.0, 2.0, false, -1.0},
        {"the note picked is already played", 45.0, 52.0, 0.2, 0.0, 45.0, 52.0, 2.0, false, -1.0},
        {"the note picked lies under the note played", 45.0, 52.0, 0.2, 0.0, 45.0, 61.0, 2.0, false, -1.0},
        {"an octave over the ringing note", 45.0, 57.0, 0.2, 0.0, 45.0, 47.0, 2.0, false, -1.0},
        {"an octave over the note played", 45.0, 59.0, 0.2, 0.0, 45.0, 47.0, 2.0, false, -1.0},
        {"the ringing note struck again with it", 43.0, 59.0, 0.2, 0.15, 43.0, 50.0, 2.0, false, -1.0},
        {"nothing picked over the ringing note", 45.0, 52.0, 0.0, 0.0, 45.0, 47.0, 2.0, false, -1.0},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, c.ringing, 0.3, 0, rate);
        test::addStringPartials(ring, c.ringing, c.restruck, NewPartials::frameSize, rate);
        test::addStringPartials(ring, c.picked, c.amplitude, NewPartials::frameSize, rate);
        test::analyseUntilSpectra(partials, ring, c.jump);

        AgreedRise agreed;
        agreed.reset();

        if (partials.tookSpectra())
        {
            period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
            agreed.read(partials, period);
        }

        const double taken = agreed.take(c.estimate, c.played, partials, c.afterPick);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
        {
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
            // The ringing note read after the move is the note taken, and
            // a fresh reading is needed for another move.
            EXPECT_NEAR(agreed.onRinging(c.estimate, c.expected, 0.1), c.expected, 0.25) << c.what;
            EXPECT_EQ(agreed.onRinging(c.estimate, c.expected, 0.3), c.estimate) << c.what;
            EXPECT_LT(agreed.take(c.estimate, c.played, partials, c.afterPick), 0.0) << c.what;
        }
    }
}

TEST(AgreedRise, TakesAMelodyNoteATwelfthOverTheRingingNotes)
{
    // E4 over a ringing A2 (on its third partial). Picked late in the
    // newest frame, its period reads less firmly; over the note played,
    // right after a pick, the estimate on the note played reads less surely;
    // a step under the note played, right after a pick, the melody stepping
    // down.
    struct Case
    {
        const char* what;
        double picked;
        int late; ///< samples into the newest frame the pick comes
        double estimate, played;
        bool afterPick;
        double estimateConfidence;
        double expected; ///< -1 for no move
    };

    const Case cases[] = {
        {"late in the frame, over the ringing note", 64.0, 568, 45.0, 47.0, false, 1.0, 64.0},
        {"late in the frame, another reading under a twelfth", 64.0, 568, 54.0, 56.0, false, 1.0, -1.0},
        {"on the note played after a pick, read less surely", 64.0, 0, 45.0, 45.0, true, 0.75, 64.0},
        {"on the note played after a pick, read surely", 64.0, 0, 45.0, 45.0, true, 0.95, -1.0},
        {"on the note played after a pick, read fairly surely, E4 named clearly", 64.0, 0, 45.0, 45.0, true, 0.88,
         64.0},
        {"on the note played, no pick", 64.0, 0, 45.0, 45.0, false, 0.75, -1.0},
        {"on the note played after a pick, under a twelfth", 52.0, 0, 45.0, 45.0, true, 0.75, -1.0},
        {"a whole tone under the note played, after a pick", 64.0, 0, 45.0, 66.0, true, 1.0, 64.0},
        {"a semitone under the note played, after a pick", 64.0, 0, 45.0, 65.0, true, 1.0, 64.0},
        {"a whole tone under the note played, no pick", 64.0, 0, 45.0, 66.0, false, 1.0, -1.0},
        {"a major third under the note played, after a pick", 64.0, 0, 45.0, 68.0, true, 1.0, -1.0},
        {"under the note played, the estimate under a twelfth", 52.0, 0, 45.0, 54.0, true, 1.0, -1.0},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 45.0, 0.3, 0, rate);
        test::addStringPartials(ring, c.picked, 0.3, NewPartials::frameSize + c.late, rate);
        test::analyseUntilSpectra(partials, ring);

        ASSERT_TRUE(partials.tookSpectra()) << c.what;
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());

        if (c.late > 0)
        {
            EXPECT_LT(period.getConfidence(), AgreedRise::periodConfidence) << c.what;
        }

        AgreedRise agreed;
        agreed.reset();
        agreed.read(partials, period);
        const double taken = agreed.take(c.estimate, c.played, partials, c.afterPick, c.estimateConfidence);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
    }

    // Read less firmly late in the frame, on the estimate: taken a twelfth
    // over the note played, as take does, also after a pick.
    struct EstimateCase
    {
        const char* what;
        double played;
        double expected; ///< -1 for no move
    };

    const EstimateCase estimateCases[] = {
        {"A2 played", 45.0, 64.0},
        {"G#3 played, under a twelfth", 56.0, -1.0},
    };

    for (const auto& c : estimateCases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 45.0, 0.3, 0, rate);
        test::addStringPartials(ring, 64.0, 0.3, NewPartials::frameSize + 568, rate);
        test::analyseUntilSpectra(partials, ring);
        ASSERT_TRUE(partials.tookSpectra()) << c.what;
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
        ASSERT_LT(period.getConfidence(), AgreedRise::periodConfidence) << c.what;

        AgreedRise agreed;
        agreed.reset();
        agreed.read(partials, period);
        const double taken = agreed.takeOnEstimate(64.1, c.played, 0.7, true);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
    }
}

TEST(AgreedRise, ReadsTheNoteNamedOnAMultipleOfItsPeriodOrOnALagNearlyDipping)
{
    // E4 picked. Struck with it, a silent A2 makes the rise repeat at A2's
    // period, E4's third: the harmonic sum names E4 clearly, and the reading
    // is E4 while the estimate reads A2. Picked late in the newest frame
    // over a soft ringing A2, no lag of the rise dips clearly, E4's nearly:
    // a melody far over the strings, not while a pick waits.
    struct Case
    {
        const char* what;
        double ringing;  ///< A2's amplitude over both frames
        double restruck; ///< A2's amplitude added with the pick
        int late;        ///< samples into the newest frame E4 comes
        double estimate, played;
        bool pending;
        double fresh;    ///< the firm fresh reading, -1 for none
        double expected; ///< taken, -1 for none
    };

    const Case cases[] = {
        {"A2 struck with E4, the estimate on A2", 0.0, 0.15, 0, 45.0, 42.0, false, 64.0, 64.0},
        {"A2 struck with E4, the estimate elsewhere", 0.0, 0.15, 0, 41.0, 43.0, false, 64.0, -1.0},
        {"E4 late over a soft A2, D2 played", 0.05, 0.0, 610, 41.0, 38.0, false, -1.0, 64.0},
        {"E4 late over a soft A2, a pick waiting", 0.05, 0.0, 610, 41.0, 38.0, true, -1.0, -1.0},
        {"E4 late over a soft A2, C#3 played", 0.05, 0.0, 610, 51.0, 49.0, false, -1.0, -1.0},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;

    for (const auto& c : cases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 45.0, c.ringing, 0, rate);
        test::addStringPartials(ring, 45.0, c.restruck, NewPartials::frameSize, rate);
        test::addStringPartials(ring, 64.0, 0.3, NewPartials::frameSize + c.late, rate);
        test::analyseUntilSpectra(partials, ring);
        ASSERT_TRUE(partials.tookSpectra()) << c.what;
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());

        if (c.late > 0)
        {
            EXPECT_LE(period.getFrequency(), 0.0) << c.what;
        }
        else
        {
            EXPECT_NEAR(notes::frequencyToNote(period.getFrequency()), 45.0, 0.25) << c.what;
        }

        AgreedRise agreed;
        agreed.reset();
        agreed.read(partials, period);

        if (c.fresh < 0.0)
            EXPECT_LT(agreed.getFreshReading(), 0.0) << c.what;
        else
            EXPECT_NEAR(agreed.getFreshReading(), c.fresh, 0.25) << c.what;

        // Read less firmly, nor is it taken on the estimate.
        if (c.late > 0)
        {
            EXPECT_LT(agreed.takeOnEstimate(64.1, c.played, 0.7, true), 0.0) << c.what;
        }

        const double taken = agreed.take(c.estimate, c.played, partials, true, 1.0, c.pending);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
    }
}

TEST(AgreedRise, LeavesTheThirdPartialOfANoteThatRoseAloneSinceThePick)
{
    // A2 picked alone: the rise repeats surely at its period. The analysis
    // after names E4, A2's third partial, on the same period: A2's own
    // partial, unless a pick came between.
    struct Case
    {
        const char* what;
        bool aloneBefore; ///< an analysis of A2 alone came first
        bool pickBetween;
        double estimate, played, confidence;
        double expected; ///< taken, -1 for none
    };

    const Case cases[] = {
        {"no analysis before, A2 ringing under the pick", false, false, 45.0, 42.0, 1.0, 64.0},
        {"A2 alone before, A2 ringing under the pick", true, false, 45.0, 42.0, 1.0, -1.0},
        {"A2 alone before, A2 played, read less surely", true, false, 45.0, 45.0, 0.8, -1.0},
        {"A2 alone before a pick, A2 ringing under it", true, true, 45.0, 42.0, 1.0, 64.0},
    };

    for (const auto& c : cases)
    {
        AgreedRise agreed;
        agreed.reset();

        if (c.aloneBefore)
        {
            test::RiseReaders alone(rate);
            std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
            test::addStringPartials(ring, 45.0, 0.3, NewPartials::frameSize, rate);
            test::analyseUntilSpectra(alone.partials, ring);
            ASSERT_TRUE(alone.partials.tookSpectra()) << c.what;
            alone.period.read(alone.partials.getNowSpectrum(), alone.partials.getBeforeSpectrum());
            ASSERT_NEAR(notes::frequencyToNote(alone.period.getFrequency()), 45.0, 0.25) << c.what;
            ASSERT_GE(alone.period.getConfidence(), AgreedRise::settledConfidence) << c.what;
            agreed.read(alone.partials, alone.period);
        }

        if (c.pickBetween)
            agreed.release();

        test::RiseReaders readers(rate);
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 45.0, 0.15, NewPartials::frameSize, rate);
        test::addStringPartials(ring, 64.0, 0.3, NewPartials::frameSize, rate);
        test::analyseUntilSpectra(readers.partials, ring);
        ASSERT_TRUE(readers.partials.tookSpectra()) << c.what;
        readers.period.read(readers.partials.getNowSpectrum(), readers.partials.getBeforeSpectrum());
        agreed.read(readers.partials, readers.period);
        EXPECT_NEAR(agreed.getFreshReading(), 64.0, 0.25) << c.what;

        const double taken = agreed.take(c.estimate, c.played, readers.partials, true, c.confidence);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
    }
}

TEST(AgreedRise, TakesTheNotePickedWhereTheEstimateReadsItLessSurely)
{
    // G3 picked over a ringing C3: the estimate reads G3 itself, but too
    // unsurely to start it.
    struct Case
    {
        const char* what;
        double estimate, played, estimateConfidence;
        bool afterRise;
        double expected; ///< -1 for no move
    };

    // Right after a pick the note's start read it, unless that start took
    // a ringing note far under the melody.
    const Case cases[] = {
        {"on G3, read less surely, C3 played", 55.2, 48.0, 0.5, false, 55.0},
        {"on G3, read surely", 55.2, 48.0, 0.9, false, -1.0},
        {"a semitone off G3", 54.2, 48.0, 0.5, false, -1.0},
        {"F3 played, a whole tone under it", 55.2, 53.0, 0.5, false, 55.0},
        {"F#3 played, a semitone under it", 55.2, 54.0, 0.5, false, -1.0},
        {"G2 played, an octave under it", 55.2, 43.0, 0.5, false, -1.0},
        {"after a pick, C3 played a fifth under it", 55.2, 48.0, 0.5, true, -1.0},
        {"after a pick, F2 played an octave and a fourth under it", 55.2, 41.0, 0.5, true, 55.0},
        {"after a pick, C2 played a twelfth under it", 55.2, 36.0, 0.5, true, 55.0},
        {"after a pick, on G3 read surely, C2 played", 55.2, 36.0, 0.9, true, -1.0},
    };

    test::RiseReaders readers(rate);
    auto& [partials, period] = readers;
    const auto readPicked = [&](AgreedRise& agreed)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 48.0, 0.3, 0, rate);
        test::addStringPartials(ring, 55.0, 0.2, NewPartials::frameSize, rate);
        test::analyseUntilSpectra(partials, ring);
        ASSERT_TRUE(partials.tookSpectra());
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
        agreed.reset();
        agreed.read(partials, period);
    };

    for (const auto& c : cases)
    {
        AgreedRise agreed;
        readPicked(agreed);
        const double taken = agreed.takeOnEstimate(c.estimate, c.played, c.estimateConfidence, c.afterRise);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
        {
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
            EXPECT_LT(agreed.takeOnEstimate(c.estimate, c.played, c.estimateConfidence, c.afterRise), 0.0) << c.what;
        }
    }

    // The note played older than a smaller rise that started no note, and
    // started on a pick of its own (stepDown): the melody steps down to G3
    // from a whole tone to a major third over it, on an estimate of some
    // confidence. Not so, or a semitone or a fourth over it, the note played
    // stays.
    struct StepCase
    {
        const char* what;
        double estimate, played, estimateConfidence;
        bool afterRise, stepDown;
        double expected; ///< -1 for no move
    };

    const StepCase stepCases[] = {
        {"A3 played, a whole tone over it", 55.2, 57.0, 0.6, false, true, 55.0},
        {"B3 played a major third over it, after a smaller rise", 54.9, 59.0, 0.7, true, true, 55.0},
        {"A3 played, started on what rose", 55.2, 57.0, 0.6, true, false, -1.0},
        {"A3 played, no step down asked", 55.2, 57.0, 0.6, false, false, -1.0},
        {"G#3 played, a semitone over it", 55.2, 56.0, 0.6, false, true, -1.0},
        {"C4 played, a fourth over it", 55.2, 60.0, 0.6, false, true, -1.0},
        {"A3 played, the estimate read weakly", 55.2, 57.0, 0.4, false, true, -1.0},
        {"A3 played, the estimate read surely", 55.2, 57.0, 0.9, false, true, -1.0},
    };

    for (const auto& c : stepCases)
    {
        AgreedRise agreed;
        readPicked(agreed);
        const double taken = agreed.takeOnEstimate(c.estimate, c.played, c.estimateConfidence, c.afterRise, c.stepDown);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
    }

    // A start an octave under it, the frame's difference at G3's period
    // dipping as at a period of its own (the start took the attack's
    // sub-octave) or not (G2 sounds).
    struct OctaveCase
    {
        const char* what;
        double estimate, played, estimateConfidence, ownDifference;
        double expected; ///< -1 for no move
    };

    const OctaveCase octaveCases[] = {
        {"G2 started, G3 dips as its own period", 55.2, 43.0, 0.5, 0.1, 55.0},
        {"G2 started, G3 dips no deeper than G2 sounding leaves it", 55.2, 43.0, 0.5, 0.4, -1.0},
        {"G2 started, on G3 read surely", 55.2, 43.0, 0.9, 0.1, -1.0},
        {"G2 started, estimate on G2", 43.1, 43.0, 0.5, 0.1, -1.0},
        {"C3 started, a fifth under it", 55.2, 48.0, 0.5, 0.1, -1.0},
    };

    for (const auto& c : octaveCases)
    {
        AgreedRise agreed;
        readPicked(agreed);
        const double taken = agreed.takeOctaveOnEstimate(c.estimate, c.played, c.estimateConfidence, c.ownDifference);

        if (c.expected < 0.0)
            EXPECT_LT(taken, 0.0) << c.what;
        else
        {
            EXPECT_NEAR(taken, c.expected, 0.25) << c.what;
            EXPECT_LT(agreed.takeOctaveOnEstimate(c.estimate, c.played, c.estimateConfidence, c.ownDifference), 0.0)
                << c.what;
        }
    }
}

TEST(AgreedRise, StartsAWaitingPickOnTheEstimateOfTheAgreedNote)
{
    // G3 agreed on while a pick waits, C3 sounding.
    struct Case
    {
        const char* what;
        double reading, estimate, confidence, sounding;
        bool starts;
    };

    const Case cases[] = {
        {"the estimate on G3", 55.0, 55.3, 0.6, 48.0, true},
        {"nothing sounding", 55.0, 55.3, 0.6, -1.0, true},
        {"no agreed reading", -1.0, 55.3, 0.6, 48.0, false},
        {"the estimate a semitone off", 55.0, 54.2, 0.6, 48.0, false},
        {"the estimate read weakly", 55.0, 55.3, 0.4, 48.0, false},
        {"G3 an octave over the note sounding", 55.0, 55.3, 0.6, 43.0, false},
        {"G3 a twelfth over the note sounding", 55.0, 55.3, 0.6, 36.0, false},
        {"G3 stepping down from C4, the estimate on a ringing C2", 55.0, 36.0, 0.6, 60.0, true},
        {"G3 stepping down from C4, the estimate read weakly", 55.0, 36.0, 0.4, 60.0, false},
        {"G3 stepping down from C4, the estimate under a twelfth", 55.0, 48.0, 0.6, 60.0, false},
        {"G3 an octave under the note sounding, the estimate on C2", 55.0, 36.0, 0.6, 67.0, false},
        {"G3 over the note sounding, the estimate on C2", 55.0, 36.0, 0.6, 52.0, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(AgreedRise::startsWaitingPick(c.reading, c.estimate, c.confidence, c.sounding), c.starts) << c.what;
}

TEST(AgreedRise, StartsOnTheNewNoteWhoseDoubledOrTripledPeriodTheEstimateReads)
{
    // A start read on F3 while what rose agreed lately on the note over it.
    struct Case
    {
        const char* what;
        double reading, share, start, confidence, sounding;
        double expected; ///< -1 for the start as read
    };

    const Case cases[] = {
        {"F4, an octave over, G4 sounding", 65.0, 0.74, 53.1, 0.69, 67.0, 65.0},
        {"C5, a twelfth over, nothing sounding", 72.0, 0.8, 53.0, 0.6, -1.0, 72.0},
        {"F5, two octaves over", 77.0, 0.8, 53.0, 0.6, 67.0, 77.0},
        {"no reading", -1.0, 0.8, 53.0, 0.6, 67.0, -1.0},
        {"F6, three octaves over: a partial far up", 89.0, 0.8, 53.0, 0.6, 67.0, -1.0},
        {"C4, a fifth over", 60.0, 0.8, 53.0, 0.6, 67.0, -1.0},
        {"A4, off the start's multiples", 69.0, 0.8, 53.0, 0.6, 67.0, -1.0},
        {"F4 read surely on F3", 65.0, 0.8, 53.0, 0.9, 67.0, -1.0},
        {"F4 read between two notes", 65.3, 0.8, 53.3, 0.6, 67.0, -1.0},
        {"F4 of partials that mostly rang on", 65.0, 0.34, 53.0, 0.6, 67.0, -1.0},
        {"F4 on the octave of the F3 sounding", 65.0, 0.8, 53.0, 0.6, 53.0, -1.0},
    };

    for (const auto& c : cases)
    {
        const double over = AgreedRise::startOver(c.reading, c.share, c.start, c.confidence, c.sounding);

        if (c.expected < 0.0)
            EXPECT_LT(over, 0.0) << c.what;
        else
            EXPECT_NEAR(over, c.expected, 0.25) << c.what;
    }
}

TEST(AgreedRise, HoldsTheStringsUnderANoteAWaitingPickStartedOverThem)
{
    // G4 started over a ringing A#2 the estimate read (46.2).
    struct Case
    {
        const char* what;
        double estimate, played, seconds;
        double expected;
    };

    const Case cases[] = {
        {"A#2 again", 46.1, 65.0, 0.01, 65.0},    {"C#2 under it", 37.2, 65.0, 0.05, 65.0},
        {"C4 over it", 60.0, 65.0, 0.05, 60.0},   {"another note played", 37.2, 62.0, 0.05, 37.2},
        {"the hold over", 37.2, 65.0, 0.3, 37.2},
    };

    for (const auto& c : cases)
    {
        AgreedRise agreed;
        agreed.reset();
        agreed.holdOver(65.0, 46.2);
        EXPECT_NEAR(agreed.onRinging(c.estimate, c.played, c.seconds), c.expected, 1e-9) << c.what;
    }

    // A pick forgets the hold.
    AgreedRise agreed;
    agreed.reset();
    agreed.holdOver(65.0, 46.2);
    agreed.release();
    EXPECT_NEAR(agreed.onRinging(37.2, 65.0, 0.05), 37.2, 1e-9);
}

TEST(AgreedRise, ReadsTheNoteTheHarmonicSumMissesFromThePeriodWithAnEstimateOrFromTheQuickFrame)
{
    // G4 picked over a ringing C3 struck again softly: the harmonic sum
    // names C3, the period G4. An estimate on G4, now or at the analysis
    // before, names it too.
    struct HeardCase
    {
        const char* what;
        double heard, heardBefore;
        double expected; ///< -1 for none
    };

    const HeardCase heardCases[] = {
        {"the estimate on G4", 67.1, -1.0, 67.0},
        {"the estimate before on G4", 52.0, 66.9, 67.0},
        {"the estimates elsewhere", 52.0, 60.0, -1.0},
        {"no estimate", -1.0, -1.0, -1.0},
    };

    const double twoPi = 2.0 * 3.141592653589793;

    for (const auto& c : heardCases)
    {
        std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);
        test::addStringPartials(ring, 48.0, 0.2, 0, rate);
        test::addStringPartials(ring, 48.0, 0.05, NewPartials::frameSize, rate);

        for (int j = NewPartials::frameSize; j < static_cast<int>(ring.size()); ++j)
            ring[static_cast<std::size_t>(j)] +=
                static_cast<float>(0.2 * std::sin(twoPi * notes::noteToFrequency(67.0) * j / rate));

        test::RiseReaders readers(rate);
        auto& [partials, period] = readers;
        test::analyseUntilSpectra(partials, ring);
        ASSERT_TRUE(partials.tookSpectra()) << c.what;
        period.read(partials.getNowSpectrum(), partials.getBeforeSpectrum());
        ASSERT_NEAR(partials.getNote(), 48.0, 0.5) << c.what;

        AgreedRise agreed;
        agreed.reset();
        agreed.read(partials, period, c.heard, c.heardBefore);
        EXPECT_LT(agreed.getFreshReading(), 0.0) << c.what;

        if (c.expected < 0.0)
            EXPECT_LT(agreed.getHeardReading(), 0.0) << c.what;
        else
            EXPECT_NEAR(agreed.getHeardReading(), c.expected, 0.25) << c.what;
    }

    // F4 picked late in the newest frame, after a thump on E2 that is gone
    // by its end: the frame's harmonic sum names E2, the quick frame's F4,
    // and the rise repeats at F4's period doubled twice (E2 read a little
    // sharp). Read from the quick frame, F4 is not taken on a multiple of
    // the estimate's period, where the estimate's own partials show first.
    std::vector<float> thump(2 * NewPartials::frameSize, 0.0f);
    test::addStringPartials(thump, 40.0, 0.2, NewPartials::frameSize, rate);
    std::vector<float> ring(2 * NewPartials::frameSize, 0.0f);

    for (int j = NewPartials::frameSize; j < static_cast<int>(ring.size()); ++j)
        ring[static_cast<std::size_t>(j)] =
            static_cast<float>(thump[static_cast<std::size_t>(j)] * std::exp(-(j - NewPartials::frameSize) / 400.0));

    test::addStringPartials(ring, 65.0, 0.1, NewPartials::frameSize + 300, rate);

    NewPartials full;
    full.prepare(rate, 96);
    NewPartials quick(NewPartials::frameSize / 4);
    quick.prepare(rate, 96);
    quick.setReadJump(NewPartials::spectraJumpRatio);
    RisePeriod period;
    period.prepare(rate, NewPartials::frameSize, NewPartials::fftOrder, 16, 343, quick.getWindow());
    test::analyseUntilSpectra(full, ring);
    test::analyseUntilSpectra(quick, ring);
    ASSERT_TRUE(full.tookSpectra());
    ASSERT_TRUE(quick.tookSpectra());
    period.read(quick.getNowSpectrum(), quick.getBeforeSpectrum());
    ASSERT_NEAR(full.getNote(), 40.5, 0.5);
    ASSERT_NEAR(quick.getNote(), 65.0, 0.25);

    AgreedRise fullOnly;
    fullOnly.reset();
    fullOnly.read(full, period);
    EXPECT_LT(fullOnly.getFreshReading(), 0.0);

    AgreedRise agreed;
    agreed.reset();
    agreed.read(full, period, -1.0, -1.0, &quick);
    EXPECT_NEAR(agreed.getFreshReading(), 65.0, 0.25);
    EXPECT_LT(agreed.take(41.0, 60.0, full, true, 0.6, true), 0.0);
    EXPECT_TRUE(AgreedRise::startsWaitingPick(agreed.getFreshReading(), 65.1, 0.6, 60.0));
}

} // namespace quarnorvel

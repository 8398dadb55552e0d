#include "product/violin/ringing/PickedUnder.h"

#include "product/violin/NoteIntervals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

/** One estimate that read the held note: the share left without it and,
    when that grew, what the remainder reads. */
struct Step
{
    double share;
    double q = -1.0;
    double confidence = 0.0;
    double heard = 64.0;
    double named = -1.0; ///< the note what rose names, below 0 for none
};

/** Feeds the held note 64, read `alone`, alone for 20 estimates (leaving
    least of the frame), then the steps; returns the note taken, or -1. */
double taken(const std::vector<Step>& steps, double least, double alone = 64.0)
{
    PickedUnder under;

    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(under.risen(least, alone));

    double note = -1.0;

    for (const auto& s : steps)
        if (under.risen(s.share, s.heard))
            if (const double t = under.take(s.heard, 64.0, s.q, s.confidence, false, s.named); t >= 0.0)
                note = t;

    return note;
}

/** n readings of q at share 0.05 and confidence 0.95, heard on 64 plus the
    drift per estimate. */
std::vector<Step> run(int n, double q, double drift = 0.0, double heardDrift = 0.0)
{
    std::vector<Step> steps;

    for (int i = 0; i < n; ++i)
        steps.push_back({0.05, q + drift * i, 0.95, 64.0 + heardDrift * i});

    return steps;
}

TEST(PickedUnder, TakesAStillNoteTheRemainderReadsOnceItGrew)
{
    const int n = PickedUnder::runEstimates;
    const int w = PickedUnder::witnessedRunEstimates;

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        double note;
        double least = 0.001;
        double alone = 64.0;
    };

    auto withShare = [](std::vector<Step> steps, double share)
    {
        for (auto& s : steps)
            s.share = share;

        return steps;
    };

    auto withConfidence = [](std::vector<Step> steps, double confidence)
    {
        for (auto& s : steps)
            s.confidence = confidence;

        return steps;
    };

    // What rose names `named` at each reading.
    auto namedAs = [](std::vector<Step> steps, double named)
    {
        for (auto& s : steps)
            s.named = named;

        return steps;
    };

    // The held note read `heard` throughout: a guitar tuned off A = 440 Hz.
    auto heardOn = [](std::vector<Step> steps, double heard)
    {
        for (auto& s : steps)
            s.heard = heard;

        return steps;
    };

    // `from` drifting for `count` readings, then n readings of q.
    auto settled = [n](double from, double drift, int count, double q)
    {
        auto steps = run(count, from, drift);
        const auto still = run(n, q);
        steps.insert(steps.end(), still.begin(), still.end());
        return steps;
    };

    auto broken = [n]
    {
        auto steps = run(n, 62.0);
        steps[static_cast<std::size_t>(n / 2)].q = 58.0;
        return steps;
    };

    const Case cases[] = {
        {"a tone below", run(n, 62.0), 62.0},
        {"a fifth above, a little flat", run(n, 70.9), 70.9},
        {"the readings a little apart", run(n, 61.95, 0.025), 62.0},
        {"too few readings", run(n - 1, 62.0), -1.0},
        {"a reading elsewhere in the run", broken(), -1.0},
        {"less sure", withConfidence(run(n, 62.0), 0.7), -1.0},
        {"nothing grew", withShare(run(n, 62.0), 0.002), -1.0},
        {"grew, but a trace of the frame", withShare(run(n, 62.0), 0.002), -1.0, 0.0001},
        // The held note's own partials and low rumble.
        {"its octave below", run(n, 52.0), -1.0},
        {"its twelfth", run(n, 83.0), -1.0},
        {"far below it", run(n, 50.0), -1.0},
        // A changing tone leaves the moving note, between semitones.
        {"between two semitones", run(n, 62.3), -1.0},
        {"drifting", run(n, 62.2, -0.1), -1.0},
        {"drifting on", run(3 * n, 62.2, -0.1), -1.0},
        {"settling onto a tone below", settled(62.4, -0.1, 3, 62.0), 62.0},
        {"settling onto a fifth above", settled(70.5, 0.1, 3, 70.9), -1.0},
        {"the held note sliding", run(n, 62.0, 0.0, 0.04), -1.0},
        // What rose naming the same note is a second witness: fewer readings.
        {"named by what rose", namedAs(run(w, 62.0), 62.0), 62.0},
        {"named a quarter off", namedAs(run(w, 62.0), 61.75), 62.0},
        {"named by what rose, too few readings", namedAs(run(w - 1, 62.0), 62.0), -1.0},
        {"what rose names another note", namedAs(run(w, 62.0), 65.0), -1.0},
        {"what rose names its octave", namedAs(run(w, 62.0), 74.0), -1.0},
        {"named, but between two semitones", namedAs(run(w, 62.3), 62.3), -1.0},
        // Semitones are the guitar's own: counted from the held note as read.
        {"a tone below, a guitar a quarter flat", heardOn(run(n, 61.75), 63.75), 61.75},
        {"a fifth above, a guitar a quarter sharp", heardOn(run(n, 71.25), 64.25), 71.25},
        {"on A = 440 Hz, between the flat guitar's semitones", heardOn(run(n, 62.0), 63.75), -1.0},
        {"a tone below, a guitar a third of a semitone flat", heardOn(run(n, 61.65), 63.65), 61.65, 0.001, 63.65},
        {"the held note bent flat since it sounded alone", heardOn(run(n, 61.65), 63.65), -1.0},
    };

    for (const auto& c : cases)
        EXPECT_NEAR(taken(c.steps, c.least, c.alone), c.note, 0.06) << c.what;
}

TEST(PickedUnder, WhatRoseWitnessesOnlyAClearlyNewNoteTheNewestPartialsDoNotContradict)
{
    struct Case
    {
        const char* what;
        double named, share, newest, witness;
    };

    const Case cases[] = {
        {"named, newest alike", 55.0, 0.9, 55.0, 55.0},
        {"named, no newest", 55.0, 0.6, -1.0, 55.0},
        {"nothing named", -1.0, 0.9, 55.0, -1.0},
        {"what rose mostly old", 55.0, 0.3, 55.0, -1.0},
        // A high F#6 over a wrong B5: what rose names its partials' sum an
        // octave and a fifth down, the newest partials read another note.
        {"newest on another note", 78.75, 0.65, 87.75, -1.0},
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PickedUnder::witness(c.named, c.share, c.newest), c.witness) << c.what;
}

TEST(PickedUnder, NeedsTheLeastTakenOverEnoughEstimatesAndForgetsItOnReset)
{
    PickedUnder under;

    for (int i = 0; i < PickedUnder::leastEstimates - 1; ++i)
        EXPECT_FALSE(under.risen(0.001));

    EXPECT_FALSE(under.risen(0.05)) << "a least over too few estimates";

    for (int i = 0; i < 20; ++i)
        under.risen(0.001);

    under.reset();
    EXPECT_FALSE(under.risen(0.05)) << "a least forgotten";
}

TEST(PickedUnder, AnEstimateOffTheHeldNoteStartsTheRunOver)
{
    PickedUnder under;

    for (int i = 0; i < 20; ++i)
        under.risen(0.001);

    double note = -1.0;

    for (int i = 0; i < PickedUnder::runEstimates; ++i)
    {
        if (i == 2)
            under.interrupt();

        if (under.risen(0.05))
            note = std::max(note, under.take(64.0, 64.0, 62.0, 0.95));
    }

    EXPECT_LT(note, 0.0);
}

TEST(PickedUnder, TakesAQuieterNoteAnOctaveUnderTheHeldOneOnlyWhenAllowedAndNamedByNothingElse)
{
    // The held note 64, the estimates on twice its period.
    struct Case
    {
        const char* what;
        double share, q, named;
        bool below;
    };

    const Case cases[] = {
        {"a quiet note an octave under it", 0.05, 52.0, -1.0, true},
        {"what rose names it", 0.05, 52.0, 52.0, true},
        {"what rose names its octave", 0.05, 52.0, 64.2, true},
        {"what rose names a fifth over the held note", 0.05, 52.0, 71.0, false},
        {"louder than the held note", 1.5, 52.0, -1.0, false},
        {"a fifth under it", 0.05, 57.0, -1.0, false},
    };

    for (const auto& c : cases)
    {
        PickedUnder under;

        for (int i = 0; i < 20; ++i)
            under.risen(0.001);

        EXPECT_TRUE(under.risen(c.share));
        EXPECT_EQ(under.quieterBelow(c.share, c.q, 64.0, c.named), c.below) << c.what;
    }

    // A burst that rose and is dying away.
    PickedUnder burst;

    for (int i = 0; i < 20; ++i)
        burst.risen(0.001);

    for (const double share : {0.2, 0.1, 0.05})
        burst.risen(share);

    EXPECT_FALSE(burst.quieterBelow(0.05, 52.0, 64.0, -1.0)) << "a dying burst";

    // Taken once allowed, after a longer run; otherwise the held note's own
    // octave below.
    for (const bool allowed : {true, false})
        for (const int count : {PickedUnder::runEstimates, PickedUnder::belowRunEstimates})
        {
            PickedUnder under;

            for (int i = 0; i < 20; ++i)
                under.risen(0.001);

            double note = -1.0;

            for (int i = 0; i < count; ++i)
                if (under.risen(0.05))
                    note = std::max(note, under.take(64.0, 64.0, 52.0, 0.95, allowed));

            const bool taken = allowed && count == PickedUnder::belowRunEstimates;
            EXPECT_NEAR(note, taken ? 52.0 : -1.0, 0.01) << (allowed ? "allowed, " : "not allowed, ") << count;
        }
}

TEST(PickedUnder, FollowsTheNoteTakenWhileTheRemainderReadsItAndMovesOrGivesUpOnAnother)
{
    // The note 62 taken under the held 64; per estimate, what the remainder
    // reads (below 0 for nothing), confidence 0.95.
    using F = PickedUnder::Follow;
    const int n = PickedUnder::runEstimates;
    const int lost = PickedUnder::lostEstimates;

    struct Case
    {
        const char* what;
        std::vector<double> readings;
        F last;       ///< what the last reading does
        double to;    ///< the note moved to, for movesTo
        bool earlier; ///< whether an earlier reading did anything but read or nothing
    };

    auto repeat = [](std::vector<double> v, double q, int times)
    {
        v.insert(v.end(), static_cast<std::size_t>(times), q);
        return v;
    };

    const Case cases[] = {
        {"the note played", repeat({}, 62.0, 3 * lost), F::reads, -1.0, false},
        {"another note, steadily", repeat({}, 59.0, n), F::movesTo, 59.0, false},
        {"another note, briefly", repeat({}, 59.0, n - 1), F::nothing, -1.0, false},
        {"the note played's octave", repeat({}, 74.0, n), F::lost, -1.0, false},
        {"nothing for long", repeat({}, -1.0, lost), F::lost, -1.0, false},
        {"nothing for a while, then the note", repeat(repeat({}, -1.0, lost - 1), 62.0, 1), F::reads, -1.0, false},
        {"the note again after nothing", repeat(repeat(repeat({}, -1.0, lost - 1), 62.0, 1), -1.0, lost - 1),
         F::nothing, -1.0, false},
    };

    for (const auto& c : cases)
    {
        PickedUnder under;
        F f = F::nothing;
        double to = -1.0;
        bool earlier = false;

        for (std::size_t i = 0; i < c.readings.size(); ++i)
        {
            if (i > 0)
                earlier = earlier || (f != F::reads && f != F::nothing);

            to = -1.0;
            f = under.follow(64.0, 64.0, 62.0, c.readings[i], c.readings[i] > 0.0 ? 0.95 : 0.0, to);
        }

        EXPECT_EQ(f, c.last) << c.what;
        EXPECT_EQ(earlier, c.earlier) << c.what;

        if (c.last == F::movesTo)
        {
            EXPECT_NEAR(to, c.to, 0.01) << c.what;
        }
    }
}

TEST(PickedUnder, TwiceTheHeldPeriodIsOnlySharedWithAQuieterNoteAFifthOver)
{
    // A window of the held note with another one: the estimate reads twice
    // the held note's period, and the frame without the held note reads the
    // note a fifth over it. A quiet note a fifth over the held one has no
    // partials of its own at the lower period's fundamental, fifth or
    // seventh; a quiet note an octave under it has them; a note a fifth over
    // it louder than it is no note picked under it.
    struct Case
    {
        const char* what;
        double held, other, low, read;
        double level;       ///< of the other note, against the held one's 1
        double fundamental; ///< of the other note, against its other partials
        bool shared;
    };

    const Case cases[] = {
        {"a quiet note a fifth over E3", 52.0, 59.0, 40.0, 59.0, 0.1, 1.0, true},
        {"a quiet note a fifth over A3", 57.0, 64.0, 45.0, 64.0, 0.1, 1.0, true},
        {"a quiet note an octave under E3", 52.0, 40.0, 40.0, 59.0, 0.1, 1.0, false},
        {"a quiet note an octave under G#4, its fundamental weak", 68.0, 56.0, 56.0, 75.0, 0.1, 0.2, false},
        {"a louder note a fifth over E4", 64.0, 71.0, 52.0, 71.0, 3.0, 1.0, false},
    };

    const double rate = 24000.0;
    const int n = 768;

    for (const auto& c : cases)
    {
        std::vector<double> window(static_cast<std::size_t>(n), 0.0);

        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const double hann = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / (n - 1));
            double x = 0.0;

            for (int h = 1; h <= 8; ++h)
            {
                x += 0.3 / h * std::sin(2.0 * 3.14159265358979323846 * h * notes::noteToFrequency(c.held) * t);
                x += 0.3 * c.level / h * (h == 1 ? c.fundamental : 1.0) *
                     std::sin(2.0 * 3.14159265358979323846 * h * notes::noteToFrequency(c.other) * t + 0.3 * h);
            }

            window[static_cast<std::size_t>(i)] = hann * x;
        }

        EXPECT_EQ(PickedUnder::onlySharedPeriod(window.data(), n, rate, c.low, c.held, c.read), c.shared) << c.what;
    }
}

} // namespace
} // namespace quarnorvel

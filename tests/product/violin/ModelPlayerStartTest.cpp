#include "tests/product/violin/ModelPlayerFixture.h"

namespace quarnorvel
{
namespace
{

using namespace playertest;

/** A tone of f Hz after `at` seconds of silence whose level rises over
    `rise` seconds, with a pick's click. */
std::vector<double> softTone(double f, double at, double rise)
{
    std::vector<double> input(static_cast<std::size_t>((at + 0.3) * fs), 0.0);
    auto tone = test::pluckedTone(fs, 0.3, f, 0.3, 1.5, 0.0);

    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] *= std::min(1.0, static_cast<double>(i) / fs / std::max(rise, 1e-9));

    std::uint32_t noise = 777;
    addPicked(input, tone, at, noise);
    return input;
}

/** Runs the input sample by sample from a fresh player; returns the seconds
    from `from` until a note first plays (-1 for none) and leaves that note
    in played. */
double secondsUntilAnyNote(ModelPlayer& player, const std::vector<double>& input, double from, double& played)
{
    player.prepare(fs);
    double left = 0.0, right = 0.0;

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        player.processBlock(&input[i], &left, &right, 1);

        if (player.getCurrentNote() >= 0.0)
        {
            played = player.getCurrentNote() - player.getShift();
            return (i + 1) / fs - from;
        }
    }

    return -1.0;
}

TEST_F(ModelPlayerTest, NoteAfterSilenceStartsOnceItsEstimatesReadItPlainly)
{
    useBank(sineBank(28, 100, 3));

    // Softer attacks keep the first estimates less confident, each more so
    // than the one before and all on the note: three of them start it.
    struct Case
    {
        const char* what;
        double hz;
        double rise; ///< seconds the level takes to rise
        int note;
        double within; ///< seconds after the pick
    };

    const Case cases[] = {
        {"A2, 10 ms rise", 110.0, 0.01, 45, 0.025},  {"D3, 5 ms rise", 146.83, 0.005, 50, 0.019},
        {"D3, 20 ms rise", 146.83, 0.02, 50, 0.019}, {"A3, 10 ms rise", 220.0, 0.01, 57, 0.015},
        {"E4, hard pick", 329.63, 0.0, 64, 0.013},
    };

    for (const auto& c : cases)
    {
        double played = -1.0;
        const double started = secondsUntilAnyNote(player, softTone(c.hz, 0.1, c.rise), 0.1, played);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, c.within) << c.what;
        EXPECT_EQ(played, c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteUnderASoundingOneStartsOnThreeEstimatesEachMoreConfident)
{
    useBank(sineBank(28, 100, 3));

    // A note picked a step or two from a sounding one, its level rising
    // over some ms (a muted or soft pick): its estimates climb in
    // confidence, all on the note, and the third of them (of at least
    // ringingConfidence) starts it. Estimates of the period two notes
    // share (E2 under A2 picked after C3) climb too slowly to start one.
    struct Case
    {
        const char* what;
        int sounding;
        int picked;
        double rise;          ///< seconds the picked note's level takes to rise
        double soundingLevel; ///< of the sounding note (the picked one at 0.3)
        bool early;           ///< started on the third estimate
    };

    const Case cases[] = {
        {"A2 after C3, rising in 20 ms", 48, 45, 0.02, 0.1, true},
        {"D#3 after C3", 48, 51, 0.01, 0.1, true},
        {"F#3 after E3", 52, 54, 0.01, 0.1, true},
        {"G2 after A2, rising in 20 ms, quieter", 45, 43, 0.02, 0.05, true},
        {"D4 after A3, rising in 20 ms", 57, 62, 0.02, 0.1, true},
        {"A2 after C3, read first on the period they share", 48, 45, 0.01, 0.1, false},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);
        addString(input, c.sounding, 0.1, 1.0, c.soundingLevel);
        auto tone = test::pluckedTone(fs, 0.3, keyHz(c.picked), 0.3, 0.15, 0.0);

        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] *= std::min(1.0, static_cast<double>(i) / fs / c.rise);

        std::uint32_t noise = 777;
        addPicked(input, tone, pickAt, noise);
        double left = 0.0, right = 0.0;
        int read = 0;
        double first = -1.0;

        for (std::size_t i = 0; i < input.size() && first < 0.0; ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);
            const auto& d = player.getPitchDetector();
            const double played = player.getCurrentNote() - player.getShift();

            if (i < static_cast<std::size_t>(pickAt * fs))
                continue;

            if (d.hasNewEstimate() && d.getConfidence() >= ModelPlayer::ringingConfidence &&
                std::abs(test::semitonesBetween(d.getFrequency(), keyHz(c.picked))) < 0.5)
                ++read;

            if (played >= 0.0 && played != c.sounding)
                first = played;
        }

        EXPECT_EQ(first, c.picked) << c.what;

        if (c.early)
        {
            EXPECT_LE(read, 3) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, QuieterNoteInTheHeldNotesReleaseMovesItOnceReadPlainlyAfterADip)
{
    useBank(sineBank(28, 100, 3));

    // A3 is damped: in its release the estimates fall away, then a plain
    // run reads C4 picked too softly for the level to show it. Without the
    // dip, or shorter, the same run moves nothing yet.
    struct Case
    {
        const char* what;
        bool dip;
        int estimates; ///< of the run on C4
        bool moves;
    };

    const Case cases[] = {
        {"after a dip, four", true, 4, true},
        {"after a dip, three", true, 3, false},
        {"no dip, four", false, 4, false},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        const double cut = 0.4;
        process(harmonicTone(cut + 0.03, keyHz(57),
                             [&](int, double t) {
                                 return 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5) *
                                        (t < cut ? 1.0 : std::exp(-(t - cut) / 0.01));
                             }));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;
        ASSERT_LT(player.getOnsetDetector().getFastLevel(), player.getOnsetDetector().getSlowLevel()) << c.what;

        for (int k = 0; k < 3; ++k)
            player.trackNote(57.0, 0.95, true);

        if (c.dip)
            player.trackNote(66.0, 0.1, true);

        for (int k = 0; k < c.estimates; ++k)
            player.trackNote(60.02 - 0.01 * k, 0.6 + 0.05 * k, true);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.moves ? 60.0 : 57.0) << c.what;
    }
}

TEST_F(ModelPlayerTest, AttackThatStartsFlatIsTrackedAsSoonAsItsEstimatesReachTheNote)
{
    useBank(sineBank(28, 100, 3));

    // The string starts flat and rises to its note over the attack (as a
    // nylon string does): the tracked frequency is within 50 cents of the
    // note as soon as the estimates are, not a smoothing time later.
    struct Case
    {
        const char* what;
        double hz;
        double flat;   ///< semitones at the pick
        double settle; ///< seconds to reach the note
        double within; ///< seconds after the pick
    };

    const Case cases[] = {
        {"A2", 110.0, 0.8, 0.03, 0.028},
        {"D3", 146.83, 1.0, 0.02, 0.025},
        {"A3", 220.0, 0.8, 0.03, 0.025},
        {"E4, settling slowly", 329.63, 1.0, 0.04, 0.033},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        const auto input = test::pluckedTone(
            fs, 0.3, [&](double t) { return c.hz * std::pow(2.0, -c.flat * std::max(0.0, 1.0 - t / c.settle) / 12.0); },
            0.3, 1.5, 0.1);
        double left = 0.0, right = 0.0, reached = -1.0;

        for (std::size_t i = 0; i < input.size() && reached < 0.0; ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);

            if (player.getCurrentNote() >= 0.0 &&
                std::abs(test::semitonesBetween(player.getTrackedFrequencies()[0], c.hz)) < 0.5)
                reached = (i + 1) / fs - 0.1;
        }

        ASSERT_GT(reached, 0.0) << c.what;
        EXPECT_LT(reached, c.within) << c.what;
    }
}

TEST_F(ModelPlayerTest, SharpAttackPickedAsTheNoteBeforeStopsIsTrackedAsItFalls)
{
    useBank(sineBank(28, 100, 3));

    // D3 picked as A2 stops (a muted run), starting 70 cents sharp and
    // falling to its note: over its first 20 ms the tracked frequency keeps
    // up with the string's pitch, not a smoothing time behind it.
    const double pick = 0.4;
    auto pitch = [](double t) { return 146.83 * std::pow(2.0, 0.7 * std::exp(-t / 0.015) / 12.0); };
    auto input = test::pluckedTone(fs, 0.3, pitch, 0.3, 1.5, pick);
    const auto before = test::pluckedTone(fs, 0.3, 110.0, 0.3, 1.5, 0.1);

    for (std::size_t i = 0; i < before.size(); ++i)
        input[i] += before[i];

    double left = 0.0, right = 0.0, start = -1.0, off = 0.0;
    int samples = 0;

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        player.processBlock(&input[i], &left, &right, 1);
        const double t = (i + 1) / fs - pick;
        const double tracked = player.getTrackedFrequencies()[0];

        if (t > 0.0 && start < 0.0 && player.getCurrentNote() >= 0.0 &&
            std::abs(test::semitonesBetween(tracked, 146.83)) < 1.0)
            start = t;

        if (start > 0.0 && t - start < 0.02)
        {
            off += std::abs(test::semitonesBetween(tracked, pitch(t)));
            ++samples;
        }
    }

    ASSERT_GT(samples, 0);
    EXPECT_LT(off / samples, 0.1);
}

/** A pick read surely on a whole multiple of its note's period at first (a
    knock at a third of the note's frequency, or an octave below it, for its
    first tens of ms), then as the note itself for the rest of it: the note
    picked plays, whatever the start made of the first readings. */
TEST_F(ModelPlayerTest, PickReadOnAMultipleOfItsPeriodAtFirstPlaysTheNoteItsEstimatesThenRead)
{
    useBank(sineBank(28, 100, 3));

    struct Case
    {
        const char* what;
        int before; ///< the note held when the pick comes, -1 for none
        int note;
        int knock; ///< the knock's period, in periods of the note
        double knockSeconds;
        int knockPartials = 8; ///< the knock's partials from its fundamental up
    };

    const Case cases[] = {{"after silence, a third", -1, 60, 3, 0.04},
                          {"after silence, an octave below", -1, 62, 2, 0.04},
                          {"down from a held note, a third", 75, 63, 3, 0.01, 3}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double pickAt = c.before >= 0 ? 0.6 : 0.1;
        std::vector<double> input(static_cast<std::size_t>((pickAt + 0.6) * fs), 0.0);

        if (c.before >= 0)
        {
            // Let go at the pick, it fades over some tens of ms.
            const auto held = harmonicTone(
                1.0, keyHz(c.before), [](int, double t) { return t < 0.5 ? 0.3 : 0.3 * std::exp(-(t - 0.5) / 0.05); });

            for (std::size_t i = 0; i < held.size(); ++i)
                input[static_cast<std::size_t>(0.1 * fs) + i] += held[i];
        }

        const double f = keyHz(c.note);
        const auto tone = harmonicTone(0.6, f, [](int, double t) { return 0.3 * std::exp(-t / 1.5); });
        const auto knock = harmonicTone(0.6, f / c.knock,
                                        [&](int h, double t)
                                        {
                                            const double past = std::max(0.0, t - c.knockSeconds);
                                            return h <= c.knockPartials ? 0.6 * std::exp(-past / 0.005) : 0.0;
                                        });

        for (std::size_t i = 0; i < tone.size(); ++i)
            input[static_cast<std::size_t>(pickAt * fs) + i] += tone[i] + knock[i];

        int off = 0;
        const int played = blocksPlayed(input, pickAt + 0.25, pickAt + 0.55, c.note, off);
        EXPECT_GT(played, 0) << c.what;
        EXPECT_EQ(off, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteWhosePeriodsAlternateInLevelStartsOnItsOwnPeriod)
{
    useBank(sineBank(28, 100, 3));

    // Picked after a high note, a note whose every other period is louder
    // (an attack's sub-octave) is read surely on twice its period, while its
    // own period dips nearly as deep. A lower note picked plainly stays.
    struct Case
    {
        const char* what;
        double before; ///< Hz of the note before
        double hz;
        double alternate; ///< level swing between the note's periods
        int note;
    };

    const Case cases[] = {
        {"D#4 after F#5", 739.99, 311.13, 0.3, 63},
        {"D#4 after F5", 698.46, 311.13, 0.3, 63},
        {"D#4 after G5", 783.99, 311.13, 0.3, 63},
        {"D#3 plainly after F#5", 739.99, 155.56, 0.0, 51},
    };

    for (const auto& k : cases)
    {
        std::vector<double> input(static_cast<std::size_t>(0.45 * fs), 0.0);
        std::uint32_t noise = 99;
        addPicked(input, test::pluckedTone(fs, 0.3, k.before, 0.3, 1.5, 0.0), 0.1, noise);
        auto tone = test::pluckedTone(fs, 0.3, k.hz, 0.3, 1.5, 0.0);

        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] *= std::fmod(static_cast<double>(i) * k.hz / fs, 2.0) < 1.0 ? 1.0 + k.alternate : 1.0 - k.alternate;

        addPicked(input, tone, 0.4, noise);
        player.prepare(fs);
        process(input);
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), k.note) << k.what;
    }
}

TEST_F(ModelPlayerTest, NoteWhatRoseNamesStartsOnARunOfLessConfidentEstimates)
{
    useBank(sineBank(28, 100, 3));

    // E2 damped as G2 comes in: once what rose names G2, a run of close
    // estimates too weak for a pick's run starts it (a muted pick reads so
    // for a while). So it does when G2 comes in softly a while after the
    // damping, the level rising nowhere near: the run's close estimates
    // start it at once. Too weak a run, one on another note or on the damped
    // one starts nothing.
    struct Input
    {
        const char* what;
        double damping;   ///< seconds, E2's decay from pickAt
        double lag;       ///< seconds from pickAt to G2
        double fadeIn;    ///< seconds of G2's rise
        double amplitude; ///< G2's
    };

    const Input inputs[] = {
        {"picked", 0.003, 0.0, 0.0, 0.28},
        {"coming in softly after the damping", 0.01, 0.06, 0.04, 0.1},
    };

    struct Case
    {
        const char* what;
        double p, c;
        bool starts;
    };

    const Case cases[] = {
        {"on the note named", 43.02, 0.4, true},
        {"too weak", 43.02, 0.25, false},
        {"on another note", 45.5, 0.4, false},
        {"on the damped note", 40.05, 0.4, false},
    };

    for (const auto& in : inputs)
        for (const auto& c : cases)
        {
            const std::string what = std::string(in.what) + ", " + c.what;
            player.prepare(fs);
            process(std::vector<double>(4800, 0.0));
            std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);
            addString(input, 40, 0.1, 1.0, 0.2);
            const auto pick = static_cast<std::size_t>(pickAt * fs);

            for (std::size_t i = pick; i < input.size(); ++i)
                input[i] *= std::exp(-static_cast<double>(i - pick) / fs / in.damping);

            const auto from = pick + static_cast<std::size_t>(in.lag * fs);
            std::vector<double> g(input.size(), 0.0);
            addString(g, 43, pickAt + in.lag, 1.0, in.amplitude);

            for (std::size_t i = from; i < input.size(); ++i)
                input[i] += g[i] * std::min(1.0, static_cast<double>(i - from) / fs / std::max(in.fadeIn, 1e-9));

            process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
            ASSERT_EQ(player.getCurrentNote() - player.getShift(), 40.0) << what;

            double left = 0.0, right = 0.0;
            std::size_t i = pick;

            for (; i < input.size() && !NamedRun::names(player.getNewPartials(), 43.0); ++i)
                player.processBlock(&input[i], &left, &right, 1);

            ASSERT_LT(i, from + static_cast<std::size_t>(0.05 * fs)) << what;
            ASSERT_EQ(player.getCurrentNote() - player.getShift(), 40.0) << what;

            for (int k = 0; k < NamedRun::estimates; ++k)
                player.trackNote(c.p + 0.02 * (k % 2), c.c, true);

            EXPECT_EQ(player.getCurrentNote() - player.getShift() == 43.0, c.starts) << what;
        }
}

TEST_F(ModelPlayerTest, NotePickedOverARingingOneStartsOnceBothReadingsOfWhatRoseNameItsEstimate)
{
    useBank(sineBank(28, 100, 3));

    // A note picked over a ringing one a fourth to a fifth under it: its
    // pick waits while the estimates flip between the two notes. Once the
    // harmonic sum of what came in and the period of the rise agree on the
    // note an estimate reads, the pick starts it; it does not wait for a
    // run of such estimates.
    struct Case
    {
        int ringing, picked;
        double within; ///< seconds from the pick
    };

    for (const auto& c : {Case{48, 55, 0.035}, Case{52, 57, 0.03}, Case{43, 50, 0.03}, Case{45, 52, 0.026}})
    {
        const std::string what = std::to_string(c.picked) + " over " + std::to_string(c.ringing);
        player.prepare(fs);
        std::vector<double> input(static_cast<std::size_t>(0.9 * fs), 0.0);
        std::uint32_t noise = 7;
        addPicked(input, test::pluckedTone(fs, 0.9, keyHz(c.ringing), 0.3, 1.5, 0.0), 0.05, noise);
        addPicked(input, test::pluckedTone(fs, 0.4, keyHz(c.picked), 0.3, 1.5, 0.0), 0.5, noise);
        const auto pick = static_cast<std::size_t>(0.5 * fs);
        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), c.ringing) << what;

        double left = 0.0, right = 0.0;
        double started = -1.0;

        for (std::size_t i = pick; i < input.size() && started < 0.0; ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);
            const double played = player.getCurrentNote() - player.getShift();

            if (!player.isNotePending() && played != c.ringing)
            {
                EXPECT_EQ(played, c.picked) << what;
                started = static_cast<double>(i - pick) / fs;
            }
        }

        EXPECT_GE(started, 0.0) << what;
        EXPECT_LE(started, c.within) << what;
    }
}

} // namespace
} // namespace quarnorvel

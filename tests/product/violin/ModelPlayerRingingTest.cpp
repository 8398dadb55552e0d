#include "tests/product/violin/ModelPlayerFixture.h"

namespace quarnorvel
{
namespace
{

using namespace playertest;

/** A loud tone on key that rises in 2 ms and rings on at full level. */
std::vector<double> loudRingingOn(double seconds, int key)
{
    return harmonicTone(seconds, keyHz(key), [](int, double t) { return 0.3 * std::min(1.0, t / 0.002); });
}

/** A loud tone on key, at full level until `from` seconds, then falling by
    1/e every `fall` seconds. */
std::vector<double> loudFalling(double seconds, int key, double from, double fall)
{
    return harmonicTone(seconds, keyHz(key),
                        [=](int, double t) { return t < from ? 0.3 : 0.3 * std::exp(-(t - from) / fall); });
}

/** A quiet tone on key that rises in 10 ms to level. */
std::vector<double> quietTone(double seconds, int key, double level)
{
    return harmonicTone(seconds, keyHz(key), [=](int, double t) { return level * std::min(1.0, t / 0.01); });
}

TEST_F(ModelPlayerTest, StrummedChordSoonPlaysItsBassOrAChordToneAboveIt)
{
    useBank(sineBank(28, 100, 3));

    // Downstrokes from silence, 15 ms a string, the bass first: the mixed
    // partials keep every estimate below the confidence a single note
    // reaches, yet a note must sound within the strum.
    struct Case
    {
        const char* what;
        std::vector<int> keys; ///< bass first
    };

    const Case cases[] = {
        {"open A major", {45, 52, 57, 61, 64}},
        {"open E minor", {40, 47, 52, 55, 59, 64}},
        {"open G major", {43, 47, 50, 55, 59, 67}},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.2 * fs), 0.0);

        for (std::size_t k = 0; k < c.keys.size(); ++k)
        {
            const auto tone = test::pluckedTone(fs, 1.0, 440.0 * std::pow(2.0, (c.keys[k] - 69) / 12.0),
                                                0.25 - 0.02 * static_cast<double>(k), 1.5, 0.1 + 0.015 * k);

            for (std::size_t i = 0; i < tone.size() && i < input.size(); ++i)
                input[i] += tone[i];
        }

        double t = 0.0;
        double sounding = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    // checked while every string sounds
                    if (player.getCurrentNote() < 0.0 || t > 1.1)
                        return;

                    if (sounding < 0.0)
                        sounding = t - 0.1;

                    const int played = static_cast<int>(player.getCurrentNote() - player.getShift());
                    const bool chordTone =
                        std::any_of(c.keys.begin(), c.keys.end(), [&](int key) { return (key - played) % 12 == 0; });
                    EXPECT_TRUE(chordTone && played >= c.keys.front() && played <= c.keys.back())
                        << c.what << " plays " << played << " at " << t;
                    EXPECT_GT(test::semitonesBetween(lastTracked, 440.0 * std::pow(2.0, (c.keys.front() - 69) / 12.0)),
                              -0.5)
                        << c.what << " at " << t;
                });

        EXPECT_GT(sounding, 0.0) << c.what;
        EXPECT_LT(sounding, 0.15) << c.what;
    }
}

TEST_F(ModelPlayerTest, StrumRightAfterADampedChordNeverPlaysBelowItsBass)
{
    useBank(sineBank(28, 100, 3));

    // Each chord is damped just before the next strum, so a note still
    // sounds. The new bass is read alone for a string's time, right after
    // the pick; then the strings that join it pull the estimates to the
    // period they share an octave or two below, and the note must not
    // start there. Strummed again, the chord's estimates are already there
    // before the pick.
    struct Case
    {
        const char* what;
        std::vector<std::vector<int>> chords; ///< strummed a second apart, bass first; the last is checked
        double spacing;                       ///< seconds between the strings of a strum
    };

    const Case cases[] = {
        {"open D major after C major", {{48, 52, 55, 60, 64}, {50, 57, 62, 66}}, 0.01},
        {"open D major after C major, a string every 20 ms", {{48, 52, 55, 60, 64}, {50, 57, 62, 66}}, 0.02},
        {"open D major strummed again", {{48, 52, 55, 60, 64}, {50, 57, 62, 66}, {50, 57, 62, 66}}, 0.01},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double strum = static_cast<double>(c.chords.size() - 1);
        std::vector<double> input(static_cast<std::size_t>((strum + 1.0) * fs), 0.0);

        // Every string of a chord sounds until the given time, then dies
        // away over 40 ms.
        auto add = [&](const std::vector<int>& keys, double from, double until)
        {
            for (std::size_t k = 0; k < keys.size(); ++k)
            {
                const double start = from + c.spacing * static_cast<double>(k);
                const auto tone =
                    test::pluckedTone(fs, until + 0.04 - start, 440.0 * std::pow(2.0, (keys[k] - 69) / 12.0),
                                      0.25 - 0.02 * static_cast<double>(k), 1.5, start);

                for (std::size_t i = 0; i < tone.size() && i < input.size(); ++i)
                    input[i] += tone[i] * std::clamp((until + 0.04 - i / fs) / 0.04, 0.0, 1.0);
            }
        };

        for (std::size_t k = 0; k < c.chords.size(); ++k)
        {
            const double from = k == 0 ? 0.1 : static_cast<double>(k);
            add(c.chords[k], from, k + 1 < c.chords.size() ? static_cast<double>(k) + 0.9 : from + 0.9);
        }

        expectNothingBelowBass(input, strum, c.chords.back().front(), c.what);
    }
}

TEST_F(ModelPlayerTest, StrumWhoseOctaveStringsComeLateKeepsItsBass)
{
    useBank(sineBank(28, 100, 3));

    // A low E strummed over a ringing A major: the bass is read and played,
    // then its strings an octave and two up come in hard enough for another
    // pick. They bring energy on the bass's even harmonics only, which for
    // a re-picked note alone would mean the octave above.
    for (const double loud : {0.3, 0.34})
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.2 * fs), 0.0);

        auto add = [&](int key, double from, double amplitude) { addString(input, key, from, 1.0, amplitude); };

        add(45, 0.0, 0.2);
        add(52, 0.015, 0.18);
        add(57, 0.03, 0.16);
        const double strum = 0.5;
        add(40, strum, 0.2);
        add(52, strum + 0.045, loud);
        add(64, strum + 0.055, loud);

        double t = 0.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t > strum + 0.15 && t < strum + 0.45)
                    {
                        EXPECT_EQ(player.getCurrentNote() - player.getShift(), 40) << loud << " at " << t;
                    }
                });
    }
}

TEST_F(ModelPlayerTest, StrumBassKeepsItsOctaveWhenItsOctaveStringOutringsIt)
{
    useBank(sineBank(28, 100, 3));

    // An open D major after a damped C major: D3 is played against the
    // strings' shared period an octave below. Its octave string rings on
    // after the others die away, so the estimates come to sit on D4 as well;
    // the bass still sounds and stays.
    struct Case
    {
        double decay;  ///< seconds, of every string but the octave one
        double octave; ///< amplitude of the octave string
    };

    for (const auto& c : {Case{0.2, 0.15}, Case{0.3, 0.18}})
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(2.0 * fs), 0.0);

        auto add = [&](int key, double from, double until, double amplitude, double decay)
        {
            const auto tone = test::pluckedTone(fs, until + 0.04 - from, 440.0 * std::pow(2.0, (key - 69) / 12.0),
                                                amplitude, decay, from);

            for (std::size_t i = 0; i < tone.size() && i < input.size(); ++i)
                input[i] += tone[i] * std::clamp((until + 0.04 - i / fs) / 0.04, 0.0, 1.0);
        };

        const int before[] = {48, 52, 55, 60, 64};

        for (int k = 0; k < 5; ++k)
            add(before[k], 0.1 + 0.01 * k, 0.9, 0.25 - 0.02 * k, 1.5);

        const double strum = 1.0;
        add(50, strum, 1.9, 0.25, c.decay);
        add(57, strum + 0.01, 1.9, 0.23, c.decay);
        add(62, strum + 0.02, 1.9, c.octave, 3.0);
        add(66, strum + 0.03, 1.9, 0.19, c.decay);

        double t = 0.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t > strum + 0.15 && t < strum + 0.85)
                    {
                        EXPECT_EQ(player.getCurrentNote() - player.getShift(), 50) << c.decay << " at " << t;
                    }
                });
    }
}

TEST_F(ModelPlayerTest, StrumBassReadSharpAtItsPickKeepsItsOctaveAgainstTheSharedPeriodBelow)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings; a G major is strummed (a burst of noise for the pick). Its
    // bass is read alone for the pick's first few ms, then the strings that
    // join it pull the estimates to the period they share an octave below.
    // A pick starts sharp: the bass's first reading may lie most of a
    // semitone above the next ones and still belong to its run; later on,
    // such a step is another note.
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> first; ///< the bass's readings
        double at;                                    ///< seconds after the onset they come
        double note;                                  ///< played once the shared period is read
    };

    const std::vector<std::pair<double, double>> sharedPeriod = {{42.65, 0.55}, {42.75, 0.61}, {42.82, 0.59},
                                                                 {42.83, 0.69}, {42.79, 0.7},  {42.76, 0.72}};

    const Case cases[] = {
        {"read on the bass from the start", {{55.2, 0.44}, {55.14, 0.4}, {55.3, 0.45}, {55.33, 0.49}}, 0.0, 55.0},
        {"settling from a sharp first reading", {{55.94, 0.44}, {55.14, 0.4}, {55.3, 0.45}, {55.33, 0.49}}, 0.0, 55.0},
        {"rising from a flat first reading", {{54.34, 0.44}, {55.14, 0.4}, {55.3, 0.45}, {55.33, 0.49}}, 0.0, 43.0},
        {"settling from a sharp reading after the pick's first ms",
         {{55.94, 0.44}, {55.14, 0.4}, {55.3, 0.45}, {55.33, 0.49}},
         0.008,
         43.0},
        {"falling a semitone to the next", {{56.2, 0.44}, {55.14, 0.4}, {55.3, 0.45}, {55.33, 0.49}}, 0.0, 43.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 0.7, keyHz(57), 0.15, 1.5, 0.0);
        const auto pick = static_cast<std::size_t>(0.6 * fs);
        std::uint32_t noise = 12345;

        for (std::size_t i = pick; i < input.size(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            input[i] += 0.6 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }

        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        double left = 0.0, right = 0.0;
        std::size_t i = pick;

        for (; i < input.size() && !player.isNotePending(); ++i)
            player.processBlock(&input[i], &left, &right, 1);

        const std::size_t onset = i;

        for (const std::size_t end = i + static_cast<std::size_t>(c.at * fs); i < end; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        for (const auto& [p, confidence] : c.first)
            player.trackNote(p, confidence, false);

        // Up to 25 ms after the pick's onset, no further.
        for (const std::size_t end = onset + static_cast<std::size_t>(0.025 * fs); i < end; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        ASSERT_TRUE(player.isNotePending()) << c.what;

        for (const auto& [p, confidence] : sharedPeriod)
            player.trackNote(p, confidence, true);

        EXPECT_FALSE(player.isNotePending()) << c.what;
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, StrumWhoseBassIsHeardBeforeALateOnsetKeepsThatBass)
{
    useBank(sineBank(28, 100, 3));

    // An open D major over a C major still ringing: D3 comes in too softly
    // for a pick and is read on its own; the other strings, a few ms apart,
    // bring the rise only later, and with them the estimates fall to the
    // period they share an octave below. The bass heard before that pick is
    // the note to start.
    struct Case
    {
        double bass;    ///< amplitude of the soft bass
        double spacing; ///< seconds between the later strings
    };

    for (const auto& c : {Case{0.1, 0.003}, Case{0.1, 0.006}, Case{0.15, 0.003}})
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(2.0 * fs), 0.0);

        auto add = [&](int key, double from, double amplitude) { addString(input, key, from, 1.95, amplitude); };

        const int before[] = {48, 52, 55, 60, 64};

        for (int k = 0; k < 5; ++k)
            add(before[k], 0.1 + 0.01 * k, 0.6 * (0.25 - 0.02 * k));

        const double strum = 1.0;
        const double late = strum + 0.03;
        add(50, strum, c.bass);
        add(57, late, 0.2);
        add(62, late + c.spacing, 0.18);
        add(66, late + 2.0 * c.spacing, 0.16);

        expectNothingBelowBass(
            input, strum, 50, "bass " + std::to_string(c.bass) + ", strings " + std::to_string(c.spacing) + " s apart");
    }
}

TEST_F(ModelPlayerTest, LouderPlayingRaisesTheDynamics)
{
    useBank(sineBank(28, 100, 3));
    double previous = -1.0;

    for (double amplitude : {0.005, 0.015, 0.05, 0.3})
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        process(test::pluckedTone(fs, 0.5, 220.0, amplitude, 3.0));
        const double dyn = player.getDynamicsDisplay();
        EXPECT_GE(dyn, 0.0);
        EXPECT_LE(dyn, 1.0);
        EXPECT_GT(dyn, previous) << amplitude;
        previous = dyn;
    }
}

TEST_F(ModelPlayerTest, LegatoChangeGlidesToItsNoteWhateverTheLastEstimate)
{
    useBank(sineBank(28, 100, 3));

    // A3 is held; the estimates then settle two semitones up without a pick,
    // two in every five read far below (a common period of the two notes).
    // Whichever estimate completes the legato change, the tracked frequency
    // glides from A3 towards B3, never down towards the stray reading.
    process(test::pluckedTone(fs, 0.6, 220.0, 0.3, 3.0));
    ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0);
    const double from = lastTracked;

    for (int k = 0; k < 60 && player.getCurrentNote() - player.getShift() == 57.0; ++k)
        player.trackNote(k % 5 >= 3 ? 41.0 : 59.0, 0.9, true);

    ASSERT_EQ(player.getCurrentNote() - player.getShift(), 59.0);

    // One millisecond of the glide, too short for a new estimate.
    process(std::vector<double>(48, 0.0));
    EXPECT_GT(test::semitonesBetween(lastTracked, from), 0.0);
    EXPECT_LT(test::semitonesBetween(lastTracked, from), 2.0);
}

TEST_F(ModelPlayerTest, NextNoteOfARunPickedUnderTheFadingOneKeepsItsOctave)
{
    useBank(sineBank(28, 100, 3));

    // The sounding note fades as the next note of a run is picked a step
    // below it; the new note has a full fundamental but weak odd partials.
    // Its harmonics lie too close to the fading note's to be told apart in
    // the frames since the pick, where that note leaves less energy than it
    // had, so only even harmonics seem to gain. The note starts as read and
    // stays, never an octave above.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
        double odd;   ///< of the odd partials above the fundamental
        double decay; ///< seconds, of the sounding note after the pick
        double level; ///< of the picked note
    };

    const Case cases[] = {{"A3 after B3", 59, 57, 0.1, 0.05, 0.4},
                          {"G4 after A4", 69, 67, 0.2, 0.05, 0.4},
                          {"E4 after G4", 67, 64, 0.1, 0.1, 0.2}};

    auto frequency = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double at = 0.3;
        auto input =
            harmonicTone(0.6, frequency(c.ringing),
                         [at, &c](int, double t) { return 0.3 * (t < at ? 1.0 : std::exp(-(t - at) / c.decay)); });
        const auto picked = harmonicTone(
            0.3, frequency(c.picked),
            [&c](int h, double t) { return (h % 2 == 1 && h > 1 ? c.odd : 1.0) * c.level * std::exp(-t / 0.5); });

        for (std::size_t i = 0; i < picked.size(); ++i)
            input[static_cast<std::size_t>(at * fs) + i] += picked[i];

        double t = 0.0;
        double started = -1.0;
        double other = -1.0; ///< the first other note played after it started
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const double played = player.getCurrentNote() - player.getShift();

                    if (t > at && started < 0.0 && played != c.ringing)
                        started = t - at;

                    if (started >= 0.0 && other < 0.0 && played != c.picked)
                        other = played;
                });

        EXPECT_GT(started, 0.0) << c.what;
        EXPECT_EQ(other, -1.0) << c.what;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, frequency(c.picked)), 0.0, 0.5) << c.what;
    }
}

TEST_F(ModelPlayerTest, RunReturningToANoteStillRingingIsTrackedOnItOnceItStartsAgain)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // C4, D4 70 ms later, then C4 again 70 ms after while D4 rings on as
    // loud, struck with another tone (its odd partials weaker): the
    // estimates read between the two notes as C4 comes in. Played at
    // offsets across a block, as the return is found at some of them only.
    int onC4 = 0;

    for (int offset = 0; offset < 256; offset += 32)
    {
        player.prepare(fs);
        std::vector<double> input(static_cast<std::size_t>(0.64 * fs) + offset, 0.0);

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs - offset / fs;
            auto pick = [t](double at)
            { return t < at ? 0.0 : std::min(1.0, (t - at) / 0.002) * std::exp(-(t - at) / 2.0); };

            for (int h = 1; h <= 8; ++h)
            {
                const double c4 = pick(0.3) + (h % 2 == 1 ? 0.3 : 1.0) * pick(0.44);
                input[i] += 0.3 / h *
                            (c4 * std::sin(twoPi * h * 261.63 * t + 0.9 * h * h) +
                             pick(0.37) * std::sin(twoPi * h * 293.66 * t + 0.4 * h * h));
            }
        }

        // Once C4 is held again, the tracked frequency goes with it.
        double t = -offset / fs;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const bool held = player.getCurrentNote() - player.getShift() == 60.0;
                    onC4 += t > 0.44 && held && std::abs(test::semitonesBetween(lastTracked, 261.63)) < 0.5 ? 1 : 0;
                });
    }

    // Two blocks an offset or more (left on D4, about one in all).
    EXPECT_GE(onC4, 16);
}

TEST_F(ModelPlayerTest, NextNoteOfAScaleUnderTheRingingOneKeepsItsOctave)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // E4, F#4, then E4 again while the first still rings: against the
    // ringing partials its odd ones die down and only its even ones grow,
    // the pattern of a note read an octave low. A step from the sounding
    // note it is the next note of the scale all the same.
    std::vector<double> input(static_cast<std::size_t>(1.2 * fs), 0.0);

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const double t = static_cast<double>(i) / fs;
        auto pick = [t](double at)
        { return t < at ? 0.0 : std::min(1.0, (t - at) / 0.002) * std::exp(-(t - at) / 1.0); };

        for (int h = 1; h <= 8; ++h)
        {
            const double e4 = pick(0.0) + (h % 2 == 1 ? -0.5 : 2.0) * pick(0.7);
            input[i] += 0.3 / h *
                        (e4 * std::sin(twoPi * h * 329.63 * t + 0.9 * h * h) +
                         pick(0.35) * std::sin(twoPi * h * 369.99 * t + 0.4 * h * h));
        }
    }

    double t = 0.0;
    double started = -1.0;
    int raised = 0;
    process(input,
            [&]
            {
                t += 256.0 / fs;
                const double played = player.getCurrentNote() - player.getShift();

                if (t < 0.7)
                    return;

                if (started < 0.0 && played == 64.0)
                    started = t - 0.7;

                raised += played == 76.0 || played == 88.0 ? 1 : 0;
            });

    EXPECT_GT(started, 0.0);
    EXPECT_LT(started, 0.1);
    EXPECT_EQ(raised, 0);
}

TEST_F(ModelPlayerTest, NoteUnderAnAsLoudRingingOneBesideItIsTrackedOnItself)
{
    useBank(sineBank(28, 100, 3));

    // The note before rings on as loud as the new one, a tone away, for its
    // whole length: the estimates read the semitone between the two.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
    };

    const Case cases[] = {
        {"F#4 over E4", 64, 66},
        {"E4 over D4", 62, 64},
        {"D4 over E4", 64, 62},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(0.8 * fs), 0.0);
        addString(input, c.ringing, 0.0, 0.8, 0.3 * std::exp(0.35 / 1.5));
        addString(input, c.picked, 0.35, 0.8, 0.3);
        double t = 0.0;
        int blocks = 0;
        int onNote = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < 0.5)
                        return;

                    ++blocks;
                    onNote += player.getCurrentNote() - player.getShift() == c.picked &&
                                      std::abs(test::semitonesBetween(lastTracked, keyHz(c.picked))) < 0.5
                                  ? 1
                                  : 0;
                });

        EXPECT_GE(onNote, blocks * 3 / 4) << c.what << ": " << onNote << " of " << blocks;
    }
}

TEST_F(ModelPlayerTest, PickAnOctaveBelowTheRingingNoteStartsOnceAThumpWouldBeOver)
{
    useBank(sineBank(28, 100, 3));

    // A note picked an octave below the fading one, its pick noisy: its first
    // run of close, less confident estimates comes while a re-pick's thump
    // could still be read there. The next estimate on it after that starts
    // the note, not a whole new run.
    struct Case
    {
        const char* what;
        double ringing; ///< Hz, picked 0.5 s before, fading
        double picked;  ///< Hz
        int note;
    };

    const Case cases[] = {
        {"A2 under a fading A3", 220.0, 110.0, 45},
        {"D3 under a fading D4", 293.66, 146.83, 50},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 1.0, c.ringing, 0.1, 0.3, 0.0);
        const auto picked = test::pluckedTone(fs, 0.5, c.picked, 0.3, 1.5, 0.5);
        std::uint32_t noise = 12345;

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            input[i] += picked[i];
            noise = noise * 1664525u + 1013904223u;
            const double u = static_cast<double>(i) / fs - 0.5;

            if (u >= 0.0)
                input[i] += 0.5 * std::exp(-u / 0.02) * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }

        const double started = secondsUntilPlayed(input, 0.5, c.note);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, 0.025) << c.what;
    }
}

/** Runs the input sample by sample; returns the seconds from `at` to the
    start of note (-1 for never) and in `first` the first note started from
    `at` on. */
double secondsToStart(ModelPlayer& player, const std::vector<double>& input, double at, double note, double& first)
{
    double previous = -1.0;
    first = -1.0;
    double left = 0.0, right = 0.0;

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        player.processBlock(&input[i], &left, &right, 1);
        const double t = static_cast<double>(i + 1) / fs;
        const double playing = player.getCurrentNote() < 0.0 ? -1.0 : player.getCurrentNote() - player.getShift();

        if (t > at && !player.isNotePending() && playing != previous)
        {
            if (first < 0.0)
                first = playing;

            if (playing == note)
                return t - at;
        }

        previous = playing;
    }

    return -1.0;
}

TEST_F(ModelPlayerTest, LessConfidentRunStartsSoonOnItsOwnOctave)
{
    useBank(sineBank(28, 100, 3));

    // Picked after silence, the estimates on the note stay less confident
    // for some 16 ms: their run, under way before it may start the note,
    // starts it with the first close estimate after, and the octave check's
    // window, too short yet to part the partials of half the note's
    // frequency, does not put it an octave below. Picked an octave below a
    // fading note, the run there is complete some 14 ms after the pick: once
    // the window parts its partials from the ringing note's, its own ones
    // show it is no thump. An A2 under an A3 is not parted that soon and
    // waits.
    struct Case
    {
        const char* what;
        double ringing; ///< Hz, fading; 0 for silence
        double picked;  ///< Hz, picked at 0.5 s
        int note;
        double before; ///< seconds from the pick within which the note starts
        double after;  ///< and before which it does not
    };

    const Case cases[] = {
        {"A3 after silence", 0.0, 220.0, 57, 0.016, 0.0},
        {"E3 after silence", 0.0, 164.81, 52, 0.016, 0.0},
        {"E3 under a fading E4", 329.63, 164.81, 52, 0.018, 0.0},
        {"D3 under a fading D4", 293.66, 146.83, 50, 0.018, 0.0},
        {"A2 under a fading A3", 220.0, 110.0, 45, 0.026, 0.02},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = c.ringing > 0.0 ? test::pluckedTone(fs, 0.8, c.ringing, 0.2, 0.3, 0.0)
                                     : std::vector<double>(static_cast<std::size_t>(0.8 * fs), 0.0);
        std::uint32_t noise = 12345;
        addPicked(input, test::pluckedTone(fs, 0.3, c.picked, 0.3, 1.5, 0.0), 0.5, noise);
        double first = -1.0;
        const double started = secondsToStart(player, input, 0.5, c.note, first);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, c.before) << c.what;
        EXPECT_GE(started, c.after) << c.what;
        EXPECT_EQ(first, c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, PickAnOctaveBelowARingingNoteStartsOnceTheNewestSamplesReadItWithoutThatNote)
{
    useBank(sineBank(28, 100, 3));

    // A note picked an octave below one that rings on at about its level:
    // the frame's estimates stay on the ringing note's multiples while the
    // newest samples, read without it, already show the lower note alone,
    // more clearly than the frame. Two such readings in a row start it
    // before a thump would be over. A note picked a fifth above the ringing
    // one shares twice its period as well, but repeats at its own period
    // there too: it starts on itself.
    struct Case
    {
        const char* what;
        double ringing; ///< Hz, picked at 0 s
        double ringingLevel;
        double picked; ///< Hz, picked at 0.5 s
        double pickedLevel;
        int note;
        double before; ///< seconds from the pick within which the note starts
    };

    const Case cases[] = {
        {"D3 under a ringing D4", 293.66, 0.35, 146.83, 0.3, 50, 0.018},
        {"D3 under a louder ringing D4", 293.66, 0.3, 146.83, 0.25, 50, 0.018},
        {"E3 under a ringing E4", 329.63, 0.35, 164.81, 0.3, 52, 0.018},
        {"E3 under a louder ringing E4", 329.63, 0.3, 164.81, 0.25, 52, 0.018},
        {"E4 over a ringing A3", 220.0, 0.35, 329.63, 0.3, 64, 0.04},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 0.8, c.ringing, c.ringingLevel, 1.5, 0.0);
        std::uint32_t noise = 12345;
        addPicked(input, test::pluckedTone(fs, 0.3, c.picked, c.pickedLevel, 1.5, 0.0), 0.5, noise);
        double first = -1.0;
        const double started = secondsToStart(player, input, 0.5, c.note, first);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, c.before) << c.what;
        EXPECT_EQ(first, c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteLeftOnOneOfItsPartialsKeepsItsNoteOnlyOnceItCouldHaveDiedAway)
{
    useBank(sineBank(28, 100, 3));

    // Held, then every partial but one dies away within `fade` seconds from
    // `from`: the detector reads that partial, and nothing was picked. After
    // 0.3 s the note died away to it; gone within a quarter second of the
    // start, the note did not (a high note sounds there, read at first on
    // three times its period, or picked quietly over it).
    struct Case
    {
        const char* what;
        double f; ///< Hz
        int partial;
        double from; ///< seconds
        double fade; ///< seconds
        int expected;
        double judged; ///< seconds from which the note played is judged
        bool tracked;  ///< the tracked frequency stays on it too (a partial off its octaves is followed as a bend)
    };

    const Case cases[] = {
        {"A3 on its third, the others gone in 30 ms", 220.0, 3, 0.3, 0.03, 57, 0.2, true},
        {"C#4 on its third, the others gone in 80 ms", 277.18, 3, 0.3, 0.08, 61, 0.2, true},
        {"E3 on its sixth", 164.81, 6, 0.3, 0.04, 52, 0.2, false},
        {"A2 on its fifth", 110.0, 5, 0.3, 0.04, 45, 0.2, false},
        {"D3 on its seventh", 146.83, 7, 0.3, 0.04, 50, 0.2, false},
        {"A2 on its eighth", 110.0, 8, 0.3, 0.04, 45, 0.2, false},
        {"A3 on its third soon after its start: E5", 220.0, 3, 0.05, 0.02, 76, 0.3, true},
        {"C#4 on its third soon after its start: G#5", 277.18, 3, 0.05, 0.02, 80, 0.3, true},
        {"A3 on its third a quarter second after its start: E5", 220.0, 3, 0.2, 0.02, 76, 0.4, true},
        {"C#4 on its third a quarter second after its start: G#5", 277.18, 3, 0.23, 0.02, 80, 0.4, true},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = harmonicTone(0.7, c.f,
                                        [&](int h, double t)
                                        {
                                            const double held = 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5);
                                            const double fading = std::clamp((c.from + c.fade - t) / c.fade, 0.0, 1.0);
                                            return h == c.partial ? h * held : held * fading;
                                        });
        int elsewhere = 0;
        const int played =
            blocksPlayed(input, c.judged, std::numeric_limits<double>::infinity(), c.expected, elsewhere);

        ASSERT_GT(played, 0) << c.what;
        EXPECT_EQ(elsewhere, 0) << c.what;
        if (c.tracked)
        {
            EXPECT_NEAR(test::semitonesBetween(lastTracked, keyHz(c.expected)), 0.0, 0.5) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, OctaveCheckAfterSilenceLowersOnlyANoteWithItsOwnOddPartials)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // A note picked after silence, checked 20 ms after its onset as read on
    // the estimate `read`: a thump at half its frequency does not make it the
    // octave below, nor does the faint energy a distorted note leaves
    // between its partials; a note an octave below read high, with odd
    // partials of its own, is lowered.
    struct Case
    {
        const char* what;
        double f;     ///< Hz of the tone
        double odd;   ///< amplitude of its odd partials (1 = as the even ones)
        double thump; ///< amplitude of a 10 ms thump at half of f
        double read;  ///< estimate checked
        double expected;
    };

    const Case cases[] = {
        {"A3 with a thump at A2", 220.0, 1.0, 0.2, 57.0, 57.0},
        {"A3 with a stronger thump at A2", 220.0, 1.0, 0.4, 57.0, 57.0},
        {"A2 read as A3", 110.0, 0.5, 0.0, 57.0, 45.0},
        {"A3 with faint odd partials of A2 (a distorted note)", 110.0, 0.25, 0.0, 57.0, 57.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(0.3 * fs), 0.0);

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;
            const double attack = std::min(1.0, t / 0.002);

            for (int h = 1; h <= 8; ++h)
                input[i] += attack * 0.3 * (h % 2 == 1 ? c.odd : 1.0) / h * std::sin(twoPi * h * c.f * t);

            input[i] += attack * c.thump * std::exp(-t / 0.01) * std::sin(twoPi * c.f / 2.0 * t);
        }

        double left = 0.0, right = 0.0;
        std::size_t i = 0;

        for (; i < input.size() && player.getOnsetDetector().getHoldOff() <= 0.0; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        for (const std::size_t end = i + static_cast<std::size_t>(0.02 * fs); i < end; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        EXPECT_EQ(player.checkOctave(c.read, ModelPlayer::lowerOddShare), c.expected) << c.what;
    }
}

TEST_F(ModelPlayerTest, NotePickedUnderALouderRingingOneStartsWhenReadClearlyWithoutIt)
{
    useBank(sineBank(28, 100, 3));

    // A quieter note with a weak fundamental picked under a louder, darker
    // one a few semitones above: the estimates stay on the ringing note, and
    // without it the new note is read as clearly as a single one, though
    // most of the frame's energy is the ringing note's.
    // The ringing note read on after the start neither moves the new note
    // back to it nor picks it again.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
        double amplitude;   ///< of the picked note's harmonics, against 0.15 for the ringing one's fundamental
        double fundamental; ///< the picked note's fundamental, relative to its other harmonics
    };

    const Case cases[] = {
        {"E4 under G4", 67, 64, 0.065, 0.3},
        {"E4 under G4, a weaker fundamental", 67, 64, 0.07, 0.2},
        {"D4 under F4", 65, 62, 0.065, 0.3},
        {"C4 under E4", 64, 60, 0.065, 0.3},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input =
            harmonicTone(0.8, keyHz(c.ringing),
                         [](int h, double t) { return 0.15 / h * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        const auto picked = harmonicTone(
            0.45, keyHz(c.picked),
            [&](int h, double t)
            { return (h == 1 ? c.fundamental : 1.0) * c.amplitude * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        std::uint32_t noise = 12345;
        addPicked(input, picked, 0.35, noise);

        double t = 0.0;
        double started = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (started < 0.0 && t > 0.35 && player.getCurrentNote() - player.getShift() == c.picked)
                        started = t - 0.35;
                });

        EXPECT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, 0.04) << c.what << ": " << started;
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.picked) << c.what;
    }
}

TEST_F(ModelPlayerTest, LouderNotePickedAgainOverTheQuieterOneStartedUnderItPlays)
{
    useBank(sineBank(28, 100, 3));

    // A quieter note started under a louder ringing one (read clearly
    // without it), then the louder note picked again: that pick plays it.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
    };

    const Case cases[] = {
        {"G4 again over E4", 67, 64},
        {"F4 again over D4", 65, 62},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input =
            harmonicTone(1.2, keyHz(c.ringing),
                         [](int h, double t) { return 0.15 / h * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        const auto picked =
            harmonicTone(0.85, keyHz(c.picked),
                         [](int h, double t)
                         { return (h == 1 ? 0.3 : 1.0) * 0.065 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        const auto again =
            harmonicTone(0.4, keyHz(c.ringing),
                         [](int h, double t) { return 0.3 / h * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        std::uint32_t noise = 12345;
        addPicked(input, picked, 0.35, noise);
        addPicked(input, again, 0.8, noise);
        double t = 0.0;
        bool startedUnder = false;
        double againAt = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const double played = player.getCurrentNote() - player.getShift();

                    if (t > 0.35 && t < 0.8 && played == c.picked)
                        startedUnder = true;

                    if (againAt < 0.0 && t > 0.8 && played == c.ringing)
                        againAt = t - 0.8;
                });

        EXPECT_TRUE(startedUnder) << c.what;
        EXPECT_GT(againAt, 0.0) << c.what;
        EXPECT_LT(againAt, 0.06) << c.what << ": " << againAt;
    }
}

TEST_F(ModelPlayerTest, NoteRepickedOverTheOneItReplacedStillRingingKeepsItsNote)
{
    useBank(sineBank(28, 100, 3));

    // A note, then a louder one a few semitones above picked over it while
    // it rings, then that one picked again: without the sounding note the
    // estimates read the older one, still ringing, as clearly as a single
    // note, and that is no new note.
    struct Case
    {
        const char* what;
        int older;
        int sounding;
        double olderAmplitude; ///< against 0.2, then 0.3 once picked again, for the sounding note
    };

    const Case cases[] = {
        {"E3 over D3", 50, 52, 0.1},
        {"A3 over a louder G3", 55, 57, 0.15},
        {"G3 over E3", 52, 55, 0.1},
    };

    constexpr double picked = 0.35;
    constexpr double repicked = 0.7;
    constexpr double length = 1.1;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = harmonicTone(length, keyHz(c.older),
                                  [&](int, double t)
                                  { return c.olderAmplitude * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });

        // The sounding note, damped within 5 ms by its second pick.
        const double until = repicked - picked + 0.005;
        const auto first = harmonicTone(until, keyHz(c.sounding),
                                        [&](int, double t)
                                        {
                                            const double damped = std::clamp((until - t) / 0.005, 0.0, 1.0);
                                            return 0.2 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5) * damped;
                                        });
        const auto second =
            harmonicTone(length - repicked, keyHz(c.sounding),
                         [](int, double t) { return 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });

        for (std::size_t i = 0; i < first.size(); ++i)
            input[static_cast<std::size_t>(picked * fs) + i] += first[i];

        // The second pick with its click.
        std::uint32_t noise = 12345;
        addPicked(input, second, repicked, noise);

        double t = 0.0;
        bool repickHeard = false;
        int played = 0;
        int elsewhere = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    repickHeard = repickHeard || (t > repicked && player.isNotePending());

                    if (t < picked + 0.1)
                        return;

                    ++played;
                    elsewhere += player.getCurrentNote() - player.getShift() != c.sounding ? 1 : 0;
                });

        ASSERT_GT(played, 0) << c.what;
        EXPECT_TRUE(repickHeard) << c.what;
        EXPECT_EQ(elsewhere, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, NotePickedUnderARingingOneKeepsItsNoteWhileTheTwoBeat)
{
    useBank(sineBank(28, 100, 3));

    // A note picked a few semitones under a ringing one, both
    // ringing on: their sum swings the level as they beat, with no change of
    // spectrum, and the older note, read without the sounding one, is no
    // new pick of it.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
        double amplitude; ///< of the picked note, against 0.15 for the ringing one
        double beat;      ///< Hz of the ringing note's swing
    };

    const Case cases[] = {
        {"E3 under G3", 55, 52, 0.2, 40.0},           {"D3 under F3, a slower beat", 53, 50, 0.2, 20.0},
        {"A3 under C4", 60, 57, 0.2, 30.0},           {"F#3 under A3, a slower beat", 57, 54, 0.2, 20.0},
        {"C3 under E3, quieter", 52, 48, 0.15, 30.0}, {"G3 under B3, quieter", 59, 55, 0.15, 30.0},
    };

    constexpr double pickedAt = 0.35;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = harmonicTone(
            1.2, keyHz(c.ringing),
            [&](int, double t)
            {
                const double swing =
                    t < pickedAt ? 1.0 : 1.0 + 0.2 * std::sin(2.0 * 3.14159265358979323846 * c.beat * (t - pickedAt));
                return 0.15 * swing * std::min(1.0, t / 0.002) * std::exp(-t / 1.5);
            });
        const auto picked =
            harmonicTone(1.2 - pickedAt, keyHz(c.picked),
                         [&](int, double t) { return c.amplitude * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        std::uint32_t noise = 12345;
        addPicked(input, picked, pickedAt, noise);

        int elsewhere = 0;
        const int played =
            blocksPlayed(input, pickedAt + 0.06, std::numeric_limits<double>::infinity(), c.picked, elsewhere);

        ASSERT_GT(played, 0) << c.what;
        EXPECT_EQ(elsewhere, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, NotePickedBesideARingingOneKeepsItsPitchWhereTheTwoReadAsOne)
{
    useBank(sineBank(28, 100, 3));

    // A note picked a few semitones from one still ringing: where the
    // estimate reads a point between the two, surely, the note played is
    // still heard without the ringing one, and the voice stays on its pitch.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
        double amplitude; ///< of the picked note, against 0.15 for the ringing one
    };

    const Case cases[] = {
        {"D3 under F3", 53, 50, 0.2}, {"A3 under C4", 60, 57, 0.2}, {"E4 under G4", 67, 64, 0.2},
        {"G3 over E3", 52, 55, 0.2},  {"A3 over G3", 55, 57, 0.2},
    };

    constexpr double pickedAt = 0.35;

    for (const auto& c : cases)
    {
        const auto input =
            pickedOverRinging({keyHz(c.ringing), 0.15, 1.5}, {keyHz(c.picked), c.amplitude, 1.5}, pickedAt);

        double t = 0.0;
        double worst = 0.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t > pickedAt + 0.06 && player.getCurrentNote() - player.getShift() == c.picked)
                        worst = std::max(worst, std::abs(test::semitonesBetween(lastTracked, keyHz(c.picked))));
                });

        EXPECT_LT(worst, 0.3) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteStartedLowUnderAFadingRingingOneMovesToItsOwnNoteNotToThePullBetween)
{
    useBank(sineBank(28, 100, 3));

    // E4 picked quietly under a louder G4 fading fast: the pick's first
    // estimates read far below and the run after them reads between the
    // two notes. What rose names E4, and the note moves there at once.
    constexpr double pickedAt = 0.35;
    const auto input = pickedOverRinging({keyHz(67), 0.3, 0.3}, {keyHz(64), 0.08, 2.0}, pickedAt);

    double t = 0.0;
    double reached = -1.0;
    std::vector<double> between;
    process(input,
            [&]
            {
                t += 256.0 / fs;
                const double played = player.getCurrentNote() - player.getShift();

                if (t <= pickedAt)
                    return;

                if (played == 64.0 && reached < 0.0)
                    reached = t;

                if (played > 64.0 && played < 67.0)
                    between.push_back(t);
            });

    EXPECT_GE(reached, 0.0);
    EXPECT_LT(reached, pickedAt + 0.06);
    EXPECT_TRUE(between.empty()) << "first between the notes at " << between.front();
}

TEST_F(ModelPlayerTest, NotePickedUnderARingingOneStaysWhileTheEstimatesReadThatOneOctavesDown)
{
    useBank(sineBank(28, 100, 3));

    // C4 picked as loud as an E4 ringing on: as both fade the estimates
    // come to read E2, two octaves under the ringing note. What rose at the
    // pick named C4, and C4 is played to the end.
    constexpr double pickedAt = 0.35;
    const auto input = pickedOverRinging({keyHz(64), 0.3, 2.0}, {keyHz(60), 0.3, 1.0}, pickedAt);

    double t = 0.0;
    double left = -1.0;
    process(input,
            [&]
            {
                t += 256.0 / fs;

                if (t > pickedAt + 0.06 && left < 0.0 && player.getCurrentNote() - player.getShift() != 60.0)
                    left = t;
            });

    EXPECT_LT(left, 0.0) << "left C4 at " << left;
}

TEST_F(ModelPlayerTest, NotePickedOverARingingOneReadAnOctaveBelowThatOneStartsAsReadWithoutIt)
{
    useBank(sineBank(28, 100, 3));

    // G3 picked over a ringing D3 that resonates faintly an octave below:
    // the estimates read D2, and in the short window after the pick G3's
    // partials lie close enough to D2's odd ones to pass for them. Without
    // D3 the estimate reads G3 clearly; that is the note picked.
    struct Case
    {
        const char* what;
        double below;     ///< level of the ringing note's octave below, against 0.15 for the note
        double amplitude; ///< of the picked note
    };

    const Case cases[] = {
        {"a faint octave below", 0.03, 0.1},
        {"a stronger octave below", 0.04, 0.1},
        {"a louder G3", 0.04, 0.12},
    };

    constexpr double pickedAt = 0.35;
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = harmonicTone(1.0, keyHz(50),
                                  [](int, double t) { return 0.15 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;
            input[i] += c.below * std::min(1.0, t / 0.002) * std::exp(-t / 1.5) * std::sin(twoPi * keyHz(38) * t);
        }

        const auto picked =
            harmonicTone(1.0 - pickedAt, keyHz(55),
                         [&](int, double t) { return c.amplitude * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        std::uint32_t noise = 12345;
        addPicked(input, picked, pickedAt, noise);

        int elsewhere = 0;
        const int played = blocksPlayed(input, pickedAt + 0.06, pickedAt + 0.3, 55.0, elsewhere);

        ASSERT_GT(played, 0) << c.what;
        EXPECT_EQ(elsewhere, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, NotePickedSharpOverARingingOneIsTrackedAsItSettles)
{
    useBank(sineBank(28, 100, 3));

    // G2 picked over a ringing E2, starting a semitone or more sharp and
    // settling down towards E2: it starts on G#2, and its sure estimates in
    // the attack lead the tracked frequency to G2 as they do, though they
    // lie off the note played towards the one its pick replaced.
    struct Case
    {
        double sharp;  ///< semitones over G2 at the pick
        double settle; ///< seconds the sharpness takes to fall by 1/e
    };

    const Case cases[] = {{1.0, 0.03}, {1.2, 0.02}, {1.0, 0.02}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sharp << " semitones sharp, settling in " << c.settle << " s");
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);
        addString(input, 40, 0.1, 1.0, 0.2);
        const auto pick = static_cast<std::size_t>(pickAt * fs);
        double phase = 0.0;

        for (std::size_t i = pick; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i - pick) / fs;
            phase += keyHz(43) * std::pow(2.0, c.sharp * std::exp(-t / c.settle) / 12.0) / fs;

            for (int h = 1; h <= 6; ++h)
                input[i] += 0.3 / h * std::sin(2.0 * 3.14159265358979323846 * h * phase) * std::exp(-t / 1.5);
        }

        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        double left = 0.0, right = 0.0;
        double started = -1.0, reached = -1.0;

        for (std::size_t i = pick; i < pick + static_cast<std::size_t>(0.1 * fs) && reached < 0.0; ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);
            const double played = player.getCurrentNote() - player.getShift();

            if (started < 0.0 && played != 40.0)
                started = played;

            if (started >= 0.0 && std::abs(test::semitonesBetween(player.getTrackedFrequencies()[0], keyHz(43))) < 0.5)
                reached = static_cast<double>(i - pick) / fs;
        }

        ASSERT_EQ(started, 44.0);
        EXPECT_GT(reached, 0.0);
        EXPECT_LT(reached, 0.034);
    }
}

TEST_F(ModelPlayerTest, NotePickedASemitoneFromTheSoundingOneWithTheNoteBeforeStillRingingIsReachedSoon)
{
    useBank(sineBank(28, 100, 3));

    // D3, E3, then F3, each ringing on under the next and the new one no
    // louder than the two before: the estimates of F3 lie between it and
    // E3, and without E3 alone they read D3.
    struct Case
    {
        const char* what;
        double second; ///< amplitude of E3
        double third;  ///< amplitude of F3
    };

    const Case cases[] = {
        {"quieter F3", 0.3, 0.2},
        {"louder E3", 0.45, 0.3},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.2 * fs), 0.0);
        std::uint32_t noise = 1;
        addPicked(input, test::pluckedTone(fs, 1.2, keyHz(50), 0.3, 1.5, 0.0), 0.0, noise);
        addPicked(input, test::pluckedTone(fs, 0.85, keyHz(52), c.second, 1.5, 0.0), 0.35, noise);
        addPicked(input, test::pluckedTone(fs, 0.5, keyHz(53), c.third, 1.5, 0.0), 0.7, noise);
        double t = 0.0;
        double reached = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t > 0.7 && reached < 0.0 && std::abs(test::semitonesBetween(lastTracked, keyHz(53))) < 0.5)
                        reached = t - 0.7;
                });

        EXPECT_GT(reached, 0.0) << c.what;
        EXPECT_LT(reached, 0.1) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteSwellingInUnderARingingOneIsTimedFromTheStartOfItsRise)
{
    useBank(sineBank(28, 100, 3));

    // A note picked softly under a ringing one swells in: the level ratio
    // climbs for some ms from the smaller rise to the pick's threshold, and
    // the estimates move to the new note from that rise on.
    struct Case
    {
        const char* what;
        double ringing; ///< Hz, picked at 0, fading
        double ringingAmplitude;
        double picked; ///< Hz, from 0.5 s on, without a click
        double swell;  ///< seconds its amplitude rises linearly for
        int note;
        double before; ///< seconds from the pick within which the note starts
    };

    const Case cases[] = {
        {"E3 under a fading E4", 329.63, 0.3, 164.81, 0.02, 52, 0.03},
        {"D3 under a fading D4", 293.66, 0.5, 146.83, 0.015, 50, 0.031},
        {"A3 under a fading B3", 246.94, 0.3, 220.0, 0.04, 57, 0.022},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 0.8, c.ringing, c.ringingAmplitude, 0.3, 0.0);
        const auto picked = test::pluckedTone(fs, 0.3, c.picked, 0.3, 1.5, 0.0);
        const auto at = static_cast<std::size_t>(0.5 * fs);

        for (std::size_t i = 0; i < picked.size(); ++i)
            input[at + i] += picked[i] * std::min(1.0, static_cast<double>(i) / fs / c.swell);

        double first = -1.0;
        const double started = secondsToStart(player, input, 0.5, c.note, first);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, c.before) << c.what;
        EXPECT_EQ(first, c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, PickAfterADampedNotePlaysNoNoteUntilTheNextStarts)
{
    useBank(sineBank(28, 100, 3));

    // A note played, then damped to a faint tail (or held on), and another
    // picked 0.2 s later. While the new note's estimates come in, a damped
    // note must not play on (under the next note an octave below it, it is
    // an octave off); a held one plays until the next note starts.
    struct Case
    {
        const char* what;
        int sounding;
        int next;
        bool damped;
    };

    const Case cases[] = {
        {"D3 after a damped D4", 62, 50, true},        {"E3 after a damped E4", 64, 52, true},
        {"A3 after a damped D3", 50, 57, true},        {"D4 a fifth above a held G3", 55, 62, false},
        {"A3 a fifth above a held D3", 50, 57, false},
    };

    constexpr double played = 0.1;
    constexpr double damping = 0.45;
    constexpr double picked = 0.65;
    constexpr double length = 1.0;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(length * fs), 0.0);
        const auto first = harmonicTone(length - played, keyHz(c.sounding),
                                        [&](int, double t)
                                        {
                                            // damped over 10 ms to a tail 30 dB down
                                            const double d = std::clamp((played + t - damping) / 0.01, 0.0, 1.0);
                                            const double fall = c.damped ? 1.0 - 0.97 * d : 1.0;
                                            return 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5) * fall;
                                        });

        for (std::size_t i = 0; i < first.size(); ++i)
            input[static_cast<std::size_t>(played * fs) + i] += first[i];

        const auto second =
            harmonicTone(length - picked, keyHz(c.next),
                         [](int, double t) { return 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        std::uint32_t noise = 4242;
        addPicked(input, second, picked, noise);

        double t = 0.0;
        bool pending = false;
        bool started = false;
        int sounding = 0;
        int none = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    pending = pending || (t > picked && player.isNotePending());
                    started = started || (t > picked && player.getCurrentNote() - player.getShift() == c.next);

                    if (!pending || started)
                        return;

                    sounding += player.getCurrentNote() - player.getShift() == c.sounding ? 1 : 0;
                    none += player.getCurrentNote() < 0.0 ? 1 : 0;
                });

        ASSERT_TRUE(pending) << c.what;
        EXPECT_TRUE(started) << c.what;

        if (c.damped)
        {
            EXPECT_EQ(sounding, 0) << c.what;
        }
        else
        {
            EXPECT_EQ(none, 0) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, ReadingWithoutTheSoundingNoteContinuesTheRunAfterASmallerRise)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings; a strum too soft for the level rule (a quiet burst of noise)
    // brings only a smaller rise. A confident estimate read with A3 taken
    // out, in the run that follows, is the new note alone and counts towards
    // that run; in the rise's first 6 ms (as after a pick), read plainly, or
    // once the rise is past, it does not.
    struct Case
    {
        const char* what;
        double after;         ///< seconds after the burst
        bool withoutSounding; ///< read with the sounding note taken out
        bool continues;
    };

    const Case cases[] = {
        {"read without the sounding note", 0.02, true, true},
        {"in the rise's first 6 ms", 0.008, true, false},
        {"read plainly", 0.02, false, false},
        {"past the rise", 0.2, true, false},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        // Long enough for the latest case: nothing is read past the tone.
        auto input = test::pluckedTone(fs, pickAt + 0.3, 220.0, 0.15, 1.5, 0.0);
        const auto pick = static_cast<std::size_t>(pickAt * fs);
        std::uint32_t noise = 12345;

        for (std::size_t i = pick; i < input.size(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            input[i] += 0.15 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }

        const auto end = pick + static_cast<std::size_t>(c.after * fs);
        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(end)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;
        EXPECT_EQ(player.continuesSoftRiseRun(c.withoutSounding), c.continues) << c.what;
    }
}

TEST_F(ModelPlayerTest, VoicingStrummedUpToALouderTopStringPlaysThatString)
{
    useBank(sineBank(28, 100, 3));

    // Chord melody: the voicing strummed low to high in 70 ms, the melody on
    // top and louder. The strings share the bass's period (or one below),
    // which the detector reads all through the chord; the top string is the
    // note meant.
    struct Case
    {
        const char* what;
        std::vector<int> keys; ///< low to high, the melody last
    };

    const Case cases[] = {
        {"C major, G on top", {48, 55, 64, 67}},
        {"G7, G on top", {43, 53, 59, 67}},
        {"A minor, A on top", {45, 52, 60, 64, 69}},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);
        const std::size_t n = c.keys.size();
        const double top = 0.1 + 0.07;

        for (std::size_t k = 0; k < n; ++k)
            addString(input, c.keys[k], 0.1 + 0.07 * static_cast<double>(k) / static_cast<double>(n - 1), 1.0,
                      k + 1 == n ? 0.3 : 0.08);

        double t = 0.0;
        int played = 0, off = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < top + 0.08 || t > top + 0.6)
                        return;

                    ++played;
                    off += player.getCurrentNote() - player.getShift() != c.keys.back() ? 1 : 0;
                });

        EXPECT_LE(off, played / 10) << c.what << ": " << off << " of " << played << " blocks off the top";
    }
}

TEST_F(ModelPlayerTest, MelodyNotePickedAnOctaveUnderTheOneBeforePlaysItsOwnOctave)
{
    useBank(sineBank(28, 100, 3));

    // The melody steps down an octave as its last note stops, over strings
    // still ringing below or none; the pick's first estimates may read its
    // octave too. The note meant is the one the new partials read.
    struct Case
    {
        const char* what;
        std::vector<int> before; ///< low to high, the last the melody note stopped
        int melody;
        double octaveInPick; ///< seconds of the octave over the melody at its pick
    };

    const Case cases[] = {
        {"A4 after A5", {81}, 69, 0.0},
        {"G4 after G5", {79}, 67, 0.0},
        {"E4 after E5", {76}, 64, 0.0},
        {"A4 after A5, its octave in the pick", {81}, 69, 0.03},
        {"A4 after A5 over a ringing F major", {41, 57, 64, 81}, 69, 0.03},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.4 * fs), 0.0);
        const std::size_t n = c.before.size();

        for (std::size_t k = 0; k < n; ++k)
            addString(input, c.before[k],
                      0.1 + (n > 1 ? 0.07 * static_cast<double>(k) / static_cast<double>(n - 1) : 0.0),
                      k + 1 == n ? 0.79 : 1.4, k + 1 == n ? 0.3 : 0.08);

        addString(input, c.melody, 0.8, 1.4, 0.3);

        if (c.octaveInPick > 0.0)
            addString(input, c.melody + 12, 0.8, 0.8 + c.octaveInPick, 0.6);

        int off = 0;
        const int played = blocksPlayed(input, 0.88, 1.38, c.melody, off);
        EXPECT_LE(off, played / 10) << c.what << ": " << off << " of " << played << " blocks off";
    }
}

TEST_F(ModelPlayerTest, NotePickedOnAPartialOfARingingOneAtASmallRisePlays)
{
    useBank(sineBank(28, 100, 3));

    // A fingerpicked note on the second or third partial of the lower one
    // still ringing, picked only a few dB over it: the detector keeps
    // reading the ringing note's period, which holds the new note's too.
    struct Case
    {
        int ringing, picked;
        double amplitude; ///< the ringing note's is 0.2, 0.14 by then
    };

    const Case cases[] = {
        {48, 67, 0.2},  {48, 67, 0.25}, {45, 64, 0.15}, {45, 64, 0.2},
        {45, 64, 0.25}, {43, 55, 0.15}, {43, 55, 0.2},  {43, 55, 0.25},
    };

    for (const auto& c : cases)
    {
        const auto input = pickedOverRinging(c.ringing, c.picked, c.amplitude);
        int off = 0;
        const int played = blocksPlayed(input, 0.7, 1.05, c.picked, off);
        EXPECT_LE(off, played / 10) << c.picked << " over " << c.ringing << " at " << c.amplitude << ": " << off
                                    << " of " << played << " blocks off";
    }
}

TEST_F(ModelPlayerTest, NotePickedAToneFromARingingOneIsTrackedAtItsOwnPitch)
{
    useBank(sineBank(28, 100, 3));

    // Picked a whole tone from a ringing note, about as loud as it is by
    // then: read without the new note, the frame is the ringing one, which
    // is no bend of the note played.
    struct Case
    {
        int ringing, picked;
    };

    const Case cases[] = {{55, 57}, {57, 55}, {60, 62}, {52, 54}};

    for (const auto& c : cases)
    {
        const auto input = pickedOverRinging(c.ringing, c.picked, 0.15);
        double t = 0.0;
        int played = 0;
        int off = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < pickAt || t > pickAt + 0.2 || player.getCurrentNote() - player.getShift() != c.picked)
                        return;

                    ++played;
                    off += std::abs(test::semitonesBetween(lastTracked, keyHz(c.picked))) > 0.5 ? 1 : 0;
                });

        ASSERT_GT(played, 0) << c.picked << " from " << c.ringing;
        EXPECT_EQ(off, 0) << c.picked << " from " << c.ringing << ": " << off << " of " << played << " blocks off";
    }
}

TEST_F(ModelPlayerTest, NoteFingerpickedOverARingingBassPlaysFromWhatRose)
{
    useBank(sineBank(28, 100, 3));

    // An arpeggio: the bass rings on under a softer note picked a fifth over
    // it, which raises the level too little for a pick. The detector keeps
    // reading the bass (the two share a period below the lags read); the
    // rise of the spectrum holds the new note.
    struct Case
    {
        int bass, picked;
        double amplitude; ///< the bass's is 0.3
    };

    const Case cases[] = {
        {45, 52, 0.11},
        {45, 52, 0.12},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);
        addString(input, c.bass, 0.0, 1.0, 0.3);
        addString(input, c.picked, 0.4, 1.0, c.amplitude);

        double t = 0.0;
        int played = 0, off = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < 0.52 || t > 0.95)
                        return;

                    ++played;
                    off += player.getCurrentNote() - player.getShift() != c.picked ? 1 : 0;
                });

        EXPECT_LE(off, played / 10) << c.bass << " under " << c.picked << " at " << c.amplitude << ": " << off << " of "
                                    << played << " blocks off the note picked";
    }
}

TEST_F(ModelPlayerTest, FingerpickedNoteOverARingingBassOffItsPartialsPlays)
{
    useBank(sineBank(28, 100, 3));

    // A treble note fingerpicked over the bass still ringing, softer than
    // it and not on its partials (a fifth, a tenth over the octave): the
    // detector keeps reading the bass, the newly excited partials name the
    // treble note.
    struct Case
    {
        int ringing, picked;
        double amplitude; ///< the ringing note's is 0.2
    };

    const Case cases[] = {
        {45, 52, 0.08}, {45, 52, 0.12}, {43, 50, 0.1}, {48, 55, 0.12}, {43, 59, 0.1}, {45, 61, 0.12},
    };

    for (const auto& c : cases)
    {
        const auto input = pickedOverRinging(c.ringing, c.picked, c.amplitude);
        int off = 0;
        const int played = blocksPlayed(input, 0.7, 1.05, c.picked, off);
        EXPECT_LE(off, played / 10) << c.picked << " over " << c.ringing << " at " << c.amplitude << ": " << off
                                    << " of " << played << " blocks off";
    }
}

TEST_F(ModelPlayerTest, FingerpickedNoteOverARingingBassPlaysWithinItsFirstAnalyses)
{
    useBank(sineBank(28, 100, 3));

    // A soft treble note fingerpicked over the bass still ringing, the
    // detector reading the bass: the newest samples name the treble note
    // before the whole frame does, and it plays from then.
    struct Case
    {
        int ringing, picked;
        double amplitude; ///< the ringing note's is 0.2
    };

    const Case cases[] = {
        {45, 50, 0.08}, {45, 52, 0.08}, {45, 54, 0.08}, {43, 52, 0.08}, {48, 55, 0.1},
    };

    for (const auto& c : cases)
    {
        const auto input = pickedOverRinging(c.ringing, c.picked, c.amplitude);
        const double took = secondsUntilPlayed(input, 0.6, c.picked);
        EXPECT_GE(took, 0.0) << c.picked << " over " << c.ringing << " at " << c.amplitude;
        EXPECT_LE(took, 0.042) << c.picked << " over " << c.ringing << " at " << c.amplitude;
    }
}

TEST_F(ModelPlayerTest, NotePickedOverARingingBassHoldsUntilTheNextPick)
{
    useBank(sineBank(28, 100, 3));

    // A treble note picked over a bass that rings on, the detector reading
    // the bass all along: nothing else is picked, so the treble note plays
    // on for as long as it sounds, not only for the first moments after it
    // was taken.
    struct Case
    {
        int ringing, picked;
        double amplitude; ///< the ringing note's is 0.2
    };

    const Case cases[] = {
        {45, 52, 0.09},
        {43, 50, 0.09},
        {45, 64, 0.09},
        {45, 64, 0.12},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.9 * fs), 0.0);
        addString(input, c.ringing, 0.1, 1.9, 0.2);
        addString(input, c.picked, 0.6, 1.9, c.amplitude);
        int off = 0;
        const int played = blocksPlayed(input, 0.7, 1.8, c.picked, off);
        EXPECT_LE(off, played / 10) << c.picked << " over " << c.ringing << " at " << c.amplitude << ": " << off
                                    << " of " << played << " blocks off";
    }
}

TEST_F(ModelPlayerTest, BassStruckAgainWithANoteOverItPlaysOnOnceThatNoteIsDamped)
{
    useBank(sineBank(28, 100, 3));

    // The bass struck again, its odd partials weaker, with a softer note
    // less than an octave over it that is damped soon after: the detector
    // reads the bass all along, and once the bass alone holds the frame
    // the note over it has gone.
    struct Case
    {
        int bass, picked;
        double amplitude; ///< the bass's is 0.2
    };

    const Case cases[] = {
        {45, 52, 0.08},
        {45, 51, 0.08},
        {43, 50, 0.1},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double struck = 0.5, damped = 0.8;
        auto input = harmonicTone(1.6, keyHz(c.bass),
                                  [&](int h, double t)
                                  {
                                      const double level = 0.2 * std::min(1.0, (t - 0.1) / 0.002);
                                      return t < 0.1 ? 0.0 : t < struck || h % 2 == 0 ? level : 0.5 * level;
                                  });
        std::uint32_t noise = 12345;
        addPicked(input,
                  harmonicTone(1.6 - struck, keyHz(c.picked),
                               [&](int, double t)
                               {
                                   return c.amplitude * std::min(1.0, t / 0.002) *
                                          (t < damped - struck ? 1.0 : std::exp(-(t - damped + struck) / 0.005));
                               }),
                  struck, noise);
        int off = 0;
        const int played = blocksPlayed(input, 1.0, 1.55, c.bass, off);
        EXPECT_LE(off, played / 10) << c.bass << " under " << c.picked << " at " << c.amplitude << ": " << off << " of "
                                    << played << " blocks off the bass";
    }
}

TEST_F(ModelPlayerTest, BassStruckAgainUnderTheNotePlayedOverItPlaysOnOnceTheNoteStruckWithItIsDamped)
{
    useBank(sineBank(28, 100, 3));

    // A note picked over a ringing bass plays while the detector reads the
    // bass. Then the bass is struck again, its odd partials weaker, with a
    // softer note over the one played, less than an octave over the bass,
    // and both notes are damped soon after: once the bass alone holds the
    // frame, the note struck with it has gone.
    struct Case
    {
        int bass, played, struck;
        double amplitude; ///< of the note struck with the bass; the bass's is 0.2
    };

    const Case cases[] = {
        {40, 45, 49, 0.1},
        {40, 43, 50, 0.08},
        {38, 41, 47, 0.1},
        {45, 48, 53, 0.12},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double picked = 0.3, again = 0.6, damped = 0.7;
        auto fading = [](double level, double until)
        {
            return [level, until](int, double t)
            { return level * std::min(1.0, t / 0.002) * (t < until ? 1.0 : std::exp(-(t - until) / 0.005)); };
        };
        auto input = harmonicTone(1.4, keyHz(c.bass),
                                  [&](int h, double t)
                                  {
                                      const double level = 0.2 * std::min(1.0, (t - 0.1) / 0.002);
                                      return t < 0.1 ? 0.0 : t < again || h % 2 == 0 ? level : 0.5 * level;
                                  });
        std::uint32_t noise = 12345;
        addPicked(input, harmonicTone(1.4 - picked, keyHz(c.played), fading(0.1, again - picked)), picked, noise);
        addPicked(input, harmonicTone(1.4 - again, keyHz(c.struck), fading(c.amplitude, damped - again)), again, noise);
        int off = 0;
        const int played = blocksPlayed(input, damped + 0.03, again + 0.3, c.bass, off);
        EXPECT_LE(off, played / 10) << c.bass << " struck again with " << c.struck << " under " << c.played << ": "
                                    << off << " of " << played << " blocks off the bass";
    }
}

TEST_F(ModelPlayerTest, NoteReadFromWhatRoseOverARingingBassGivesWayToTheBassOnceDamped)
{
    useBank(sineBank(28, 100, 3));

    // A softer note picked a fifth over a ringing bass, which the rise of
    // the spectrum reads while the detector keeps reading the bass, is then
    // damped: once the bass alone holds the frame, the bass plays.
    struct Case
    {
        int bass, picked;
        double amplitude; ///< the bass's is 0.3
        double damped;    ///< seconds; picked at 0.4
    };

    const Case cases[] = {
        {40, 47, 0.11, 0.6},
        {45, 52, 0.11, 0.5},
        {45, 52, 0.11, 0.7},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.4 * fs), 0.0);
        addString(input, c.bass, 0.0, 1.4, 0.3);
        addString(input, c.picked, 0.4, c.damped, c.amplitude);
        int off = 0;
        const int played = blocksPlayed(input, c.damped + 0.15, 1.3, c.bass, off);
        EXPECT_LE(off, played / 10) << c.picked << " over " << c.bass << " damped at " << c.damped << ": " << off
                                    << " of " << played << " blocks off the bass";
    }
}

TEST_F(ModelPlayerTest, TwelfthOrOctavePickedOverARingingBassPlays)
{
    useBank(sineBank(28, 100, 3));

    // A bass rings on steadily; the pick over it brings only its harmonics
    // on the picked note's, the picked note's own. It plays for as long as
    // a fingerpicked note lasts before the next, while the bass's period
    // still holds the whole frame.
    struct Case
    {
        int bass;
        int multiple;     ///< of the bass's frequency, the note picked
        double amplitude; ///< of the picked note's partials, the bass's are 0.15
    };

    const Case cases[] = {{45, 3, 0.8}, {48, 3, 0.5}, {45, 2, 0.2}, {43, 2, 0.25}, {45, 4, 0.5}, {43, 4, 0.4}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double f = keyHz(c.bass);
        const int picked = c.bass + static_cast<int>(std::lround(12.0 * std::log2(c.multiple)));
        process(harmonicTone(0.5, f, [](int, double) { return 0.15; }));
        const auto over = harmonicTone(
            0.3, f,
            [&c](int h, double t) { return 0.15 + (h % c.multiple == 0 ? c.amplitude * std::exp(-t / 0.5) : 0.0); });
        double t = 0.0;
        int played = 0, off = 0;
        process(over,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < 0.06 || t > 0.22)
                        return;

                    ++played;
                    off += player.getCurrentNote() - player.getShift() != picked ? 1 : 0;
                });
        EXPECT_LE(off, played / 10) << picked << " over " << c.bass << ": " << off << " of " << played << " blocks off";
    }
}

TEST_F(ModelPlayerTest, BassStruckAgainBrighterOnItsFourthPartialKeepsItsNote)
{
    useBank(sineBank(28, 100, 3));

    // A2 struck again: its 4th and 8th partials rise the most, the rise
    // alone reads A4, but the pick damps its other partials as it strikes,
    // which a bass ringing under a new A4 would keep.
    const double f = keyHz(45);
    process(harmonicTone(0.5, f, [](int, double) { return 0.15; }));
    const auto again = harmonicTone(0.3, f,
                                    [](int h, double t) {
                                        return h % 4 == 0 ? 0.15 + 0.6 * std::exp(-t / 0.5)
                                                          : 0.15 * (1.0 - 0.5 * std::min(1.0, t / 0.002));
                                    });
    int raised = 0;
    process(again, [&] { raised += player.getCurrentNote() - player.getShift() == 69.0 ? 1 : 0; });
    EXPECT_EQ(raised, 0);
}

TEST_F(ModelPlayerTest, RunUnderARingingNoteTakesInItsEstimatesBeforeThePicksEstimatesCount)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings and D4 is picked over it (a burst of noise for the pick). Its
    // first readings come before the pick's estimates count; each more
    // confident than the one before, they are the new note's, and the run's
    // first late estimate completes it. At about one confidence (a strum's
    // strings still joining) or without them, the run has its estimates to go.
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> early;
        bool starts;
    };

    const Case cases[] = {
        {"read more clearly with every estimate", {{62.03, 0.55}, {62.0, 0.64}, {61.98, 0.72}}, true},
        {"read at about one confidence", {{62.03, 0.7}, {62.0, 0.72}, {61.98, 0.74}}, false},
        {"not read before", {}, false},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = ringingUnderNoisePick(keyHz(57));
        const auto pick = static_cast<std::size_t>(pickAt * fs);
        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        double left = 0.0, right = 0.0;

        for (std::size_t i = pick; i < input.size() && !player.isNotePending(); ++i)
            player.processBlock(&input[i], &left, &right, 1);

        ASSERT_TRUE(player.isNotePending()) << c.what;

        for (const auto& [p, confidence] : c.early)
            player.trackNote(p, confidence, false);

        player.trackNote(62.01, 0.76, true);
        EXPECT_EQ(!player.isNotePending(), c.starts) << c.what;

        if (c.starts)
        {
            EXPECT_EQ(player.getCurrentNote() - player.getShift(), 62.0) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, BassRingingFarBelowAPlayedNoteLeavesItsTrackedFrequency)
{
    useBank(sineBank(28, 100, 3));

    // B4 picked over a bass three octaves and about two semitones below,
    // which rings on as loud or louder: the detector reads the bass surely,
    // and folded onto B4's octave it lies two semitones off. While B4 plays,
    // the tracked frequency stays on it.
    struct Case
    {
        const char* what;
        int bass;
        double amplitude; ///< of B4 (the bass at 0.2)
    };

    const Case cases[] = {
        {"C2 under a B4 as loud", 36, 0.2},  {"C#2 under a B4 as loud", 37, 0.2}, {"D2 under a B4 as loud", 38, 0.2},
        {"D2 under a quieter B4", 38, 0.12}, {"C2 under a quiet B4", 36, 0.08},   {"D2 under a quiet B4", 38, 0.08},
    };

    for (const auto& c : cases)
    {
        const auto input = pickedOverRinging(c.bass, 71, c.amplitude);
        double t = 0.0;
        int played = 0, off = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < pickAt + 0.1 || player.getCurrentNote() - player.getShift() != 71)
                        return;

                    ++played;
                    off += std::abs(test::semitonesBetween(lastTracked, keyHz(71))) > 0.5 ? 1 : 0;
                });

        EXPECT_GT(played, 0) << c.what;
        EXPECT_EQ(off, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, BassRingingThreeOctavesBelowANoteInItsAttackLeavesItsTrackedFrequency)
{
    useBank(sineBank(28, 100, 3));

    // E4, then B4 picked in its place over a bass three octaves and two or
    // three semitones below that rang quietly under E4; B4 dies fast, so
    // within its attack the detector reads the bass surely, some two
    // semitones off B4 folded onto its octave. That is no bend of B4, and the
    // tracked frequency stays on it.
    struct Case
    {
        const char* what;
        int bass;
        double bassLevel;
        double decay; ///< seconds, of B4
    };

    const Case cases[] = {
        {"C#2, B4 gone in 20 ms", 37, 0.1, 0.02},
        {"C#2, louder, B4 gone in 30 ms", 37, 0.15, 0.03},
        {"D2, B4 gone in 20 ms", 38, 0.1, 0.02},
        {"D2, louder, B4 gone in 30 ms", 38, 0.15, 0.03},
        {"C#2, quieter, B4 gone in 20 ms", 37, 0.06, 0.02},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.1 * fs), 0.0);
        addString(input, 64, 0.1, pickAt, 0.2);
        addString(input, c.bass, 0.1, 1.1, c.bassLevel);
        std::uint32_t noise = 12345;
        addPicked(input, test::pluckedTone(fs, 0.5, keyHz(71), 0.4, c.decay, 0.0), pickAt, noise);
        double t = 0.0;
        int played = 0, off = 0, bassRead = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const auto& d = player.getPitchDetector();

                    if (t < pickAt || t > pickAt + ModelPlayer::attackTime ||
                        player.getCurrentNote() - player.getShift() != 71)
                        return;

                    ++played;
                    bassRead +=
                        d.getConfidence() >= 0.8 && test::semitonesBetween(d.getFrequency(), keyHz(71)) < -30.0 ? 1 : 0;
                    off += std::abs(test::semitonesBetween(lastTracked, keyHz(71))) > 0.5 ? 1 : 0;
                });

        // The fixture does what it is for: B4 plays while the bass is read
        // surely.
        EXPECT_GT(played, 0) << c.what;
        EXPECT_GT(bassRead, 0) << c.what;
        EXPECT_EQ(off, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, QuietNotePickedUnderALoudOneThatRingsOnPlays)
{
    useBank(sineBank(28, 100, 3));

    // A loud note rings on at full level while a quiet one is picked under
    // it, too softly for any rise of the level; the estimates keep reading
    // the loud note, or an octave under it read on the quiet note's period.
    struct Case
    {
        int loud, quiet;
        double level; ///< the quiet note's
    };

    const Case cases[] = {{64, 62, 0.03}, {57, 52, 0.03}, {62, 55, 0.02}, {59, 64, 0.03},
                          {66, 54, 0.04}, {64, 52, 0.04}, {69, 57, 0.04}};
    const double quietAt = 0.5;

    for (const auto& c : cases)
    {
        int off = 0;
        const int played =
            blocksPlayedOver({{loudRingingOn(1.0, c.loud), 0.1}, {quietTone(0.6, c.quiet, c.level), quietAt}}, 1.1,
                             quietAt + 0.1, quietAt + 0.5, c.quiet, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.quiet << " under " << c.loud;
    }
}

TEST_F(ModelPlayerTest, QuietNotePickedUnderALoudOneKeepsPlayingAsTheTwoFallTogether)
{
    useBank(sineBank(28, 100, 3));

    // The loud note falls away under the quiet one picked a fifth under
    // it, and the estimates read the period the two share, below both.
    struct Case
    {
        int loud, quiet;
        double fall; ///< seconds the loud note takes to fall by 1/e
    };

    const Case cases[] = {{62, 55, 0.15}, {64, 57, 0.15}, {60, 53, 0.2}, {67, 60, 0.15}};
    const double quietAt = 0.5;

    for (const auto& c : cases)
    {
        int off = 0;
        const int played = blocksPlayedOver(
            {{loudFalling(1.1, c.loud, quietAt - 0.1, c.fall), 0.1}, {quietTone(0.7, c.quiet, 0.03), quietAt}}, 1.2,
            quietAt + 0.1, quietAt + 0.6, c.quiet, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.quiet << " under " << c.loud;
    }
}

TEST_F(ModelPlayerTest, QuietNotePickedAFifthOverAFallingLoudOnePlaysOverThePeriodTheyShare)
{
    useBank(sineBank(28, 100, 3));

    // A quiet note a fifth over a loud one that falls away fast: the
    // estimates read the period the two share, an octave under the loud
    // note, which sounds no note of its own.
    struct Case
    {
        int loud, quiet;
        double level; ///< the quiet note's
    };

    const Case cases[] = {{52, 59, 0.03}, {57, 64, 0.03}, {52, 59, 0.015}, {52, 59, 0.008}};
    const double quietAt = 0.5;

    for (const auto& c : cases)
    {
        int off = 0;
        const int played = blocksPlayedOver(
            {{loudFalling(1.1, c.loud, quietAt - 0.1, 0.1), 0.1}, {quietTone(0.7, c.quiet, c.level), quietAt}}, 1.2,
            quietAt + 0.2, quietAt + 0.6, c.quiet, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.quiet << " at " << c.level << " over " << c.loud;
    }
}

TEST_F(ModelPlayerTest, NextQuietNotePickedUnderTheSameLoudOnePlays)
{
    useBank(sineBank(28, 100, 3));

    // Two quiet notes in turn under a loud one that rings on at full level.
    struct Case
    {
        int loud, first, second;
    };

    const Case cases[] = {{64, 62, 59}, {57, 52, 60}, {62, 55, 59}};
    const double firstAt = 0.5, secondAt = 0.8;

    for (const auto& c : cases)
    {
        const auto first = harmonicTone(secondAt - firstAt, keyHz(c.first),
                                        [&](int, double t) {
                                            return 0.03 * std::min({1.0, t / 0.01, (secondAt - firstAt - t) / 0.005});
                                        });
        int off = 0;
        const int played = blocksPlayedOver(
            {{loudRingingOn(1.2, c.loud), 0.1}, {first, firstAt}, {quietTone(0.5, c.second, 0.03), secondAt}}, 1.3,
            secondAt + 0.1, secondAt + 0.4, c.second, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.first << " then " << c.second << " under " << c.loud;
    }
}

TEST_F(ModelPlayerTest, NoteTakenFarOverARingingBassOnASmallerRiseHolds)
{
    useBank(sineBank(28, 100, 3));

    // G2 rings; A3 comes in too softly for the level rule, a smaller rise.
    // Once the estimate and what rose agree on A3, it is taken; the readings
    // on the period the two share (D2, 19 under A3) that follow are not a
    // new note on that rise.
    struct Case
    {
        double bass;  ///< amplitude of G2's partials
        double added; ///< of A3's
        double swell; ///< seconds A3 rises for
    };

    const Case cases[] = {{0.25, 0.16, 0.003}, {0.25, 0.16, 0.015}, {0.28, 0.18, 0.003}, {0.28, 0.18, 0.015}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        process(harmonicTone(0.5, keyHz(43), [&c](int, double) { return c.bass; }));
        auto over = harmonicTone(0.3, keyHz(43), [&c](int, double) { return c.bass; });
        const auto added = harmonicTone(
            0.3, keyHz(57), [&c](int, double t) { return c.added * std::min(1.0, t / c.swell) * std::exp(-t / 0.5); });

        for (std::size_t i = 0; i < over.size(); ++i)
            over[i] += added[i];

        double t = 0.0;
        int played = 0, off = 0;
        process(over,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < 0.06 || t > 0.14)
                        return;

                    ++played;
                    off += player.getCurrentNote() - player.getShift() != 57.0 ? 1 : 0;
                });
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << "A3 at " << c.added << " over G2 at " << c.bass << ", swelling for " << c.swell << " s";
    }
}

TEST_F(ModelPlayerTest, QuietNotePickedAnOctaveUnderALoudOneDampedAtItsPickPlaysSoon)
{
    useBank(sineBank(28, 100, 3));

    // The loud note is damped as the quiet one is picked an octave under
    // it, with weak odd partials of its own: the estimates read the quiet
    // note surely at once, and the guard that keeps the loud note's octave
    // against a sub-octave it grew lets go as the loud note falls away.
    // The quiet note has sounded since those readings began.
    struct Case
    {
        int loud;
        double fall;  ///< seconds the loud note takes to fall by 1/e
        double level; ///< the quiet note's
    };

    const Case cases[] = {{61, 0.02, 0.02}, {57, 0.02, 0.04}, {64, 0.02, 0.04}};
    const double quietAt = 0.5;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.2 * fs), 0.0);
        addAt(input, loudFalling(1.0, c.loud, quietAt - 0.1, c.fall), 0.1);
        addAt(input,
              harmonicTone(0.6, keyHz(c.loud - 12),
                           [&](int h, double t)
                           { return (h % 2 == 1 && h > 1 ? 0.2 : 1.0) * c.level * std::min(1.0, t / 0.005) / h; }),
              quietAt);

        const double took = secondsUntilPlayed(input, quietAt, c.loud - 12);
        EXPECT_GT(took, 0.0) << c.loud - 12 << " under " << c.loud;
        EXPECT_LT(took, 0.068) << c.loud - 12 << " under " << c.loud;
    }
}

TEST_F(ModelPlayerTest, QuietNoteAnOctaveOverALoudOneOnceReadUnderItPlaysOnceTheLoudOneIsGone)
{
    useBank(sineBank(28, 100, 3));

    // The loud note was read once on its sub-octave (a burst of it while it
    // rang), so its readings an octave up count as its own partial; then it
    // is damped as a quiet note is picked an octave over it. Once only the
    // quiet note's period holds the frame and the level has fallen far
    // under the loud note's, the loud note's partials under it are gone and
    // the quiet note plays.
    struct Case
    {
        int loud;
        double level; ///< the quiet note's
    };

    const Case cases[] = {{57, 0.02}, {52, 0.03}, {60, 0.02}, {64, 0.03}};
    const double quietAt = 0.6;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.2 * fs), 0.0);
        addAt(input, loudFalling(1.0, c.loud, quietAt - 0.1, 0.03), 0.1);
        addAt(input,
              harmonicTone(0.06, keyHz(c.loud - 12),
                           [](int h, double t)
                           { return h == 1 ? 0.3 * std::min(1.0, std::min(t, 0.06 - t) / 0.005) : 0.0; }),
              0.35);
        addAt(input, quietTone(0.6, c.loud + 12, c.level), quietAt);

        int off = 0;
        const int played = blocksPlayed(input, quietAt + 0.35, quietAt + 0.55, c.loud + 12, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.loud + 12 << " over " << c.loud;
    }
}

} // namespace
} // namespace quarnorvel

#include "tests/product/violin/ModelPlayerFixture.h"

namespace quarnorvel
{
namespace
{

using namespace playertest;

/** A plucked tone is tracked to its note in the right octave. */
TEST_F(ModelPlayerTest, TracksPluckedTonesToTheirNotes)
{
    useBank(sineBank(28, 100, 3));

    const int notes[] = {40, 45, 47, 50, 55, 59, 62, 64, 69, 76};

    for (int note : notes)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        process(test::pluckedTone(fs, 0.6, f));

        EXPECT_EQ(player.getCurrentNote(), note) << "played " << note;
        EXPECT_EQ(player.getShift(), 0.0) << note;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, f), 0.0, 0.1) << note;
        EXPECT_GT(player.getConfidenceDisplay(), 0.86) << note;
    }
}

TEST_F(ModelPlayerTest, LowStringIsFoldedIntoTheDefaultRange)
{
    // Without a bank the range is 55..100: a 110 Hz string plays note 57,
    // while the tracked frequency stays at the string's pitch.
    process(test::pluckedTone(fs, 0.5, 110.0));
    EXPECT_EQ(player.getCurrentNote(), 57.0);
    EXPECT_EQ(player.getShift(), 12.0);
    EXPECT_NEAR(lastTracked, 110.0, 0.5);
    EXPECT_EQ(player.getDisplayedNote(), 57.0);
}

TEST_F(ModelPlayerTest, SlowBendIsFollowedWithoutChangingTheNote)
{
    useBank(sineBank(28, 100, 3));

    // 220 Hz, then a slow bend of one semitone over 300 ms, held.
    auto oneSemitone = [](double t)
    {
        const double up = std::clamp((t - 0.4) / 0.3, 0.0, 1.0);
        return 220.0 * std::pow(2.0, up / 12.0);
    };

    process(test::pluckedTone(fs, 1.2, oneSemitone, 0.3, 3.0));
    EXPECT_EQ(player.getCurrentNote(), 57.0);
    EXPECT_TRUE(player.isFollowingBend());
    EXPECT_NEAR(player.getBendTarget(), 0.875, 0.05); // (0.5 + 0.5 x 0.75) x 1
    EXPECT_NEAR(player.getBend(), 0.875, 0.05);
    EXPECT_NEAR(player.getBendDisplay(), 100.0, 5.0);

    // Two semitones are followed in full and still do not change the note.
    player.prepare(fs);
    process(std::vector<double>(4800, 0.0));
    auto twoSemitones = [](double t)
    {
        const double up = std::clamp((t - 0.4) / 0.6, 0.0, 1.0);
        return 220.0 * std::pow(2.0, 2.0 * up / 12.0);
    };

    double lowestNote = 1000, highestNote = -1000;
    process(test::pluckedTone(fs, 1.5, twoSemitones, 0.3, 3.0),
            [&]
            {
                if (player.getCurrentNote() >= 0)
                {
                    lowestNote = std::min(lowestNote, player.getCurrentNote());
                    highestNote = std::max(highestNote, player.getCurrentNote());
                }
            });

    EXPECT_EQ(lowestNote, 57.0);
    EXPECT_EQ(highestNote, 57.0);
    EXPECT_NEAR(player.getBend(), 2.0, 0.1);
    EXPECT_NEAR(player.getBendDisplay(), 200.0, 10.0);

    // Without bend following the held bend becomes the next note.
    player.prepare(fs);
    player.setBendEnabled(false);
    process(std::vector<double>(4800, 0.0));
    process(test::pluckedTone(fs, 1.2, oneSemitone, 0.3, 3.0));
    EXPECT_EQ(player.getCurrentNote(), 58.0);
    EXPECT_FALSE(player.isFollowingBend());
    EXPECT_EQ(player.getBendTarget(), 0.0);
    EXPECT_NEAR(player.getBend(), 0.0, 1e-3);
}

TEST_F(ModelPlayerTest, SharpAttackSettlesOnItsNote)
{
    useBank(sineBank(28, 100, 3));

    // A palm-muted G2 picked while a lower string rings starts 70 cents
    // sharp and settles within 60 ms: the note is the one it settles on, not
    // the semitone above played as a bend down.
    for (const double ringing : {82.41, 110.0})
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 0.6, ringing, 0.15, 0.3, 0.0);
        const auto picked = test::pluckedTone(
            fs, 0.3, [](double t) { return 98.0 * std::pow(2.0, 0.7 * std::exp(-t / 0.02) / 12.0); }, 0.3, 0.3, 0.3);

        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] += picked[i];

        process(input);
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), 43.0) << ringing;
        EXPECT_FALSE(player.isFollowingBend()) << ringing;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, 98.0), 0.0, 0.1) << ringing;
    }
}

TEST_F(ModelPlayerTest, HammerOnBecomesALegatoNoteChange)
{
    useBank(sineBank(28, 100, 3));

    // 220 Hz, then three semitones up without a new pick.
    auto hammer = [](double t) { return t < 0.5 ? 220.0 : 220.0 * std::pow(2.0, 3.0 / 12.0); };
    int firstVoice = -2;
    process(test::pluckedTone(fs, 1.0, hammer, 0.3, 3.0),
            [&]
            {
                if (firstVoice == -2 && player.getCurrentNote() >= 0)
                    firstVoice = player.getCurrentVoice();
            });

    EXPECT_EQ(player.getCurrentNote(), 60.0);
    EXPECT_NE(player.getCurrentVoice(), firstVoice);
    EXPECT_TRUE(player.getVoice(firstVoice).releasing || !player.getVoice(firstVoice).active);

    // No glide over three semitones: the new voice starts on its note.
    const auto& v = player.getVoice(player.getCurrentVoice());
    EXPECT_EQ(v.glideCoefficient, 0.0);
    EXPECT_NEAR(lastTracked, 220.0 * std::pow(2.0, 3.0 / 12.0), 1.0);
}

TEST_F(ModelPlayerTest, HammerOnAToneUpRightAfterThePickMovesTheNoteSoon)
{
    useBank(sineBank(28, 100, 3));

    // A3, then a whole tone up without a new pick while A3 is still in its
    // attack, as in a fast run: the played note follows within a few
    // estimates.
    for (const double at : {0.04, 0.045})
    {
        SCOPED_TRACE(testing::Message() << "hammer at " << at);
        player.prepare(fs);
        process(std::vector<double>(static_cast<std::size_t>(0.2 * fs), 0.0));
        auto hammer = [at](double t) { return t < at ? keyHz(57) : keyHz(59); };
        const double moved = secondsUntilPlayed(test::pluckedTone(fs, 0.3, hammer, 0.3, 3.0), 0.1 + at, 59.0);
        ASSERT_GT(moved, 0.0);
        EXPECT_LT(moved, 0.035);
    }
}

TEST_F(ModelPlayerTest, HammerOnASemitoneAwayMovesTheNoteOnceItsPeriodHoldsTheFrame)
{
    useBank(sineBank(28, 100, 3));

    // A3, then a semitone up or down without a pick, alone or over a quieter
    // string ringing on: the note moves within a few estimates of the
    // frame repeating at the new period, not after the median of the
    // estimates has settled there.
    struct Case
    {
        const char* what;
        double semitones;
        double ringing; ///< of a string at 165 Hz
    };

    const Case cases[] = {{"a semitone up", 1.0, 0.0},
                          {"a semitone down", -1.0, 0.0},
                          {"a semitone up over a ringing string", 1.0, 0.1},
                          {"a semitone down over a ringing string", -1.0, 0.1}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double to = keyHz(57) * std::pow(2.0, c.semitones / 12.0);
        auto input = test::pluckedTone(
            fs, 0.8, [&](double s) { return s < 0.4 ? keyHz(57) : to; }, 0.3, 3.0);
        const auto ringing = test::pluckedTone(fs, 0.8, 165.0, c.ringing, 1.0);

        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] += ringing[i];

        // The tone starts after 0.1 s of silence: the change is at 0.5 s.
        const double moved = secondsUntilPlayed(input, 0.5, 57.0 + c.semitones);
        ASSERT_GT(moved, 0.0) << c.what;
        EXPECT_LT(moved, 0.03) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteHeldOffItsEstimatesMovesSoonAndWithoutAGlide)
{
    useBank(sineBank(28, 100, 3));

    // 220 Hz, then another note without a pick: a missed pick, or a start
    // taken on a ringing dyad's common period. Out of a bend's reach the
    // note moves within 50 ms of the change, the tracked frequency with it,
    // also while a quieter note rings on and keeps the confidence low.
    struct Case
    {
        const char* what;
        double semitones;
        double ringing; ///< Hz, 0 for none
        double level;   ///< of the ringing note
    };

    const Case cases[] = {{"a fourth up", 5.0, 0.0, 0.0},
                          {"a fifth down", -7.0, 0.0, 0.0},
                          {"an octave up", 12.0, 0.0, 0.0},
                          {"a fifth down over a ringing A2", -7.0, 110.0, 0.2},
                          {"a minor third up over a ringing G3", 3.0, 196.0, 0.2}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double to = 220.0 * std::pow(2.0, c.semitones / 12.0);
        const int target = 57 + static_cast<int>(c.semitones);
        double moved = -1.0;
        double trackedWhenMoved = 0.0;
        double t = 0.0;
        auto input = test::pluckedTone(
            fs, 1.0, [&](double s) { return s < 0.5 ? 220.0 : to; }, 0.3, 3.0);

        if (c.ringing > 0.0)
        {
            const auto ringing = test::pluckedTone(fs, 1.0, c.ringing, c.level, 3.0);

            for (std::size_t i = 0; i < input.size(); ++i)
                input[i] += ringing[i];
        }

        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (moved < 0.0 && player.getCurrentNote() - player.getShift() == target)
                    {
                        moved = t;
                        trackedWhenMoved = lastTracked;
                    }
                });

        ASSERT_GT(moved, 0.0) << c.what;
        EXPECT_LT(moved - 0.6, 0.05) << c.what;
        EXPECT_NEAR(test::semitonesBetween(trackedWhenMoved, to), 0.0, 0.5) << c.what;
    }
}

TEST_F(ModelPlayerTest, NewPickRestartsTheNote)
{
    useBank(sineBank(28, 100, 3));
    player.setAttackMs(40.0);
    auto first = test::pluckedTone(fs, 0.4, 196.0, 0.3, 0.2);
    auto second = test::pluckedTone(fs, 0.4, 293.66, 0.3, 1.5, 0.0);
    first.insert(first.end(), second.begin(), second.end());
    process(first);
    EXPECT_EQ(player.getCurrentNote(), 62.0);
    EXPECT_FALSE(player.isNotePending());

    // Started as a new note (pick attack), not as a legato change.
    const auto& v = player.getVoice(player.getCurrentVoice());
    EXPECT_DOUBLE_EQ(v.attackStep, 1.0 / (fs * (0.012 + 0.04)));
}

TEST_F(ModelPlayerTest, NoteStartedAnOctaveBelowItsConfidentEstimatesSoonMovesToThem)
{
    useBank(sineBank(28, 100, 3));

    // A low note rising over 10 ms out of silence: the octave check, on the
    // short window after the pick, finds the odd harmonics of half the note
    // and starts it an octave low, while every confident estimate reads the
    // note itself.
    const int notes[] = {50, 52, 55};

    for (int note : notes)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const auto tone =
            harmonicTone(0.3, f, [](int, double t) { return 0.3 * std::min(1.0, t / 0.01) * std::exp(-t / 1.0); });

        const double started = secondsUntilPlayed(tone, 0.0, note);
        EXPECT_GT(started, 0.0) << note;
        EXPECT_LT(started, 0.035) << note;
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), note) << note;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, f), 0.0, 0.1) << note;
    }
}

TEST_F(ModelPlayerTest, StartTheCheckLoweredMovesBackOnceConfidentEstimatesReadItsNote)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // After silence, a tone with odd partials an octave below its estimates
    // starts where the octave check puts it, an octave below the start's
    // reading. Two confident estimates on the note of that reading move it
    // back: for a reading between two semitones (a distorted attack reads
    // flat or sharp), on the semitone it leans towards as well.
    struct Case
    {
        const char* what;
        double start;    ///< the two estimates that start the note
        double settled;  ///< the confident estimates after it
        double expected; ///< note played after them
    };

    const Case cases[] = {
        {"read on its semitone, settles there", 57.05, 57.0, 57.0},
        {"read on its semitone, a semitone up", 57.05, 58.0, 45.0},
        {"read flat, settles a semitone up", 56.42, 57.0, 57.0},
        {"read flat, settles on the semitone read", 56.42, 56.0, 56.0},
        {"read flat, a semitone down", 56.42, 55.0, 44.0},
        {"read sharp, settles a semitone down", 57.6, 57.0, 57.0},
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
                input[i] += attack * 0.3 * (h % 2 == 1 ? 0.5 : 1.0) / h * std::sin(twoPi * h * 110.0 * t);
        }

        double left = 0.0, right = 0.0;
        std::size_t i = 0;

        for (; i < input.size() && player.getOnsetDetector().getHoldOff() <= 0.0; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        for (const std::size_t end = i + static_cast<std::size_t>(0.012 * fs); i < end; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        ASSERT_TRUE(player.isNotePending()) << c.what;
        player.trackNote(c.start, 0.9, true);
        player.trackNote(c.start, 0.9, true);
        ASSERT_FALSE(player.isNotePending()) << c.what;
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), std::round(c.start) - 12.0) << c.what;

        player.trackNote(c.settled, 0.95, true);
        player.trackNote(c.settled, 0.95, true);
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.expected) << c.what;
    }
}

TEST_F(ModelPlayerTest, RePickOfTheSoundingNoteIsFollowedWhileItWaits)
{
    useBank(sineBank(28, 100, 3));

    // A3 slowly bent up and held there, then picked again unbent: the
    // tracked frequency leaves the bend for A3 as soon as the estimates read
    // it, while the same note still waits after the pick.
    const double bends[] = {1.0, 2.0}; // semitones

    for (double bend : bends)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(
            fs, 0.8,
            [bend](double t) { return 220.0 * std::pow(2.0, std::clamp((t - 0.3) / 0.3, 0.0, 1.0) * bend / 12.0); },
            0.3, 0.5, 0.1);
        const auto repick = test::pluckedTone(fs, 0.3, 220.0, 0.3, 1.5, 0.9);
        input.resize(repick.size(), 0.0);

        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] += repick[i];

        double t = 0.0;
        double bentBefore = 0.0;
        double waiting = 0.0; ///< semitones off A3 in the last block of the wait
        bool otherNote = false;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const double fromA3 = test::semitonesBetween(lastTracked, 220.0);

                    if (t < 0.9)
                        bentBefore = fromA3;
                    else if (player.isNotePending())
                        waiting = fromA3;

                    otherNote = otherNote || (t > 0.2 && player.getCurrentNote() - player.getShift() != 57.0);
                });

        EXPECT_GT(bentBefore, 0.8 * bend) << bend;
        EXPECT_FALSE(otherNote) << bend;
        EXPECT_LT(std::abs(waiting), 0.5 * bend) << bend;
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << bend;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, 220.0), 0.0, 0.1) << bend;
    }
}

TEST_F(ModelPlayerTest, PickUnderARingingNoteStartsTheNewNote)
{
    useBank(sineBank(28, 100, 3));

    struct Case
    {
        const char* what;
        double ringing; ///< Hz, picked 0.5 s before
        double level;   ///< of the ringing note when the new one comes
        double picked;  ///< Hz
        int note;
    };

    const Case cases[] = {
        {"D4 over a ringing G3", 196.0, 0.7, 293.66, 62},
        {"G3 over a ringing D3 at half level", 146.83, 0.5, 196.0, 55},
        {"G3 over an as loud D3", 146.83, 1.0, 196.0, 55},
        {"C3 over an as loud A2", 110.0, 1.0, 130.81, 48},
        {"D3 over an as loud A2", 110.0, 1.0, 146.83, 50},
        {"A4 over a ringing A3", 220.0, 0.5, 440.0, 69},
        {"E3 over a ringing E2", 82.41, 0.5, 164.81, 52},
        {"A3 over a quiet ringing A2", 110.0, 0.3, 220.0, 57},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 1.0, c.ringing, 0.3 * c.level, 1.5, 0.0);
        const auto picked = test::pluckedTone(fs, 0.5, c.picked, 0.3, 1.5, 0.5);

        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] += picked[i];

        process(input);
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, c.picked), 0.0, 0.5) << c.what;
    }
}

TEST_F(ModelPlayerTest, PickUnderARingingNoteStartsFromARunOfCloseEstimatesWhateverTheirConfidence)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings; a pick (a burst of noise) comes, and 25 ms after it the
    // tracker gets these estimates of the new note. A confident one among the
    // less confident ones is part of the run, not the start of a new one; a
    // run an octave below the ringing note starts that note too (the noise
    // gives it partials of its own), one on it or an octave above it does not.
    // Readings of the ringing note inside the run neither count nor break it
    // while they are fewer than the run's own. A note started on its octave
    // above moves down once two confident estimates read it there, unless
    // that is the ringing note or the note was read on itself for a run. A
    // run that drifts onto the border between two semitones starts on the
    // one it ends nearer; the next estimate, read on the other, moves it
    // there. An attack whose pitch goes on rising the same way moves on to
    // the next semitone after three steady estimates there in its attack
    // time, not after two, nor back the other way; so does a start that
    // leans towards the next semitone (its octave below read in between),
    // not one that sits on its own. Estimates still rising past the midway
    // to it count towards those three; ones that hover there do not.
    // The ringing note at full level keeps the first estimates of a note
    // picked an octave below it under ringingConfidence (as read on a steel
    // string: 0.41, 0.48, then 0.58, 0.66): up to two such estimates, each
    // more confident than the one before, lead into the run. The period a
    // note picked a fifth above shares with the ringing one is read on at
    // about the same confidence and leads into nothing; nor do readings away
    // from the octave below. A run there whose estimates, led in or not,
    // each read more confidently than the one before from its first on
    // starts one estimate sooner; one that does not rise, or that rose for
    // longer than the lead takes in, has its whole run to go.
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> estimates; ///< semitones, confidence
        double note;                                      ///< played after the last one, -1 for still pending
    };

    const Case cases[] = {
        {"four less confident", {{59.0, 0.6}, {59.1, 0.7}, {59.05, 0.75}, {59.1, 0.7}}, 59.0},
        {"a confident one third", {{59.0, 0.6}, {59.1, 0.7}, {59.05, 0.9}, {59.1, 0.7}}, 59.0},
        {"a confident one second", {{59.0, 0.6}, {59.1, 0.9}, {59.05, 0.7}, {59.1, 0.7}}, 59.0},
        {"three less confident", {{59.0, 0.6}, {59.1, 0.7}, {59.05, 0.7}}, -1.0},
        {"a confident one last", {{59.0, 0.6}, {59.1, 0.7}, {59.05, 0.75}, {59.1, 0.9}}, 59.0},
        {"a confident one elsewhere", {{59.0, 0.6}, {59.1, 0.7}, {62.0, 0.9}, {59.1, 0.7}}, -1.0},
        {"an octave below", {{45.0, 0.6}, {45.1, 0.7}, {45.05, 0.75}, {45.1, 0.7}}, 45.0},
        {"on the ringing note", {{57.0, 0.6}, {57.1, 0.7}, {57.05, 0.75}, {57.1, 0.7}}, -1.0},
        {"an octave above", {{69.0, 0.6}, {69.1, 0.7}, {69.05, 0.75}, {69.1, 0.7}}, -1.0},
        {"the ringing note read inside it",
         {{59.0, 0.6}, {59.1, 0.7}, {57.0, 0.6}, {57.05, 0.65}, {59.05, 0.7}, {59.1, 0.7}},
         59.0},
        {"the ringing note read more often than it",
         {{59.0, 0.6}, {59.1, 0.7}, {57.0, 0.6}, {57.05, 0.65}, {57.1, 0.6}, {59.05, 0.7}, {59.1, 0.7}},
         -1.0},
        {"drifting onto the border, then read beyond it",
         {{59.3, 0.6}, {59.05, 0.7}, {58.8, 0.7}, {58.52, 0.7}, {58.03, 0.45}},
         58.0},
        {"drifting onto the border, then read back",
         {{59.3, 0.6}, {59.05, 0.7}, {58.8, 0.7}, {58.52, 0.7}, {58.9, 0.45}},
         59.0},
        {"rising over the border, then on to the next semitone",
         {{59.7, 0.6},
          {59.95, 0.7},
          {60.2, 0.7},
          {60.48, 0.7},
          {60.97, 0.45},
          {62.0, 0.75},
          {62.05, 0.72},
          {61.98, 0.78}},
         62.0},
        {"rising over the border, then two on the next semitone",
         {{59.7, 0.6}, {59.95, 0.7}, {60.2, 0.7}, {60.48, 0.7}, {60.97, 0.45}, {62.0, 0.75}, {62.05, 0.72}},
         61.0},
        {"rising over the border, then back under it",
         {{59.7, 0.6},
          {59.95, 0.7},
          {60.2, 0.7},
          {60.48, 0.7},
          {60.97, 0.45},
          {60.0, 0.75},
          {60.05, 0.72},
          {59.98, 0.78}},
         61.0},
        {"leaning to the next semitone, then on it",
         {{59.6, 0.6}, {59.8, 0.7}, {60.1, 0.7}, {60.38, 0.7}, {61.0, 0.75}, {49.0, 0.9}, {61.05, 0.72}, {60.98, 0.78}},
         61.0},
        {"leaning to the next semitone, then less surely on it",
         {{59.6, 0.6}, {59.8, 0.7}, {60.1, 0.7}, {60.38, 0.7}, {61.0, 0.65}, {61.05, 0.62}, {60.98, 0.68}},
         61.0},
        {"leaning to the next semitone, then on it under the least confidence",
         {{59.6, 0.6}, {59.8, 0.7}, {60.1, 0.7}, {60.38, 0.7}, {61.0, 0.55}, {61.05, 0.58}, {60.98, 0.56}},
         60.0},
        {"leaning to the next semitone, rising on past the midway, then on it",
         {{59.6, 0.6}, {59.8, 0.7}, {60.1, 0.7}, {60.38, 0.7}, {60.55, 0.7}, {61.0, 0.75}, {61.05, 0.72}},
         61.0},
        {"leaning to the next semitone, hovering past the midway, then on it",
         {{59.6, 0.6}, {59.8, 0.7}, {60.1, 0.7}, {60.38, 0.7}, {60.55, 0.7}, {60.58, 0.7}, {61.0, 0.75}, {61.05, 0.72}},
         60.0},
        {"leaning to the next semitone, rising on short of the midway, then on it",
         {{59.6, 0.6}, {59.8, 0.7}, {60.1, 0.7}, {60.38, 0.7}, {60.45, 0.7}, {61.0, 0.75}, {61.05, 0.72}},
         60.0},
        {"on its semitone, then on the next",
         {{59.8, 0.6}, {59.9, 0.7}, {60.0, 0.7}, {60.1, 0.7}, {61.0, 0.75}, {49.0, 0.9}, {61.05, 0.72}, {60.98, 0.78}},
         60.0},
        {"started an octave above, two confident below",
         {{71.0, 0.9}, {71.05, 0.92}, {59.0, 0.95}, {59.02, 0.95}},
         59.0},
        {"started an octave above, one confident below", {{71.0, 0.9}, {71.05, 0.92}, {59.0, 0.95}}, 71.0},
        {"started an octave above, two less confident below",
         {{71.0, 0.9}, {71.05, 0.92}, {59.0, 0.8}, {59.02, 0.8}},
         71.0},
        {"started an octave above the ringing note, two on it",
         {{69.0, 0.9}, {69.05, 0.92}, {57.0, 0.95}, {57.02, 0.95}},
         69.0},
        {"started an octave above and read there for a run, two below",
         {{71.0, 0.9},
          {71.05, 0.92},
          {71.0, 0.95},
          {71.0, 0.95},
          {71.0, 0.95},
          {71.0, 0.95},
          {71.0, 0.95},
          {71.0, 0.95},
          {71.0, 0.95},
          {71.0, 0.95},
          {59.0, 0.95},
          {59.02, 0.95}},
         71.0},
        {"two rising under the floor", {{45.0, 0.41}, {45.1, 0.48}, {45.05, 0.58}, {45.1, 0.66}}, 45.0},
        {"one under the floor", {{45.0, 0.49}, {45.1, 0.55}, {45.05, 0.6}, {45.1, 0.62}}, 45.0},
        {"three rising under the floor, one over", {{45.0, 0.3}, {45.1, 0.35}, {45.05, 0.4}, {45.1, 0.55}}, -1.0},
        {"read on at the same confidence",
         {{45.0, 0.46}, {45.1, 0.455}, {45.05, 0.47}, {45.1, 0.56}, {45.05, 0.62}},
         -1.0},
        {"away from the octave below", {{59.0, 0.41}, {59.1, 0.48}, {59.05, 0.58}, {59.1, 0.66}}, -1.0},
        {"two rising under the floor, then one over", {{45.0, 0.41}, {45.1, 0.48}, {45.05, 0.58}}, 45.0},
        {"one under the floor, then two over, rising", {{45.0, 0.49}, {45.1, 0.55}, {45.05, 0.6}}, 45.0},
        {"three over the floor, rising", {{45.0, 0.55}, {45.1, 0.6}, {45.05, 0.65}}, 45.0},
        {"three over the floor, not rising", {{45.0, 0.6}, {45.1, 0.7}, {45.05, 0.65}}, -1.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = ringingUnderNoisePick(220.0);
        const auto pick = static_cast<std::size_t>(pickAt * fs);
        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        // Up to 25 ms after the pick's onset, no further.
        runPastPick(input);

        ASSERT_TRUE(player.isNotePending()) << c.what;
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        for (const auto& [p, confidence] : c.estimates)
            player.trackNote(p, confidence, true);

        if (c.note < 0.0)
        {
            EXPECT_TRUE(player.isNotePending()) << c.what;
        }
        else
        {
            EXPECT_FALSE(player.isNotePending()) << c.what;
            EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, RisingRunAnOctaveBelowARePickedNoteHasItsWholeRunToGo)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings and is picked again: nothing came with the pick on A2's own
    // partials. Three rising estimates on A2 do not start it early.
    player.prepare(fs);
    process(std::vector<double>(4800, 0.0));
    auto input = test::pluckedTone(fs, 0.7, 220.0, 0.15, 1.5, 0.0);
    const auto again = test::pluckedTone(fs, 0.7 - pickAt, 220.0, 0.3, 1.5, 0.0);

    for (std::size_t i = 0; i < again.size(); ++i)
        input[static_cast<std::size_t>(pickAt * fs) + i] += again[i];

    const auto pick = static_cast<std::size_t>(pickAt * fs);
    process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
    ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0);
    runPastPick(input);
    ASSERT_TRUE(player.isNotePending());

    for (const auto& [p, confidence] : {std::pair{45.0, 0.55}, std::pair{45.1, 0.6}, std::pair{45.05, 0.65}})
        player.trackNote(p, confidence, true);

    EXPECT_TRUE(player.isNotePending());
}

TEST_F(ModelPlayerTest, StrumStartedOnThePeriodItsStringsShareMovesToARunAboveIt)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings; a strum's pick (a burst of noise) is read on F2, far below
    // it, which starts as read. Its readings go on between those of another
    // note, so no two of those come in a row. A run of close, less confident
    // estimates soon after, on a note above that start, off its octaves and
    // off the ringing note's, is the strum's note: the start was the period
    // its strings share, and the note moves there. The start's readings
    // inside the run neither count nor break it. A run below the start, on
    // the ringing note's octave, too short or too unsure moves nothing.
    struct Case
    {
        const char* what;
        double run;        ///< semitones of the run after the start
        double confidence; ///< of its estimates
        int estimates;     ///< in the run, each after a reading of the start
        double note;       ///< played after the last one
    };

    const Case cases[] = {
        {"a fifth above", 48.0, 0.6, 4, 48.0},
        {"below the start", 36.0, 0.6, 4, 41.0},
        {"on the ringing note's octave", 45.0, 0.6, 4, 41.0},
        {"three estimates", 48.0, 0.6, 3, 41.0},
        {"less confident than a run", 48.0, 0.45, 4, 41.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = ringingUnderNoisePick(220.0);
        const auto pick = static_cast<std::size_t>(pickAt * fs);
        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        // Up to 25 ms after the pick's onset, no further.
        runPastPick(input);

        ASSERT_TRUE(player.isNotePending()) << c.what;

        for (const double offset : {0.0, 0.1, 0.05, 0.1})
            player.trackNote(41.0 + offset, 0.6, true);

        ASSERT_FALSE(player.isNotePending()) << c.what;
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 41.0) << c.what;

        const double offsets[] = {0.0, 0.1, 0.05, 0.1};

        for (int k = 0; k < c.estimates; ++k)
        {
            player.trackNote(41.05, 0.6, true);
            player.trackNote(c.run + offsets[k], c.confidence, true);
        }

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, StrumFollowsItsLastAndLoudestString)
{
    useBank(sineBank(28, 100, 3));

    // C3, G3 and E4 strummed low to high 20 ms apart, then the melody G4 on
    // top, louder: the estimates read the period the strings share (C3),
    // the top's pick is a later rise within the first string's, and the
    // note moves to the top. It stays there while the strings below ring
    // on after it has faded under them. Strummed softer, the top leaves the
    // note on the period the strings share.
    struct Case
    {
        const char* what;
        double top;     ///< amplitude of the top string
        double decay;   ///< its decay time in seconds
        double seconds; ///< of input
        double note;
    };

    const Case cases[] = {
        {"top louder", 0.4, 1.5, 0.6, 67.0},
        {"top louder, fading before the strings below", 0.4, 0.5, 1.5, 67.0},
        {"top softer", 0.06, 1.5, 0.6, 48.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        std::vector<double> input(static_cast<std::size_t>(c.seconds * fs), 0.0);
        addString(input, 48, 0.1, c.seconds, 0.12);
        addString(input, 55, 0.12, c.seconds, 0.1);
        addString(input, 64, 0.14, c.seconds, 0.08);
        const auto top = test::pluckedTone(fs, c.seconds - 0.165, keyHz(67), c.top, c.decay, 0.165);

        for (std::size_t i = 0; i < top.size() && i < input.size(); ++i)
            input[i] += top[i];

        process(input);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, keyHz(static_cast<int>(c.note))), 0.0, 0.5) << c.what;
    }
}

TEST_F(ModelPlayerTest, StrumBegunUnderARingingNoteFollowsItsTopPickedOnItsOwn)
{
    useBank(sineBank(28, 100, 3));

    // C5 rings; F2, A3 and E4 strummed under it 20 ms apart bring no pick
    // (the estimates move the note to the period they share), then the
    // melody A4 on top, louder, is a pick of its own: the strum's top is
    // followed, not the period it shares with the strings below.
    struct Case
    {
        double ringing; ///< amplitude of C5
        double strings; ///< of the strings below the top
    };

    const Case cases[] = {{0.2, 0.12}, {0.25, 0.15}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        std::vector<double> input(static_cast<std::size_t>(1.2 * fs), 0.0);
        addString(input, 72, 0.1, 1.2, c.ringing);
        addString(input, 41, 0.5, 1.2, c.strings);
        addString(input, 57, 0.52, 1.2, c.strings);
        addString(input, 64, 0.54, 1.2, c.strings);
        addString(input, 69, 0.56, 1.2, 0.5);
        process(input);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), 69.0) << c.ringing;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, keyHz(69)), 0.0, 0.5) << c.ringing;
    }
}

TEST_F(ModelPlayerTest, StrumStartedOnItsOctaveStringTakesTheLowerOctaveTheCheckFound)
{
    useBank(sineBank(28, 100, 3));

    // E2 rings; a strum's pick (a burst of noise, which the octave check
    // takes for partials of the octave below) is read on its octave string
    // A3, which starts: under a sounding note the check only raises the
    // estimate. The strum's later strings bring another rise, and a run read
    // right after it on the octave the check found is the strum's bass; one
    // on another octave below is the pick's thump.
    struct Case
    {
        const char* what;
        double run;  ///< semitones of the run after the second rise
        double note; ///< played after it
    };

    const Case cases[] = {
        {"on the octave the check found", 45.0, 45.0},
        {"two octaves below", 33.0, 57.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 1.0, 82.41, 0.15, 1.5, 0.0);
        const auto pick = static_cast<std::size_t>(0.6 * fs);
        const auto strings = pick + static_cast<std::size_t>(0.078 * fs);
        std::uint32_t noise = 12345;

        for (std::size_t i = pick; i < input.size(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            input[i] += (i < strings ? 0.6 : 1.8) * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }

        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 40.0) << c.what;

        double left = 0.0, right = 0.0;
        std::size_t i = pick;

        for (; i < input.size() && !player.isNotePending(); ++i)
            player.processBlock(&input[i], &left, &right, 1);

        for (const std::size_t end = i + static_cast<std::size_t>(0.025 * fs); i < end; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        ASSERT_TRUE(player.isNotePending()) << c.what;
        player.trackNote(57.0, 0.9, true);
        player.trackNote(57.05, 0.9, true);
        ASSERT_FALSE(player.isNotePending()) << c.what;
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        for (; i < input.size() && !player.isNotePending(); ++i)
            player.processBlock(&input[i], &left, &right, 1);

        ASSERT_LT(i, strings + static_cast<std::size_t>(0.005 * fs)) << c.what;
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        for (const std::size_t end = i + static_cast<std::size_t>(0.012 * fs); i < end; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        for (const double offset : {0.0, 0.1, 0.05, 0.1})
            player.trackNote(c.run + offset, 0.6, true);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, StrumStartedOnItsOctaveStringMovesToTheLowerOctaveTheCheckFoundOnceReadThere)
{
    useBank(sineBank(28, 100, 3));

    // A note rings; a strum's pick (a burst of noise, which the octave check
    // takes for partials of the octave below) is read on its octave string
    // A3, which starts: under a sounding note the check only raises the
    // estimate. No other pick follows, and the estimates then read the
    // strum's bass A2 between readings of A3: the note moves there, unless A2
    // is the note that rang, or the first estimates all read A3.
    struct Case
    {
        const char* what;
        double ringing;                ///< Hz
        std::vector<double> estimates; ///< semitones, less confident, after the start
        double note;                   ///< played after them
    };

    const std::vector<double> between = {45.0, 57.1,  44.9, 45.1, 57.0, 57.2, 45.0, 44.95,
                                         57.1, 45.05, 45.0, 57.0, 45.1, 44.9, 57.1};
    std::vector<double> itselfFirst(8, 57.05);
    itselfFirst.insert(itselfFirst.end(), between.begin(), between.end());

    const Case cases[] = {
        {"the bass read between its readings", 82.41, between, 45.0},
        {"the ringing note read there", 110.0, between, 57.0},
        {"read on itself first", 82.41, itselfFirst, 57.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = ringingUnderNoisePick(c.ringing);
        const auto pick = static_cast<std::size_t>(pickAt * fs);
        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_GE(player.getCurrentNote(), 0.0) << c.what;

        // Up to 25 ms after the pick's onset, no further.
        runPastPick(input);

        ASSERT_TRUE(player.isNotePending()) << c.what;
        player.trackNote(57.0, 0.9, true);
        player.trackNote(57.05, 0.9, true);
        ASSERT_FALSE(player.isNotePending()) << c.what;
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        for (const double p : c.estimates)
            player.trackNote(p, 0.6, true);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, StrumBassHeardBeforeItsPickKeepsItsOctaveWhateverIsReadBetween)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings; a strum's bass D3 is read on its own before the pick (a burst
    // of noise, loud enough for the level rule or only a smaller rise) is
    // heard, then the strings that join it are read (its octave string, the
    // period they share), and after the pick the estimates sit on that
    // period an octave below the bass.
    struct Case
    {
        const char* what;
        double burst;               ///< amplitude of the noise
        std::vector<double> before; ///< less confident estimates up to the pick
        double note;                ///< played after two confident ones on D2
    };

    const Case cases[] = {
        {"bass heard, then its strings", 0.6, {50.0, 50.1, 50.05, 50.1, 62.0, 38.0}, 50.0},
        {"bass heard, then its strings, a smaller rise", 0.15, {50.0, 50.1, 50.05, 50.1, 62.0, 38.0}, 50.0},
        {"only its strings heard", 0.6, {62.0, 38.0, 62.05, 38.05}, 38.0},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 0.7, 220.0, 0.15, 1.5, 0.0);
        const auto pick = static_cast<std::size_t>(0.6 * fs);
        std::uint32_t noise = 12345;

        for (std::size_t i = pick; i < input.size(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            input[i] += c.burst * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }

        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pick)));
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0) << c.what;

        for (const double p : c.before)
            player.trackNote(p, 0.6, true);

        double left = 0.0, right = 0.0;

        for (std::size_t i = pick; i < pick + static_cast<std::size_t>(0.026 * fs); ++i)
            player.processBlock(&input[i], &left, &right, 1);

        player.trackNote(38.0, 0.9, true);
        player.trackNote(38.05, 0.9, true);
        EXPECT_FALSE(player.isNotePending()) << c.what;
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, BassHeardBeforeAPickAgesAlsoWhileTheNoteChanges)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings and a strum's bass D3 is heard under it; then the held note
    // moves to D4 without a pick while A3 rings on. Once softRiseWindow has
    // passed since the bass was heard, no pick may take it any more.
    player.prepare(fs);
    process(std::vector<double>(4800, 0.0));
    const auto input = test::pluckedTone(fs, 1.6, 220.0, 0.15, 1.5, 0.0);
    const auto heard = static_cast<std::ptrdiff_t>(0.6 * fs);
    process(std::vector<double>(input.begin(), input.begin() + heard));
    ASSERT_EQ(player.getCurrentNote() - player.getShift(), 57.0);

    for (const double p : {50.0, 50.1, 50.05, 50.1})
        player.trackNote(p, 0.6, false);

    ASSERT_EQ(player.heardBeforePick(), 50.0);

    for (int i = 0; i < 20 && player.getCurrentNote() - player.getShift() != 62.0; ++i)
        player.trackNote(62.0, 0.95, false);

    ASSERT_EQ(player.getCurrentNote() - player.getShift(), 62.0);

    double left = 0.0, right = 0.0;
    const auto window = static_cast<std::ptrdiff_t>(ModelPlayer::softRiseWindow * fs);
    int heardLate = 0;

    for (auto i = heard; i < static_cast<std::ptrdiff_t>(input.size()); ++i)
    {
        player.processBlock(&input[static_cast<std::size_t>(i)], &left, &right, 1);
        heardLate += i - heard > window && player.heardBeforePick() == 50.0 ? 1 : 0;
    }

    EXPECT_EQ(heardLate, 0);
}

TEST_F(ModelPlayerTest, PickedNoteStartsSoonAfterThePick)
{
    useBank(sineBank(28, 100, 3));

    // The note starts within a few estimates of the pick having filled the
    // newest samples, not once it has filled the whole frame.
    struct Case
    {
        const char* what;
        double ringing; ///< Hz, picked 0.5 s before; 0 for silence
        double picked;  ///< Hz
        int note;
        double within; ///< seconds after the pick
    };

    const Case cases[] = {
        {"A3 after silence", 0.0, 220.0, 57, 0.025},         {"E4 after silence", 0.0, 329.63, 64, 0.022},
        {"A2 after silence", 0.0, 110.0, 45, 0.028},         {"D4 over a ringing G3", 196.0, 293.66, 62, 0.025},
        {"C4 over a ringing E4", 329.63, 261.63, 60, 0.025},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(fs), 0.0);

        if (c.ringing > 0.0)
            input = test::pluckedTone(fs, 1.0, c.ringing, 0.15, 1.5, 0.0);

        const auto picked = test::pluckedTone(fs, 0.5, c.picked, 0.3, 1.5, 0.5);

        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] += picked[i];

        const double started = secondsUntilPlayed(input, 0.5, c.note);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, c.within) << c.what;
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, FastRunReachesEveryNoteSoon)
{
    useBank(sineBank(28, 100, 3));

    // A scale up and down at 70 ms a note, each ringing 20 ms into the next:
    // every estimate describes the newest samples, so the tracked frequency
    // reaches each note well inside it.
    const double step = 0.07;
    auto reached = secondsToReach({57, 59, 60, 62, 64, 65, 67, 65, 64, 62, 60, 59, 57}, step,
                                  [step](double f) { return test::pluckedTone(fs, step + 0.02, f, 0.3, 0.5, 0.0); });

    for (std::size_t k = 0; k < reached.size(); ++k)
    {
        EXPECT_GT(reached[k], 0.0) << "note " << k;
        EXPECT_LT(reached[k], 0.046) << "note " << k;
    }

    std::sort(reached.begin(), reached.end());
    EXPECT_LT(reached[reached.size() / 2], 0.035);
}

TEST_F(ModelPlayerTest, PickBarelyLouderThanTheRingingNoteStartsTheNote)
{
    useBank(sineBank(28, 100, 3));
    player.setAttackMs(40.0);

    // B3 picked over a fading A3 raises the level by less than the onset
    // threshold; the change of note makes the smaller rise a pick.
    auto input = test::pluckedTone(fs, 0.8, 220.0, 0.3, 0.3);
    const auto picked = test::pluckedTone(fs, 0.4, 246.94, 0.12, 1.5, 0.5);

    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] += picked[i];

    const double started = secondsUntilPlayed(input, 0.5, 59.0);
    ASSERT_GT(started, 0.0);
    EXPECT_LT(started, 0.05);
    EXPECT_EQ(player.getCurrentNote(), 59.0);

    // started as a picked note, not as a legato change
    EXPECT_DOUBLE_EQ(player.getVoice(player.getCurrentVoice()).attackStep, 1.0 / (fs * (0.012 + 0.04)));
}

TEST_F(ModelPlayerTest, NoteAfterASmallerRiseStartsFromARunOfCloseEstimatesWhateverTheirConfidence)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings and its level rises by 4.6 dB, under the onset threshold: a
    // smaller rise, no pick. 12 ms later the tracker gets these estimates of
    // B3. Confident ones inside a run of less confident ones count towards
    // it, as after a pick: estimates read on either side of the confident
    // threshold must not keep starting the run over. Three that read more
    // clearly each, by 0.1 in all, are enough (a soft pick rising).
    struct Case
    {
        const char* what;
        std::vector<double> confidences; ///< of estimates of B3, in order
        double note;                     ///< played after the last one
    };

    const Case cases[] = {
        {"four less confident", {0.7, 0.7, 0.7, 0.7}, 59.0},
        {"three less confident", {0.7, 0.7, 0.7}, 57.0},
        {"two confident", {0.9, 0.9}, 59.0},
        {"less and more confident in turn", {0.7, 0.9, 0.7, 0.9}, 59.0},
        {"a confident one second", {0.7, 0.9, 0.7, 0.7}, 59.0},
        {"three, each more confident", {0.55, 0.65, 0.75}, 59.0},
        {"three, each a little more confident", {0.7, 0.72, 0.74}, 57.0},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(riseWithoutPick()) << c.what;

        for (const double confidence : c.confidences)
            player.trackNote(59.0, confidence, true);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteAfterASmallerRiseStartsFromASharpOrFlatRunThatSettlesOnIt)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings and its level rises by 4.6 dB, under the onset threshold.
    // The next note of a run may start up to half a semitone sharp or flat
    // and settle on its semitone: such a run starts it, as less confident
    // estimates or as two confident ones. Estimates that drift away from a
    // semitone are passing between two notes and start nothing; nor does a
    // note further off than a run's step read off its semitone.
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> estimates; ///< semitones, confidence
        double note;                                      ///< played after the last one
    };

    const Case cases[] = {
        {"on the semitone", {{59.1, 0.7}, {59.05, 0.7}, {59.0, 0.7}, {59.0, 0.7}}, 59.0},
        {"sharp, settling", {{59.45, 0.7}, {59.38, 0.7}, {59.3, 0.7}, {59.2, 0.7}}, 59.0},
        {"flat, settling", {{58.55, 0.7}, {58.62, 0.7}, {58.7, 0.7}, {58.8, 0.7}}, 59.0},
        {"sharp, settling, confident", {{59.45, 0.9}, {59.35, 0.9}}, 59.0},
        {"drifting off the semitone", {{59.2, 0.7}, {59.3, 0.7}, {59.38, 0.7}, {59.45, 0.7}}, 57.0},
        {"drifting off the semitone, confident", {{59.35, 0.9}, {59.45, 0.9}}, 57.0},
        {"sharp beyond a run's step", {{62.45, 0.7}, {62.38, 0.7}, {62.32, 0.7}, {62.31, 0.7}}, 57.0},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(riseWithoutPick()) << c.what;

        for (const auto& [p, confidence] : c.estimates)
            player.trackNote(p, confidence, true);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, NextNoteOfAFastRunStartsOnTwoEstimatesWhileTheHeldNoteSoundsAlone)
{
    useBank(sineBank(28, 100, 3));

    // A3, read surely on itself, rings for a fast run's note (or for longer)
    // and stops as the next note's noisy attack comes in: a smaller rise, or
    // a pick when louder. Two close estimates of the next note a step away
    // start it while A3 is a run's note; held longer, read further off or
    // less surely, with A3 ringing on under them (its level rising instead),
    // or after a pick read sharp (a muted attack still settling), they do
    // not. Read less surely but more surely than A3 just before them, they
    // are a note coming in and do; so after a pick, read less surely but
    // settled, the second close to the first, and not while the attack still
    // glides onto the note. After A3 was damped (muted) they do, unless an
    // octave off or A3 was held for longer than a muted note.
    enum How
    {
        Rise,        ///< A3 stops at a smaller rise
        RingingRise, ///< A3 rings on and rises
        Pick,        ///< A3 stops at a pick
        DampedPick,  ///< A3 falls fast for 60 ms, then a pick
    };

    struct Case
    {
        const char* what;
        How how;
        double ringing; ///< seconds A3 rings first
        double p;       ///< the two estimates, as a note
        double confidence;
        double note;         ///< played after them, -1 while a pick waits
        double before = 0.0; ///< confidence of an estimate of A3 just before them, 0 for none
        double first = 0.0;  ///< the first of the two where it reads otherwise, 0 for p
    };

    const Case cases[] = {
        {"a run's note, a whole tone up", Rise, 0.1, 59.0, 0.7, 59.0},
        {"a run's note, a semitone down", Rise, 0.1, 56.0, 0.65, 56.0},
        {"a run's note, read less surely", Rise, 0.1, 59.0, 0.55, 57.0, 0.8},
        {"a run's note, read less surely, more surely than A3 before", Rise, 0.1, 59.0, 0.55, 59.0, 0.45},
        {"a run's note, five semitones up", Rise, 0.1, 62.0, 0.7, 57.0},
        {"held longer than a run's note", Rise, 0.5, 59.0, 0.7, 57.0},
        {"a run's note ringing on under them", RingingRise, 0.1, 59.0, 0.7, 57.0},
        {"after a pick, a whole tone up", Pick, 0.1, 59.0, 0.7, 59.0},
        {"after a pick, a semitone down", Pick, 0.1, 56.1, 0.7, 56.0},
        {"after a pick, read sharp", Pick, 0.1, 59.3, 0.7, -1.0},
        {"after a pick, read less surely, settled", Pick, 0.1, 59.0, 0.55, 59.0},
        {"after a pick, read less surely, still gliding onto it", Pick, 0.1, 59.0, 0.55, -1.0, 0.0, 58.7},
        {"after a pick, held longer than a run's note", Pick, 0.5, 59.0, 0.7, -1.0},
        {"after a damped note, held longer, a fifth up, read less surely", DampedPick, 0.2, 64.0, 0.55, 64.0},
        {"after a damped note, read sharp", DampedPick, 0.2, 59.3, 0.7, 59.0},
        {"after a damped note, an octave up", DampedPick, 0.2, 69.0, 0.7, -1.0},
        {"after a damped note held long", DampedPick, 0.5, 59.0, 0.7, -1.0},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(c.how == RingingRise ? riseWithoutPick(0.012, c.ringing, 1.4)
                                         : stoppedUnderNoise(c.ringing, c.how == Pick || c.how == DampedPick,
                                                             c.how == DampedPick ? 0.06 : 0.0))
            << c.what;

        if (c.before > 0.0)
            player.trackNote(57.0, c.before, true);

        player.trackNote(c.first > 0.0 ? c.first : c.p, c.confidence, true);
        player.trackNote(c.p, c.confidence, true);

        EXPECT_EQ(player.isNotePending(), c.note < 0.0) << c.what;

        if (c.note >= 0.0)
        {
            EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, NextNoteOfAFastRunStartsOnItsFirstSureEstimateAfterARingingNoteThatSoundedAlone)
{
    useBank(sineBank(28, 100, 3));

    // A3, read surely on itself for a run's note, stops as the next note's
    // noisy attack comes in (a smaller rise, or a louder pick). One sure
    // estimate a step away starts the next note; one read less surely
    // (what rose names nothing here) may lie between two notes fading into
    // each other, and after a damped note the run keeps its two. After the
    // smaller rise, one read less surely but more surely than A3 just before
    // it is the next note coming in.
    enum How
    {
        Rise,
        Pick,
        DampedPick, ///< A3 falls fast for 60 ms, then a pick
    };

    const struct
    {
        const char* what;
        How how;
        double p;
        double confidence;
        double note;         ///< played after it, -1 while a pick waits
        double before = 0.0; ///< confidence of an estimate of A3 just before it, 0 for none
    } cases[] = {
        {"after a smaller rise, a whole tone up", Rise, 59.0, 0.8, 59.0},
        {"after a smaller rise, a semitone down", Rise, 56.0, 0.78, 56.0},
        {"after a smaller rise, read less surely", Rise, 59.0, 0.7, 57.0, 0.8},
        {"after a smaller rise, read less surely, more surely than A3 before", Rise, 59.0, 0.7, 59.0, 0.6},
        {"after a smaller rise, more surely than A3 before, off its semitone", Rise, 59.45, 0.7, 57.0, 0.6},
        {"after a pick, a whole tone up", Pick, 59.0, 0.8, 59.0},
        {"after a pick, read less surely", Pick, 59.0, 0.7, -1.0},
        {"after a pick, read less surely, more surely than A3 before", Pick, 59.0, 0.7, -1.0, 0.6},
        {"after a damped note", DampedPick, 59.0, 0.8, -1.0},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(stoppedUnderNoise(c.how == DampedPick ? 0.2 : 0.1, c.how != Rise, c.how == DampedPick ? 0.06 : 0.0))
            << c.what;

        if (c.before > 0.0)
            player.trackNote(57.0, c.before, true);

        player.trackNote(c.p, c.confidence, true);
        EXPECT_EQ(player.isNotePending(), c.note < 0.0) << c.what;

        if (c.note >= 0.0)
        {
            EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, NextNoteOfAFastRunStartsOnReadingsLeaningPastTheMidwayToIt)
{
    useBank(sineBank(28, 100, 3));

    // A3, read surely on itself for a run's note, stops as the next note's
    // noisy attack comes in (a smaller rise, or a louder pick). The next
    // note's readings sit short of it, past the midway from A3: two such
    // start it. Short of the midway, or once only, they may be A3 pulled
    // off its pitch; after A3 was held longer than a run's note, they wait.
    const struct
    {
        const char* what;
        bool picked;
        double ringing; ///< seconds A3 rings first
        double first, second;
        double note; ///< played after them, -1 while a pick waits
    } cases[] = {
        {"after a smaller rise, a semitone up", false, 0.1, 57.6, 57.6, 58.0},
        {"after a smaller rise, a semitone down", false, 0.1, 56.4, 56.35, 56.0},
        {"after a pick, a semitone up", true, 0.1, 57.6, 57.65, 58.0},
        {"after a smaller rise, short of the midway", false, 0.1, 57.45, 57.45, 57.0},
        {"after a pick, short of the midway", true, 0.1, 57.45, 57.45, -1.0},
        {"after a smaller rise, past the midway once", false, 0.1, 57.4, 57.6, 57.0},
        {"after a smaller rise, held longer than a run's note", false, 0.5, 57.6, 57.6, 57.0},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(stoppedUnderNoise(c.ringing, c.picked)) << c.what;
        player.trackNote(c.first, 0.8, true);
        player.trackNote(c.second, 0.8, true);
        EXPECT_EQ(player.isNotePending(), c.note < 0.0) << c.what;

        if (c.note >= 0.0)
        {
            EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, PickSoonAfterALegatoStepIsARunsNextNoteNotAStrumsLaterString)
{
    useBank(sineBank(28, 100, 3));

    // E♭3 slides a semitone down to D3 without a pick (a run played
    // legato), and 70 ms later C3 is picked, loud, its second partial far
    // stronger than its first: a run's next note. Its octave's dip is new
    // since the note before, as a strum's top would be, but C3 is no strum's
    // later string: it stays on C3.
    player.prepare(fs);
    std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);
    const auto slide = test::pluckedTone(
        fs, 0.37, [](double t) { return keyHz(t < 0.3 ? 51 : 50); }, 0.2, 1.5, 0.1);
    std::copy(slide.begin(), slide.end(), input.begin());
    addAt(input,
          harmonicTone(0.5, keyHz(48),
                       [](int h, double t) {
                           return 2.0 * (h == 1 ? 0.1 : h == 2 ? 0.5 : h == 4 ? 0.25 : 0.02) * std::exp(-t);
                       }),
          0.47);
    process(input);

    EXPECT_EQ(player.getCurrentNote() - player.getShift(), 48.0);
}

TEST_F(ModelPlayerTest, RunUnderWayWhenASmallerRiseIsTakenAsAPickGoesOnOverIt)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings and its level rises by 4.6 dB, under the onset threshold;
    // right after that smaller rise the tracker gets a run of four estimates
    // of B3, which takes the rise as a pick. The pick's next estimates come
    // before estimates count after a pick: one that continues the run starts
    // B3 at once; one off it waits.
    struct Case
    {
        const char* what;
        double next; ///< the estimate after the run
        double note; ///< played after it
    };

    const Case cases[] = {
        {"the run's note", 59.05, 59.0},
        {"off the run", 62.0, 57.0},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(riseWithoutPick(0.002)) << c.what;

        for (int i = 0; i < 4; ++i)
            player.trackNote(59.0, 0.7, true);

        ASSERT_TRUE(player.isNotePending()) << c.what;
        player.trackNote(c.next, 0.7, false);
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

TEST_F(ModelPlayerTest, NextNoteOfAFastRunIsPickedWhileTheSlowLevelStillLags)
{
    useBank(sineBank(28, 100, 3));
    player.setAttackMs(40.0);

    // A3, then a louder B3 picked 40 to 55 ms later, A3 ringing 20 ms into
    // it. The level rule still holds off after A3's pick and the slow level
    // has not caught up with A3 yet, so B3's pick shows only as a rise of the
    // levels' ratio from where A3 left it.
    for (const double gap : {0.04, 0.05, 0.055})
    {
        SCOPED_TRACE(testing::Message() << "gap " << gap);
        player.prepare(fs);
        process(std::vector<double>(static_cast<std::size_t>(0.5 * fs), 0.0));

        const auto at = [&](double seconds) { return static_cast<std::size_t>((0.1 + seconds) * fs); };
        const auto first =
            harmonicTone(gap + 0.02, 220.0, [](int h, double t) { return h <= 3 ? 0.2 * std::exp(-t / 0.3) : 0.0; });
        const auto second =
            harmonicTone(0.3, 246.94, [](int h, double t) { return h <= 3 ? 0.4 * std::exp(-t / 1.5) : 0.0; });
        std::vector<double> input(at(gap) + second.size(), 0.0);

        for (std::size_t i = 0; i < first.size(); ++i)
            input[at(0.0) + i] += first[i];

        for (std::size_t i = 0; i < second.size(); ++i)
            input[at(gap) + i] += second[i];

        const double started = secondsUntilPlayed(input, 0.1 + gap, 59.0);
        ASSERT_GT(started, 0.0);
        EXPECT_LT(started, 0.035);

        // started as a picked note, not as a legato change
        EXPECT_DOUBLE_EQ(player.getVoice(player.getCurrentVoice()).attackStep, 1.0 / (fs * (0.012 + 0.04)));
    }
}

TEST_F(ModelPlayerTest, FastRunWhoseNotesRingOnUnderTheNextReachesThemSoon)
{
    useBank(sineBank(28, 100, 3));

    // A run at 65 ms a note, whole tones and thirds, each note ringing on
    // for 60 ms under the next one (a long release): the plain estimates
    // stay between the two notes, or on the ringing one, for most of the
    // next note.
    const double step = 0.065;
    auto reached = secondsToReach(
        {57, 59, 61, 64, 66, 69, 66, 64, 61, 59, 57, 54, 52}, step,
        [step](double f)
        {
            return harmonicTone(step + 0.06, f,
                                [step](int, double t)
                                { return 0.3 * std::exp(-t / 0.3) * (t < step ? 1.0 : std::exp((step - t) / 0.05)); });
        });

    for (std::size_t k = 0; k < reached.size(); ++k)
    {
        EXPECT_GT(reached[k], 0.0) << "note " << k;
        EXPECT_LT(reached[k], 0.037) << "note " << k;
    }

    std::sort(reached.begin(), reached.end());
    EXPECT_LT(reached[reached.size() / 2], 0.03);
}

TEST_F(ModelPlayerTest, FastRunWhoseLevelNeverMovesReachesItsNotes)
{
    useBank(sineBank(28, 100, 3));

    // A run of thirds at 70 ms a note through heavy distortion: each note
    // fades in while the one before fades out and the clipping holds the
    // level, so no pick shows in the level; only the period of the frame
    // changes. (The first note starts from silence.)
    const double step = 0.07;
    const double fade = 0.03;
    const std::vector<int> notes = {57, 60, 64, 67, 71, 67, 64, 60, 57, 60, 64};
    auto reached = secondsToReach(notes, step,
                                  [step, fade](double f)
                                  {
                                      auto tone = harmonicTone(step + fade, f,
                                                               [step, fade](int, double t)
                                                               {
                                                                   const double in = std::min(1.0, t / fade);
                                                                   const double out =
                                                                       t < step ? 1.0 : (step + fade - t) / fade;
                                                                   return 0.3 * in * out;
                                                               });

                                      for (auto& x : tone)
                                          x = std::tanh(8.0 * x) / 4.0;

                                      return tone;
                                  });

    for (std::size_t k = 1; k < reached.size(); ++k)
    {
        EXPECT_GT(reached[k], 0.0) << "note " << k;
        EXPECT_LT(reached[k], 0.05) << "note " << k;
    }

    std::sort(reached.begin(), reached.end());
    EXPECT_LT(reached[reached.size() / 2], 0.045);
}

/** A note picked an octave over a ringing one that then plays alone, and
    the lower note picked again in its place with the level unchanged: the
    lower note plays, not the note picked over it. */
TEST_F(ModelPlayerTest, NotePickedAgainUnderTheOnePickedOverItPlays)
{
    useBank(sineBank(28, 100, 3));

    for (const int low : {47, 50, 55, 60})
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double fade = 0.02;
        std::vector<double> input(static_cast<std::size_t>(1.6 * fs), 0.0);
        auto add = [&](double at, const std::vector<double>& tone)
        {
            const auto from = static_cast<std::size_t>(at * fs);

            for (std::size_t i = 0; i < tone.size() && from + i < input.size(); ++i)
                input[from + i] += tone[i];
        };

        // The lower note rings, the octave over it comes in and the lower
        // one dies away under it.
        add(0.1, harmonicTone(0.45, keyHz(low), [&](int, double t) { return 0.2 * std::min(1.0, (0.45 - t) / 0.15); }));
        add(0.3, harmonicTone(0.6 + fade, keyHz(low + 12),
                              [&](int, double t)
                              { return 0.3 * std::min(1.0, t / 0.002) * std::min(1.0, (0.6 + fade - t) / fade); }));
        // The lower note again as the upper one goes, at the same level.
        add(0.9, harmonicTone(0.7, keyHz(low), [&](int, double t) { return 0.3 * std::min(1.0, t / fade); }));

        double over = -1.0;
        process(std::vector<double>(input.begin(), input.begin() + static_cast<long>(0.9 * fs)),
                [&] { over = std::max(over, player.getPickedOverNote()); });
        ASSERT_LT(std::abs(over - (low + 12)), 0.5) << low;
        int off = 0;
        const int played = blocksPlayed(std::vector<double>(input.begin() + static_cast<long>(0.9 * fs), input.end()),
                                        0.15, 0.7, low, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << low;
    }
}

/** A note, then its twelfth picked after it, then the note picked again
    softly while the twelfth rings on (its onset heard late, after the
    detector reads it surely): the note picked plays, not the twelfth that
    came in before over its estimates. */
TEST_F(ModelPlayerTest, NotePickedAgainSoftlyUnderItsTwelfthStillRingingPlays)
{
    useBank(sineBank(28, 100, 3));
    auto plucked = [](double level, double decay, double rise)
    { return [=](int, double t) { return level * std::min(1.0, t / rise) * std::exp(-t / decay); }; };

    for (const int low : {47, 52, 55})
    {
        int off = 0;
        const int played = blocksPlayedOver({{harmonicTone(0.4, keyHz(low), plucked(0.3, 0.3, 0.002)), 0.1},
                                             {harmonicTone(1.5, keyHz(low + 19), plucked(0.3, 1.0, 0.002)), 0.5},
                                             {harmonicTone(0.8, keyHz(low), plucked(0.15, 1.0, 0.06)), 1.0}},
                                            1.8, 1.15, 1.75, low, off);
        EXPECT_GT(played, 0);
        EXPECT_LT(off, played / 4) << low << ": " << off << " of " << played << " blocks off";
    }
}

/** A note picked two octaves below a held one whose thump reads an octave
    under it at the pick, so that the pick starts as a re-pick of the held
    note: the held note's period, alone in the frame until the pick, is lost
    at once, and the sure estimates of the new note play it. */
TEST_F(ModelPlayerTest, LowNoteStartedAsARePickOfTheHeldOnePlays)
{
    useBank(sineBank(28, 100, 3));

    for (const int high : {74, 78})
        for (const double thump : {0.4, 0.8})
        {
            const int low = high - 24;
            player.prepare(fs);
            process(std::vector<double>(4800, 0.0));
            std::vector<double> input(static_cast<std::size_t>(1.3 * fs), 0.0);
            auto add = [&](double at, const std::vector<double>& tone)
            {
                const auto from = static_cast<std::size_t>(at * fs);

                for (std::size_t i = 0; i < tone.size() && from + i < input.size(); ++i)
                    input[from + i] += tone[i];
            };

            add(0.1, harmonicTone(0.505, keyHz(high),
                                  [&](int, double t) { return 0.2 * std::min(1.0, (0.505 - t) / 0.005); }));
            add(0.6, harmonicTone(0.7, keyHz(low), [&](int, double t) { return 0.3 * std::min(1.0, t / 0.002); }));
            // The pick's thump, an octave under the new note.
            std::vector<double> burst(static_cast<std::size_t>(0.06 * fs));

            for (std::size_t i = 0; i < burst.size(); ++i)
            {
                const double t = static_cast<double>(i) / fs;
                burst[i] = thump * std::exp(-t / 0.02) * std::sin(2.0 * 3.14159265358979323846 * keyHz(low - 12) * t);
            }

            add(0.6, burst);
            int off = 0;
            const int played = blocksPlayed(input, 0.8, 1.25, low, off);
            EXPECT_GT(played, 0);
            EXPECT_EQ(off, 0) << high << " to " << low << ", thump " << thump;
        }
}

/** Note from, then note to, each length seconds from 0.1 s on, through
    heavy distortion at one level: from fades out in fade seconds as to
    fades in. */
std::vector<double> leapAtOneLevel(int from, int to, double length, double fade)
{
    std::vector<double> input(static_cast<std::size_t>((0.1 + 2.0 * length) * fs), 0.0);

    for (int k = 0; k < 2; ++k)
    {
        const auto tone = harmonicTone(length + fade, keyHz(k == 0 ? from : to),
                                       [&](int, double t)
                                       {
                                           const double in = k == 0 ? 1.0 : std::min(1.0, t / fade);
                                           const double out = k == 1 || t < length ? 1.0 : (length + fade - t) / fade;
                                           return 0.3 * in * out;
                                       });
        const auto at = static_cast<std::size_t>((0.1 + k * length) * fs);

        for (std::size_t i = 0; i < tone.size() && at + i < input.size(); ++i)
            input[at + i] += std::tanh(8.0 * tone[i]) / 4.0;
    }

    return input;
}

/** A note picked one or two octaves below a held one through heavy
    distortion, the level unchanged so that no pick shows in it, plays from
    soon after its start, in tune: the held note's own period left the
    frame, so the guard that keeps its octave against the sub-octave a note
    can grow does not hold it. */
TEST_F(ModelPlayerTest, OctaveLeapDownWhoseLevelNeverMovesPlaysTheNewNote)
{
    useBank(sineBank(28, 100, 3));

    struct Leap
    {
        int from, to;
    };

    const Leap leaps[] = {{75, 63}, {62, 50}, {79, 67}, {79, 55}, {74, 62}};
    const double length = 0.5;
    const double fade = 0.02;

    for (const auto& leap : leaps)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = leapAtOneLevel(leap.from, leap.to, length, fade);

        int off = 0;
        const int played = blocksPlayed(input, 0.1 + length + 0.1, 0.1 + 2.0 * length, leap.to, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << leap.from << " to " << leap.to;
        EXPECT_LT(std::abs(test::semitonesBetween(lastTracked, keyHz(leap.to))), 0.5) << leap.from << " to " << leap.to;
    }
}

/** An octave or two octaves down, the held note stopping as the lower one
    comes in at the same level: once the frame no longer repeats at the held
    note's period, a short sure run below moves the note (a run under a note
    that still holds its period waits longer, as the two may share it). */
TEST_F(ModelPlayerTest, LeapDownWhoseHeldNotePeriodIsGoneMovesOnAShortRun)
{
    useBank(sineBank(28, 100, 3));

    struct Leap
    {
        int from, to;
    };

    const Leap leaps[] = {{66, 54}, {62, 50}, {70, 58}, {77, 53}, {79, 55}, {76, 52}};
    const double length = 0.4;
    const double fade = 0.01;

    for (const auto& leap : leaps)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = leapAtOneLevel(leap.from, leap.to, length, fade);

        const double took = secondsUntilPlayed(input, 0.1 + length, leap.to);
        EXPECT_GT(took, 0.0) << leap.from << " to " << leap.to;
        EXPECT_LT(took, 0.03) << leap.from << " to " << leap.to;
    }
}

/** Picked an octave or two below a held note that stops, the lower note
    with only its fundamental and even partials (none of its own between the
    held note's harmonics): with the held note's period gone from the frame,
    the pick starts the lower note rather than the held one again. */
TEST_F(ModelPlayerTest, PickBelowAHeldNoteWhosePeriodIsGoneStartsTheLowerNote)
{
    useBank(sineBank(28, 100, 3));

    struct Leap
    {
        int from, to;
    };

    const Leap leaps[] = {{69, 57}, {64, 52}, {74, 50}, {71, 47}};
    const double length = 0.4;

    for (const auto& leap : leaps)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>((0.1 + 2.0 * length) * fs), 0.0);

        for (int k = 0; k < 2; ++k)
        {
            const auto tone = harmonicTone(length, keyHz(k == 0 ? leap.from : leap.to),
                                           [&](int h, double t)
                                           {
                                               if (k == 0)
                                                   return 0.1 * std::clamp((length - t) / 0.005, 0.0, 1.0) / h;

                                               const double level = 0.4 * std::min(1.0, t / 0.002);
                                               return h == 1 ? level : h % 2 == 0 ? level / h : 0.0;
                                           });
            const auto at = static_cast<std::size_t>((0.1 + k * length) * fs);

            for (std::size_t i = 0; i < tone.size() && at + i < input.size(); ++i)
                input[at + i] += tone[i];
        }

        const double took = secondsUntilPlayed(input, 0.1 + length, leap.to);
        EXPECT_GT(took, 0.0) << leap.from << " to " << leap.to;
        EXPECT_LT(took, 0.03) << leap.from << " to " << leap.to;
    }
}

/** An octave leap up with the level unchanged (a compressed sound), the
    held note read less surely an octave below as it gives way: those
    readings are the note changing, not a sub-octave it grew, so its own
    partials do not keep it against the new note's sure estimates. */
TEST_F(ModelPlayerTest, OctaveLeapUpReadLowOnlyUnsurelyOnTheWayPlaysTheNewNote)
{
    useBank(sineBank(28, 100, 3));

    struct Leap
    {
        int from, to;
    };

    const Leap leaps[] = {{52, 76}, {50, 74}, {54, 66}};
    const double length = 0.5;
    const double change = 0.03;

    for (const auto& leap : leaps)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>((0.1 + 2.0 * length) * fs), 0.0);
        const auto from =
            harmonicTone(length + change, keyHz(leap.from),
                         [&](int, double t) { return t < length ? 0.3 : 0.3 * (length + change - t) / change; });
        // As it gives way, the string rattles on the octave below.
        const auto rattle =
            harmonicTone(change, keyHz(leap.from - 12),
                         [&](int h, double t) { return h % 2 == 1 ? 0.15 * std::sin(3.14159265 * t / change) : 0.0; });
        const auto to =
            harmonicTone(length, keyHz(leap.to), [&](int, double t) { return 0.3 * std::min(1.0, t / change); });
        const auto at = static_cast<std::size_t>(0.1 * fs), next = static_cast<std::size_t>((0.1 + length) * fs);

        for (std::size_t i = 0; i < from.size(); ++i)
            input[at + i] += from[i];

        for (std::size_t i = 0; i < rattle.size(); ++i)
            input[next + i] += rattle[i];

        for (std::size_t i = 0; i < to.size() && next + i < input.size(); ++i)
            input[next + i] += to[i];

        for (auto& x : input)
            x = std::tanh(8.0 * x) / 4.0;

        int off = 0;
        const int played = blocksPlayed(input, 0.1 + length + 0.1, 0.1 + 2.0 * length, leap.to, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << leap.from << " to " << leap.to;
    }
}

/** An overdriven low string picked again too softly for a pick, its
    fundamental fallen away and its second partial now the brightest: the
    estimates stay on it surely and it plays on, not its octave, though
    what rose reads the octave. */
TEST_F(ModelPlayerTest, LowStringPickedAgainBrighterPlaysOnNotItsOctave)
{
    useBank(sineBank(28, 100, 3));

    struct Case
    {
        double second; ///< the second partial's gain when picked again
        double odd;    ///< the third, fifth and seventh partials' gain
        double drive;
    };

    const Case cases[] = {{12.0, 2.0, 8.0}, {16.0, 2.5, 8.0}, {16.0, 2.0, 12.0}};
    const int key = 40;
    const double again = 0.6;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.4 * fs), 0.0);
        const auto tone =
            harmonicTone(1.3, keyHz(key),
                         [&](int h, double t)
                         {
                             const double odd = h % 2 == 1 ? 2.0 * h : 1.0;
                             const double level = 0.1 * std::exp(-t / 0.8) * odd;

                             if (t < again)
                                 return level;

                             const double gain = h == 2 ? c.second : h == 1 ? 0.1 : h % 2 == 1 ? c.odd : 1.0;
                             return level * (1.0 + std::min(1.0, (t - again) / 0.02) * (gain - 1.0));
                         });

        for (std::size_t i = 0; i < tone.size(); ++i)
            input[static_cast<std::size_t>(0.1 * fs) + i] = std::tanh(c.drive * tone[i]) / c.drive;

        int off = 0;
        const int played = blocksPlayed(input, 0.1 + again + 0.05, 1.35, key, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.second << " " << c.odd << " " << c.drive;
    }
}

/** A quiet note picked as a loud one is damped, far under the loud note's
    fading level so that no pick shows in it, plays once the estimates read
    it surely, an octave below the loud note too: the damped note no longer
    sounds, so no guard keeps it against them. */
TEST_F(ModelPlayerTest, QuietNotePickedAsALoudOneIsDampedPlays)
{
    useBank(sineBank(28, 100, 3));

    struct Pair
    {
        int loud, quiet;
    };

    const Pair pairs[] = {{61, 49}, {68, 56}, {63, 51}};
    const double dampAt = 0.6;

    for (const auto& pair : pairs)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.3 * fs), 0.0);
        // Damped, the loud note falls by 20 dB at once; its room rings on.
        const auto loud =
            harmonicTone(1.2, keyHz(pair.loud),
                         [&](int, double t)
                         {
                             const double d = t - (dampAt - 0.1);
                             return d < 0.0 ? 0.3 : 0.3 * (0.9 * std::exp(-d / 0.005) + 0.1 * std::exp(-d / 0.3));
                         });
        const auto quiet = harmonicTone(0.7, keyHz(pair.quiet), [](int, double) { return 0.01; });

        for (std::size_t i = 0; i < loud.size(); ++i)
            input[static_cast<std::size_t>(0.1 * fs) + i] += loud[i];

        for (std::size_t i = 0; i < quiet.size(); ++i)
            input[static_cast<std::size_t>(dampAt * fs) + i] += quiet[i];

        int off = 0;
        const int played = blocksPlayed(input, dampAt + 0.15, 1.25, pair.quiet, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << pair.loud << " then " << pair.quiet;
    }
}

/** A quiet note comes in an octave under a loud one, too softly for a pick
    or a rise of the level, so the estimates read it as the sub-octave the
    loud note grows. Once the loud note falls away (let go, not damped at
    once), the quiet one holds the frame alone and plays, even with no odd
    partials above its fundamental (none of its partials of its own then
    lies between the loud note's). */
TEST_F(ModelPlayerTest, QuietNoteUnderALoudOneThatFallsAwayPlays)
{
    useBank(sineBank(28, 100, 3));

    struct Case
    {
        int loud, quiet;
        double level;      ///< the quiet note's
        bool oddOvertones; ///< the quiet note's third, fifth and seventh partials
    };

    const Case cases[] = {{68, 56, 0.03, true}, {64, 52, 0.02, true},  {66, 54, 0.03, true},
                          {69, 57, 0.03, true}, {68, 56, 0.03, false}, {64, 52, 0.03, false}};
    const double quietAt = 0.5, fallAt = 0.8;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.4 * fs), 0.0);
        const auto loud = harmonicTone(1.3, keyHz(c.loud),
                                       [&](int, double t)
                                       {
                                           const double d = t - (fallAt - 0.1);
                                           return d < 0.0 ? 0.3 : 0.3 * std::exp(-d / 0.05);
                                       });
        const auto quiet = harmonicTone(0.9, keyHz(c.quiet),
                                        [&](int h, double t)
                                        {
                                            const bool silent = !c.oddOvertones && h > 1 && h % 2 == 1;
                                            return silent ? 0.0 : c.level * std::min(1.0, t / 0.02);
                                        });

        for (std::size_t i = 0; i < loud.size(); ++i)
            input[static_cast<std::size_t>(0.1 * fs) + i] += loud[i];

        for (std::size_t i = 0; i < quiet.size(); ++i)
            input[static_cast<std::size_t>(quietAt * fs) + i] += quiet[i];

        int off = 0;
        const int played = blocksPlayed(input, fallAt + 0.16, fallAt + 0.45, c.quiet, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.loud << " over " << c.quiet << (c.oddOvertones ? "" : " without odd overtones");
    }
}

TEST_F(ModelPlayerTest, NextNoteSeenOnlyInThePeriodIsPickedAfterARiseOfTheNoteBefore)
{
    useBank(sineBank(28, 100, 3));

    // Through heavy distortion a note is picked after silence and its level
    // rises once more as it settles; the next note fades in while it fades
    // out and the clipping holds the level, so only the period shows it, as
    // the window of that second rise ends.
    struct Case
    {
        const char* what;
        int first;
        int second;
        double bump; ///< seconds after the first note's pick, of the second rise
        double next; ///< seconds after the first note's pick
    };

    const Case cases[] = {{"G3 then B3", 55, 59, 0.022, 0.055},
                          {"E4 then C4", 64, 60, 0.022, 0.06},
                          {"A3 then C4", 57, 60, 0.018, 0.055}};
    auto frequency = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const double at = 0.2;
        const double fade = 0.02;
        std::vector<double> input(static_cast<std::size_t>(0.6 * fs), 0.0);
        const auto first =
            harmonicTone(c.next + fade, frequency(c.first),
                         [&c, fade](int, double t) { return 0.3 * std::min(1.0, (c.next + fade - t) / fade); });
        const auto second =
            harmonicTone(0.3, frequency(c.second), [fade](int, double t) { return 0.3 * std::min(1.0, t / fade); });

        for (std::size_t i = 0; i < first.size(); ++i)
            input[static_cast<std::size_t>(at * fs) + i] += first[i];

        for (std::size_t i = 0; i < second.size(); ++i)
            input[static_cast<std::size_t>((at + c.next) * fs) + i] += second[i];

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs - at;
            const double gain = t > c.bump && t < c.bump + 0.005 ? 3.0 : 1.0;
            input[i] = gain * std::tanh(8.0 * input[i]) / 4.0;
        }

        const double started = secondsUntilPlayed(input, at + c.next, c.second);
        EXPECT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, 0.036) << c.what;
    }
}

TEST_F(ModelPlayerTest, RePickOfTheSoundingNoteKeepsItsOctave)
{
    useBank(sineBank(28, 100, 3));

    // A3 rings on steadily; the second pick brightens it. Its even harmonics
    // rise the most, so what comes with it reads as A4, but its upper odd
    // ones rise too, as a string struck again does; or, on a string with
    // weak odd harmonics, they stay and the fundamental rises instead, which
    // a note an octave above never makes it do.
    struct Case
    {
        const char* what;
        double level;                            ///< of the ringing note's harmonics
        std::function<double(int, double)> rise; ///< of harmonic h, t seconds after the pick
    };

    auto weakOdd = [](int h, double) { return h == 1 ? 0.1 : h % 2 == 0 ? 0.4 : 0.0; };
    const Case cases[] = {
        {"odd harmonics rise", 0.15, [](int h, double) { return h % 2 == 0 ? 0.3 : 0.05 * (h - 1); }},
        {"the fundamental rises, odd harmonics stay", 0.05, weakOdd},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto held = harmonicTone(0.5, 220.0, [&c](int, double) { return c.level; });
        const auto repick =
            harmonicTone(0.6, 220.0, [&c](int h, double t) { return c.level + c.rise(h, t) * std::exp(-t / 0.5); });
        process(held);
        ASSERT_EQ(player.getCurrentNote(), 57.0) << c.what;
        ASSERT_FALSE(player.isNotePending()) << c.what;

        bool picked = false;
        double other = -1.0; ///< the first other note played after the pick
        process(repick,
                [&]
                {
                    picked = picked || player.isNotePending();

                    if (other < 0.0 && player.getCurrentNote() != 57.0)
                        other = player.getCurrentNote();
                });

        EXPECT_TRUE(picked) << c.what;
        EXPECT_EQ(other, -1.0) << c.what;
        EXPECT_FALSE(player.isNotePending()) << c.what;
        EXPECT_NEAR(lastTracked, 220.0, 1.0) << c.what;
    }
}

TEST_F(ModelPlayerTest, PickAnOctaveAboveTheSoundingNoteStartsWithoutTheSameNoteWait)
{
    useBank(sineBank(28, 100, 3));

    // The octave above is read on the sounding note (its harmonics are the
    // sounding note's even ones), but it is not the same note picked again:
    // it starts as soon as the pick's new energy shows it, not 30 ms later.
    struct Case
    {
        const char* what;
        double held; ///< Hz
        int note;    ///< picked, an octave above
    };

    const Case cases[] = {{"A4 over A3", 220.0, 69}, {"G4 over G3", 196.0, 67}, {"B4 over B3", 246.94, 71}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = harmonicTone(1.0, c.held, [](int, double t) { return 0.3 * std::exp(-t / 1.5); });
        const auto picked = harmonicTone(0.5, 2.0 * c.held, [](int, double t) { return 0.25 * std::exp(-t / 0.5); });

        for (std::size_t i = 0; i < picked.size(); ++i)
            input[input.size() - picked.size() + i] += picked[i];

        const double started = secondsUntilPlayed(input, 0.5, c.note);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, 0.03) << c.what;
        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.note) << c.what;
    }
}

/** A pick of the sounding note soon after its own start, while its attack
    still brightens its even partials over a weak fundamental, is no note an
    octave above it: the note plays on. */
TEST_F(ModelPlayerTest, RepickSoonAfterTheStartKeepsTheOctave)
{
    useBank(sineBank(28, 100, 3));

    struct Case
    {
        int key;
        double again; ///< seconds after the start
    };

    const Case cases[] = {{57, 0.1}, {64, 0.11}, {55, 0.12}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(0.6 * fs), 0.0);
        const auto tone = harmonicTone(0.55, keyHz(c.key),
                                       [&](int h, double t)
                                       {
                                           const double bloom =
                                               h % 2 == 0 ? 1.0 + std::clamp((t - c.again) / 0.02, 0.0, 1.0) : 1.0;
                                           return (h == 1 ? 0.02 : 0.1) * std::exp(-t / 0.3) * bloom;
                                       });
        std::uint32_t noise = 99;
        addPicked(input, tone, 0.02, noise);
        addPicked(input, std::vector<double>(static_cast<std::size_t>(0.01 * fs), 0.0), 0.02 + c.again, noise);

        int off = 0;
        const int played = blocksPlayed(input, 0.08, 0.58, c.key, off);
        EXPECT_GT(played, 0);
        EXPECT_EQ(off, 0) << c.key << " picked again after " << c.again << " s";
    }
}

TEST_F(ModelPlayerTest, NoteStartedAnOctaveOffMovesToItsEstimates)
{
    useBank(sineBank(28, 100, 3));

    // A3 whose odd harmonics come in only 80 ms after the pick: it starts as
    // A4 and is then heard as A3 on every estimate.
    // The odd harmonics coming in register as a second pick, under the
    // sounding A4: the note goes straight to A3, never an octave below it.
    double firstNote = -1.0;
    bool belowA3 = false;
    process(harmonicTone(0.8, 220.0,
                         [](int h, double t) {
                             return 0.3 * std::exp(-t / 2.0) *
                                    (h % 2 == 0 ? 1.0 : std::clamp((t - 0.08) / 0.02, 0.0, 1.0));
                         }),
            [&]
            {
                if (firstNote < 0.0)
                    firstNote = player.getCurrentNote();

                belowA3 = belowA3 || (player.getCurrentNote() >= 0.0 && player.getCurrentNote() < 57.0);
            });

    EXPECT_EQ(firstNote, 69.0);
    EXPECT_FALSE(belowA3);
    EXPECT_EQ(player.getCurrentNote(), 57.0);
    EXPECT_NEAR(lastTracked, 220.0, 1.0);
}

TEST_F(ModelPlayerTest, NoteReadAnOctaveLowWithoutItsOwnPartialsKeepsItsOctave)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // The estimates of these notes sit an octave or more low for much of
    // their length, on energy near the lower fundamental only: a same-note
    // tremolo whose every stroke knocks the body, and held notes with a hum
    // at half their frequency. Neither moves the note.
    struct Case
    {
        const char* what;
        double note;  ///< Hz
        double knock; ///< level of a knock at every stroke, 0 for none
        double hum;   ///< level of a hum at half the note's frequency
        double knockHz = 220.0;
        int knockPartials = 1; ///< harmonics of the knock, falling as 1 / h
        double knockDecay = 0.02;
    };

    const Case cases[] = {{"A4 tremolo", 440.0, 0.1, 0.0},
                          {"E4 tremolo knocking on its third subharmonic", 329.63, 0.6, 0.0, 329.63 / 3.0, 4, 0.008},
                          {"A3 over a hum", 220.0, 0.0, 0.3},
                          {"D3 over a hum", 146.83, 0.0, 0.3},
                          {"D4 over a hum", 293.66, 0.0, 0.3}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input;

        if (c.knock > 0.0)
        {
            input.assign(static_cast<std::size_t>(1.3 * fs), 0.0);

            for (int k = 0; k < 12; ++k)
            {
                const auto stroke = static_cast<std::size_t>(0.1 * k * fs);
                const auto tone = test::pluckedTone(fs, 0.1, c.note, 0.3, 1.5, 0.0);

                for (std::size_t i = 0; i < tone.size(); ++i)
                {
                    const double t = static_cast<double>(i) / fs;
                    double knock = 0.0;

                    for (int h = 1; h <= c.knockPartials; ++h)
                        knock += std::sin(twoPi * h * c.knockHz * t) / h;

                    input[stroke + i] += tone[i] + c.knock * std::exp(-t / c.knockDecay) * knock;
                }
            }
        }
        else
        {
            input = test::pluckedTone(fs, 1.0, c.note, 0.3, 3.0, 0.0);

            for (std::size_t i = 0; i < input.size(); ++i)
            {
                const double t = static_cast<double>(i) / fs;
                input[i] += c.hum * 0.3 * std::clamp((t - 0.1) / 0.05, 0.0, 1.0) * std::sin(twoPi * c.note / 2.0 * t);
            }
        }

        const double note = std::round(69.0 + 12.0 * std::log2(c.note / 440.0));
        double t = 0.0;
        int wrong = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < 0.1 || player.getCurrentNote() < 0.0)
                        return;

                    EXPECT_EQ(player.getCurrentNote() - player.getShift(), note) << c.what << " at " << t;
                    wrong += std::abs(test::semitonesBetween(lastTracked, c.note)) > 0.5 ? 1 : 0;
                });

        EXPECT_EQ(wrong, 0) << c.what;
    }

    // A lower note that sounds with its own partials is still taken.
    player.prepare(fs);
    process(std::vector<double>(4800, 0.0));
    auto input = test::pluckedTone(fs, 1.0, 220.0, 0.15, 1.5, 0.0);
    const auto picked = test::pluckedTone(fs, 0.5, 110.0, 0.3, 1.5, 0.5);

    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] += picked[i];

    process(input);
    EXPECT_EQ(player.getCurrentNote() - player.getShift(), 45.0);
    EXPECT_NEAR(test::semitonesBetween(lastTracked, 110.0), 0.0, 0.3);
}

TEST_F(ModelPlayerTest, LowerNoteIsNotHeardInTheRingingNotesPartialsBesideItsOwn)
{
    // A note picked under a ringing one, and read an octave below itself: a
    // partial of the ringing note a few hertz off one of that lower note's
    // is the ringing note's, not a sign that the lower note sounds.
    struct Case
    {
        const char* what;
        int ringing;
        int sounding;
        int lower;
        bool lowerPlayed;
    };

    const Case cases[] = {
        {"E2 under E3 picked over G3", 55, 52, 40, false},
        {"A2 under A3 picked over C4", 60, 57, 45, false},
        {"E2 played under E3 picked over G3", 55, 52, 40, true},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        std::vector<double> input(static_cast<std::size_t>(0.6 * fs), 0.0);
        addString(input, c.ringing, 0.0, 0.6, 0.3);
        addString(input, c.sounding, 0.3, 0.6, 0.3);

        if (c.lowerPlayed)
            addString(input, c.lower, 0.3, 0.6, 0.3);

        process(input);
        EXPECT_EQ(player.lowerNoteSounds(c.lower, c.sounding, ModelPlayer::octaveCheckSize, c.ringing), c.lowerPlayed)
            << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteReadOnAMultipleOfItsPeriodAsItRingsKeepsItsOctave)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // Picked and read right, then partials on a multiple of its period grow
    // in as it rings, so that every estimate from then on reads the note one
    // or two octaves low with high confidence, the lower note's own partials
    // included. Without a pick or a rise of the level the note stays.
    struct Case
    {
        const char* what;
        double note;             ///< Hz
        int period;              ///< the partials' fundamental is note / period
        double sub;              ///< level of the partials that are not the note's
        double fade = 0.0;       ///< from then on those and the note's odd harmonics die away, 0 for never
        double knock = 0.0;      ///< level of a short, noisy burst of those partials right after the pick
        bool fifthRings = false; ///< from 0.3 s on, all but the partials on a fifth above the note die away
    };

    const Case cases[] = {{"G3 over its sub-octave", 196.0, 2, 0.3},
                          {"D4 over its third subharmonic", 293.66, 3, 0.3},
                          {"D4 over the octave below its sub-octave", 293.66, 4, 0.3},
                          {"G3 read below, then an octave above", 196.0, 2, 0.3, 0.4},
                          {"G3 knocked on its sub-octave right after the pick", 196.0, 2, 0.3, 0.0, 1.5},
                          {"E4 read below, then a fifth above", 329.63, 2, 0.3, 0.0, 0.0, true}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        // Spread phases keep the waveform's peaks steady as the partials
        // come in, so that they do not read as a pick.
        std::vector<double> input(static_cast<std::size_t>(1.1 * fs), 0.0);
        const double g = c.note / c.period;
        std::uint32_t noise = 1;

        for (std::size_t i = static_cast<std::size_t>(0.1 * fs); i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs - 0.1;
            const double ring = 0.3 * std::exp(-t / 1.5);
            const double fading = c.fade > 0.0 ? std::exp(-std::max(0.0, t - c.fade) / 0.02) : 1.0;
            const double burst = t > 0.022 ? c.knock * std::exp(-(t - 0.022) / 0.004) : 0.0;
            noise = noise * 1103515245u + 12345u;
            input[i] += burst * 0.5 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
            const double grown = (c.sub * std::clamp((t - 0.05) / 0.15, 0.0, 1.0) + burst) * ring * fading;

            for (int h = 1; h <= 8; ++h)
            {
                const bool own = h % c.period == 0;
                const double odd = own && (h / c.period) % 2 == 1 ? fading : 1.0;
                const double dying =
                    c.fifthRings && h % 3 != 0 ? std::max(0.1, std::exp(-std::max(0.0, t - 0.3) / 0.05)) : 1.0;
                input[i] +=
                    (own ? ring * odd * c.period / h : grown) * dying * std::sin(twoPi * h * g * t + 0.9 * h * h);
            }
        }

        const double note = std::round(69.0 + 12.0 * std::log2(c.note / 440.0));
        double t = 0.0;
        int wrong = 0;
        int low = 0;
        int high = 0;
        int fifth = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const auto& d = player.getPitchDetector();

                    const double read = test::semitonesBetween(d.getFrequency(), c.note);

                    if (t > 0.3 && d.getConfidence() > 0.9)
                    {
                        low += read < -11.5 ? 1 : 0;
                        high += read > 11.5 ? 1 : 0;
                        fifth += std::abs(read - 7.02) < 0.3 ? 1 : 0;
                    }

                    if (t < 0.2 || player.getCurrentNote() < 0.0)
                        return;

                    EXPECT_EQ(player.getCurrentNote() - player.getShift(), note) << c.what << " at " << t;
                    wrong += std::abs(test::semitonesBetween(lastTracked, c.note)) > 0.5 ? 1 : 0;
                });

        // The fixture does what it is for: the detector reads it low (and
        // then high, or a fifth above).
        EXPECT_GT(low, 20) << c.what;
        EXPECT_GT(high, c.fade > 0.0 ? 20 : -1) << c.what;
        EXPECT_GT(fifth, c.fifthRings ? 20 : -1) << c.what;
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteMovedUpASemitoneByWhatRoseKeepsItsOctaveAsItsSubOctaveGrows)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // A note picked over a quieter one still ringing, its pitch climbing
    // into tune over the first milliseconds: it starts on the semitone below,
    // and what rose moves it up to itself. Then partials on twice its period
    // grow in as it rings and the estimates read it an octave low. The note
    // moved to stays, as one started on itself does.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
    };

    const Case cases[] = {{"A3 over E3", 52, 57}, {"F#3 over C#3", 49, 54}, {"G#3 over E3", 52, 56}};
    constexpr double pickedAt = 0.5;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = harmonicTone(1.3, keyHz(c.ringing),
                                  [](int, double t) { return 0.15 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5); });
        std::vector<double> tone(static_cast<std::size_t>(0.8 * fs), 0.0);
        double phase = 0.0; ///< of the note's fundamental, in cycles

        for (std::size_t i = 0; i < tone.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;
            const double ring = 0.3 * std::min(1.0, t / 0.002) * std::exp(-t);
            const double grown = 0.25 * std::clamp((t - 0.05) / 0.15, 0.0, 1.0) * ring;

            for (int h = 1; h <= 4; ++h)
                tone[i] += ring / h * std::sin(twoPi * h * phase);

            for (int h = 1; h <= 7; h += 2)
                tone[i] += grown * std::sin(twoPi * h * phase / 2.0);

            phase += keyHz(c.picked) * std::pow(2.0, -0.8 * std::exp(-t / 0.01) / 12.0) / fs;
        }

        std::uint32_t noise = 12345;
        addPicked(input, tone, pickedAt, noise);

        double t = 0.0;
        bool startedBelow = false;
        int low = 0;
        int off = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const auto& d = player.getPitchDetector();
                    const double n = player.getCurrentNote() - player.getShift();
                    startedBelow = startedBelow || (t > pickedAt && n == c.picked - 1);
                    low += t > pickedAt + 0.3 && d.getConfidence() > 0.7 &&
                                   test::semitonesBetween(d.getFrequency(), keyHz(c.picked)) < -11.5
                               ? 1
                               : 0;
                    off += t > pickedAt + 0.06 && n != c.picked ? 1 : 0;
                });

        // The fixture does what it is for: the note started a semitone low,
        // and the detector reads it an octave low as it rings.
        EXPECT_TRUE(startedBelow) << c.what;
        EXPECT_GT(low, 20) << c.what;
        EXPECT_EQ(off, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, NewNoteReadOnTheCommonPeriodOfTwoRingingNotesStartsItself)
{
    useBank(sineBank(28, 100, 3));

    // The sounding note rings on as loud as the one picked a fourth below
    // it; together they repeat at a common period more than an octave under
    // both, which the plain estimate reads with full confidence. The new
    // note starts, not that period, and stays.
    struct Case
    {
        const char* what;
        double ringing; ///< Hz, picked 0.5 s before
        double picked;  ///< Hz
        int note;
    };

    const Case cases[] = {{"G4 under a ringing C5", 523.25, 392.0, 67},
                          {"C4 under a ringing F4", 349.23, 261.63, 60},
                          {"D4 under a ringing G4", 392.0, 293.66, 62}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 1.0, c.ringing, 0.3, 3.0, 0.0);
        const auto picked = test::pluckedTone(fs, 0.5, c.picked, 0.3, 3.0, 0.5);

        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] += picked[i];

        double t = 0.0;
        double started = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const double played = player.getCurrentNote() - player.getShift();

                    if (t > 0.5 && started < 0.0 && played != std::round(69.0 + 12.0 * std::log2(c.ringing / 440.0)))
                        started = t - 0.5;

                    if (started >= 0.0)
                    {
                        EXPECT_EQ(played, c.note) << c.what << " at " << t;
                    }
                });

        EXPECT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, 0.06) << c.what;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, c.picked), 0.0, 0.5) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteReadOnItsThirdSubharmonicUnderTheNoteItReplacedKeepsItsOctave)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // E4 picked under a note whose fundamental has died away while its
    // second harmonic rings on, close to a harmonic of A2 (a third of E4's
    // frequency): the two together nearly repeat at A2's period, and the
    // detector reads A2 for the rest of the note. A2 has no partials of its
    // own (the one near the ringing note's is that note's), so E4 never
    // moves there.
    struct Case
    {
        const char* what;
        double ringing;          ///< Hz, picked 0.5 s before E4
        double fundamentalDecay; ///< seconds, for all but its second harmonic
        double second;           ///< level of its second harmonic
        double picked;           ///< E4's level
        double pickedDecay;      ///< seconds
    };

    const Case cases[] = {{"under C#4, near A2's fifth harmonic", 277.18, 0.3, 0.15, 0.1, 3.0},
                          {"under G4, near A2's seventh harmonic", 392.0, 0.3, 0.15, 0.2, 0.5}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;
            const double attack = std::min(1.0, t / 0.002);

            for (int h = 1; h <= 4; ++h)
                input[i] += attack *
                            (h == 2 ? c.second * std::exp(-t / 3.0) : 0.3 / h * std::exp(-t / c.fundamentalDecay)) *
                            std::sin(twoPi * h * c.ringing * t + 0.9 * h * h);

            if (t >= 0.5)
            {
                const double u = t - 0.5;
                const double pick = std::min(1.0, u / 0.002) * c.picked * std::exp(-u / c.pickedDecay);

                for (int h = 1; h <= 4; ++h)
                    input[i] += pick / h * std::sin(twoPi * h * 329.63 * u);
            }
        }

        double t = 0.0;
        int low = 0;
        int wrongAtTheEnd = 0;
        double started = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const auto& d = player.getPitchDetector();
                    const double played = player.getCurrentNote() - player.getShift();

                    if (t < 0.5)
                        return;

                    low += readsAThirdOf(d, 329.63, 0.5) ? 1 : 0;

                    if (started < 0.0 && played == 64.0)
                        started = t - 0.5;

                    if (started >= 0.0)
                    {
                        EXPECT_NE(played, 45.0) << c.what << " at " << t;
                    }

                    if (t > 0.8)
                        wrongAtTheEnd += played != 64.0 ? 1 : 0;
                });

        // The fixture does what it is for: the detector reads A2.
        EXPECT_GT(low, 50) << c.what;
        EXPECT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, 0.05) << c.what;
        EXPECT_EQ(wrongAtTheEnd, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, NoteStartedOnThreeTimesItsPeriodUnderARingingNoteSoonMovesToItself)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // E4 picked slowly under a ringing G4, with a short thump on A2 (a third
    // of E4's frequency): the detector reads A2 confidently, the note starts
    // there, and E4 itself is read some 20 ms later, after the pick's rise is
    // too old to start a note. Two confident readings of E4 move it there.
    struct Case
    {
        const char* what;
        double thumpDecay; ///< seconds
        double pickAttack; ///< seconds
    };

    const Case cases[] = {{"thump of 15 ms, pick rising in 80 ms", 0.015, 0.08},
                          {"thump of 12 ms, pick rising in 80 ms", 0.012, 0.08}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.0 * fs), 0.0);

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;
            const double attack = std::min(1.0, t / 0.002);

            for (int h = 1; h <= 4; ++h)
                input[i] += attack * 0.3 / h * std::exp(-t / 0.2) * std::sin(twoPi * h * 392.0 * t + 0.9 * h * h);

            if (t >= 0.5)
            {
                const double u = t - 0.5;
                const double pick = std::min(1.0, u / c.pickAttack) * 0.2 * std::exp(-u / 1.5);
                const double thump = std::min(1.0, u / (0.4 * c.pickAttack)) * 0.3 * std::exp(-u / c.thumpDecay);

                for (int h = 1; h <= 4; ++h)
                    input[i] +=
                        (pick * std::sin(twoPi * h * 329.63 * u) + thump * std::sin(twoPi * h * 329.63 / 3.0 * u)) / h;
            }
        }

        double t = 0.0;
        int low = 0;
        bool playedLow = false;
        double started = -1.0;
        int wrongAtTheEnd = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const auto& d = player.getPitchDetector();
                    const double played = player.getCurrentNote() - player.getShift();

                    if (t < 0.5)
                        return;

                    low += readsAThirdOf(d, 329.63, 0.8) ? 1 : 0;
                    playedLow = playedLow || played == 45.0;

                    if (started < 0.0 && played == 64.0)
                        started = t - 0.5;

                    if (t > 0.7)
                        wrongAtTheEnd += played != 64.0 ? 1 : 0;
                });

        // The fixture does what it is for: the detector reads A2 and the note
        // starts there.
        EXPECT_GT(low, 0) << c.what;
        EXPECT_TRUE(playedLow) << c.what;
        EXPECT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, 0.058) << c.what;
        EXPECT_EQ(wrongAtTheEnd, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, RunNoteStartedOnThreeTimesThePeriodOfTheNoteBeforeSoonMovesToItself)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // C4 for 70 ms, then D4 picked with a thump on F2 (a third of C4's
    // frequency) that outlasts the wait for a thump: the note starts on F2,
    // and D4, rising in, is read less confidently soon after, on itself or,
    // with a strong sub-octave (as distortion leaves), on D3. Such readings
    // a step from C4, or an octave below one, move the note there.
    struct Case
    {
        double decay;     ///< seconds, of the thump
        double subOctave; ///< D3's level over D4's
    };

    const Case cases[] = {{0.018, 0.0}, {0.02, 0.0}, {0.015, 1.0}, {0.018, 1.0}, {0.02, 1.0}};
    const double at = 0.27;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "thump decay " << c.decay << ", sub-octave " << c.subOctave);
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(0.5 * fs), 0.0);

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;

            if (t >= 0.2)
            {
                const double u = t - 0.2;
                const double level = std::min(1.0, u / 0.002) * 0.3 * (t < at ? 1.0 : std::exp(-(t - at) / 0.01));

                for (int h = 1; h <= 4; ++h)
                    input[i] += level / h * std::sin(twoPi * h * keyHz(60) * u);
            }

            if (t >= at)
            {
                const double u = t - at;
                const double pick = std::min(1.0, u / 0.03) * 0.3;
                const double thump = std::min(1.0, u / 0.002) * 0.6 * std::exp(-u / c.decay);

                for (int h = 1; h <= 4; ++h)
                    input[i] += (pick * std::sin(twoPi * h * keyHz(62) * u) +
                                 thump * std::sin(twoPi * h * keyHz(60) / 3.0 * u)) /
                                h;

                input[i] += c.subOctave * pick * std::sin(twoPi * keyHz(50) * u);
            }
        }

        double t = 0.0;
        bool playedLow = false;
        double started = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const double played = player.getCurrentNote() - player.getShift();

                    if (t < at)
                        return;

                    playedLow = playedLow || played == 41.0;

                    if (started < 0.0 && played == 62.0)
                        started = t - at;
                });

        // The fixture does what it is for: the note starts on F2.
        EXPECT_TRUE(playedLow);
        EXPECT_GT(started, 0.0);
        EXPECT_LT(started, 0.047);
    }
}

TEST_F(ModelPlayerTest, NoteMovedDownOntoAnAttacksSubOctaveReturnsSoonerToItsOctave)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // B3 for 70 ms, then A3 glided into without a pick, its attack carrying
    // a strong A2 that fades (as distortion leaves) and a quick wobble, so
    // the frame repeats no better at A2's period than at A3's. The estimates
    // take the note down to A2 like a legato change; once they read A3
    // surely while the frame holds half A2's period, the note goes back up
    // sooner than after a full run.
    struct Case
    {
        double level; ///< A3's
        double noise; ///< level of a steady noise floor
    };

    const Case cases[] = {{0.18, 0.0}, {0.18, 0.03}, {0.24, 0.0}, {0.24, 0.06}};
    const double at = 0.27;
    const double fade = 0.02;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "A3 at " << c.level << ", noise " << c.noise);
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(0.5 * fs), 0.0);
        unsigned seed = 1;
        double phase = 0.0;

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;

            if (t >= 0.2)
            {
                const double u = t - 0.2;
                const double level = std::min(1.0, u / 0.002) * 0.3 * std::clamp(1.0 - (t - at) / fade, 0.0, 1.0);

                for (int h = 1; h <= 4; ++h)
                    input[i] += level / h * std::sin(twoPi * h * keyHz(59) * u);
            }

            if (t >= at)
            {
                const double u = t - at;
                const double level = std::min(1.0, u / fade) * c.level;
                const double bend = 0.2 * std::exp(-u / 0.03) + 0.3 * std::sin(twoPi * 15.0 * u);
                phase += twoPi * keyHz(57) * std::exp2(bend / 12.0) / fs;

                for (int h = 1; h <= 4; ++h)
                    input[i] += level / h * std::sin(h * phase);

                input[i] += 0.6 * level * std::exp(-u / 0.05) * std::sin(twoPi * keyHz(45) * u);
                seed = seed * 1664525u + 1013904223u;
                input[i] += c.noise * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
            }
        }

        double t = 0.0;
        double down = -1.0;
        double up = -1.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const double played = player.getCurrentNote() - player.getShift();

                    if (t < at)
                        return;

                    if (down < 0.0 && played == 45.0)
                        down = t;

                    if (down >= 0.0 && up < 0.0 && played == 57.0)
                        up = t;
                });

        // The fixture does what it is for: the note goes down to A2 first.
        ASSERT_GT(down, 0.0);
        ASSERT_GT(up, 0.0);
        // Back on A3 9 blocks after A2 (11 after a full run).
        EXPECT_LT(up - down, 0.053);
    }
}

TEST_F(ModelPlayerTest, SharpAttackOverRingingStringsSettlesItsTrackedFrequencyOnLessSureEstimates)
{
    useBank(sineBank(28, 100, 3));

    // E2 picked over A2 and D3 ringing a little quieter: it starts 60 cents
    // sharp and settles within tens of ms, and the ringing strings keep the
    // estimates after its start below the sure ones. The tracked frequency
    // settles on E2 with them rather than holding the sharp start.
    player.prepare(fs);
    process(std::vector<double>(4800, 0.0));
    auto input = test::pluckedTone(fs, 0.8, 110.0, 0.18, 1.5, 0.0);
    const auto d3 = test::pluckedTone(fs, 0.8, 146.83, 0.18, 1.5, 0.0);
    const auto e2 = test::pluckedTone(
        fs, 0.5, [](double t) { return 82.41 * std::pow(2.0, 0.6 * std::exp(-t / 0.01) / 12.0); }, 0.3, 1.0, 0.3);

    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] += d3[i] + (i < e2.size() ? e2[i] : 0.0);

    double t = 0.0;
    int played = 0, off = 0;
    process(input,
            [&]
            {
                t += 256.0 / fs;

                if (t < 0.35 || player.getCurrentNote() - player.getShift() != 40)
                    return;

                ++played;
                off += std::abs(test::semitonesBetween(lastTracked, 82.41)) > 0.5 ? 1 : 0;
            });

    EXPECT_GT(played, 0);
    EXPECT_EQ(off, 0);
}

TEST_F(ModelPlayerTest, StartOnTheThirdPeriodOfANoteReadSinceThePickMovesUpOnItsFirstSureReading)
{
    useBank(sineBank(28, 100, 3));

    // E4 picked with a burst a third of its frequency over it (A2's other
    // partials, rising for 10 ms): the estimates flip between E4 and A2, and
    // the start takes A2. While the burst fades, E4 is read surely again:
    // its first sure reading is the note. Where the lower partials stay, A2
    // is the note and stays.
    struct Case
    {
        const char* what;
        double fade; ///< seconds until the lower partials are gone
        int note;
        double before; ///< seconds from the pick within which it plays
        int other;     ///< never played after it
    };

    const Case cases[] = {
        {"E4 over a fading burst", 0.035, 64, 0.039, 45},
        {"A2 with a loud third and sixth partial", 1.0, 45, 0.04, 64},
    };

    for (const auto& c : cases)
    {
        const auto tone =
            harmonicTone(0.3, keyHz(64) / 3.0,
                         [&](int h, double t)
                         {
                             const double held = 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5);

                             if (h % 3 == 0)
                                 return 3.0 * held * (h == 3 ? 1.0 : 0.5);

                             const double rise = std::min(1.0, t / 0.01);
                             return h * held * 0.4 * rise * std::clamp((c.fade - t) / (c.fade - 0.01), 0.0, 1.0);
                         });
        int other = 0;
        const double played = pickedUntilPlayed(tone, c.note, c.other, other);

        EXPECT_GT(played, 0.0) << c.what;
        EXPECT_LT(played, c.before) << c.what;
        EXPECT_EQ(other, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, AttackReadLessSurelyAnOctaveLowMovesUpOnSureReadingsOfTheNote)
{
    useBank(sineBank(28, 100, 3));

    // G#4 picked with partials at half its frequency that die away within
    // `fade` (an attack repeating at twice its period): the start takes the
    // octave below, read less surely, and sure readings of G#4 follow. Where
    // those partials stay, G#3 is the note and stays.
    struct Case
    {
        const char* what;
        double fade; ///< seconds
        int note;
        double before; ///< seconds from the pick within which it plays
        int other;     ///< never played after it
    };

    const Case cases[] = {
        {"G#4, its attack gone in 30 ms", 0.03, 68, 0.045, 56},
        {"G#4, its attack gone in 50 ms", 0.05, 68, 0.06, 56},
        {"G#3 with loud even partials", 10.0, 56, 0.03, 68},
    };

    for (const auto& c : cases)
    {
        const auto tone = harmonicTone(0.3, keyHz(68) / 2.0,
                                       [&](int h, double t)
                                       {
                                           const double held = 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5);
                                           return h % 2 == 0
                                                      ? 2.0 * held
                                                      : h * held * 0.5 * std::clamp((c.fade - t) / c.fade, 0.0, 1.0);
                                       });
        int other = 0;
        const double played = pickedUntilPlayed(tone, c.note, c.other, other);

        EXPECT_GT(played, 0.0) << c.what;
        EXPECT_LT(played, c.before) << c.what;
        EXPECT_EQ(other, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, ThirdUpPickedOverTheNoteBeforeStartsOnceItsRunIsRead)
{
    useBank(sineBank(28, 100, 3));

    // E3 then G3, each ringing 40 ms into the next: G3's pick raises the
    // level less than an onset, and its estimates read G3 from the first.
    // The run they make starts the note; it need not wait out the pick's
    // first estimates as well.
    struct Case
    {
        double step, before;
    };

    for (const auto c : {Case{0.06, 0.025}, Case{0.09, 0.022}})
    {
        player.prepare(fs);
        const double step = c.step;
        const auto reached = secondsToReach(
            {52, 55}, step, [step](double f) { return test::pluckedTone(fs, step + 0.04, f, 0.3, 0.5, 0.0); });

        EXPECT_GT(reached[1], 0.0) << "step " << step;
        EXPECT_LT(reached[1], c.before) << "step " << step;
    }
}

TEST_F(ModelPlayerTest, QuietNoteUnderAHeldNotesReleaseIsFoundAtEveryPhaseOfTheEstimates)
{
    useBank(sineBank(28, 100, 3));

    // C4, six times quieter than A3 was, comes in as A3's 40 ms release
    // begins: no rise of the level shows it, and what rose is read only for
    // a few estimates. It is found alike wherever the estimates fall, at
    // every eighth of their step.
    for (int offset = 0; offset < 96; offset += 12)
    {
        const auto a3 = harmonicTone(1.2, keyHz(57),
                                     [](int h, double t)
                                     {
                                         const double a = 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 0.5) / h;
                                         return t < 0.5 ? a : a * std::exp((0.5 - t) / 0.04);
                                     });
        const auto c4 = harmonicTone(
            0.6, keyHz(60), [](int h, double t) { return 0.05 * std::min(1.0, t / 0.005) * std::exp(-t / 0.5) / h; });
        player.prepare(fs);
        const auto at = static_cast<std::size_t>(4800 + offset);
        const auto under = at + static_cast<std::size_t>(0.5 * fs);
        std::vector<double> input(at + a3.size(), 0.0);

        for (std::size_t i = 0; i < a3.size(); ++i)
            input[at + i] += a3[i];

        for (std::size_t i = 0; i < c4.size(); ++i)
            input[under + i] += c4[i];

        double reached = -1.0;
        double left = 0.0, right = 0.0;

        for (std::size_t i = 0; i < input.size() && reached < 0.0; ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);

            if (i >= under && player.getCurrentNote() - player.getShift() == 60.0)
                reached = static_cast<double>(i - under) / fs;
        }

        EXPECT_GT(reached, 0.0) << "offset " << offset;
        EXPECT_LT(reached, 0.05) << "offset " << offset;
    }
}

} // namespace
TEST_F(ModelPlayerTest, NoteReadSurelyAnOctaveOrATwelfthUnderTheHeldOneAsANewReadingIsPlayed)
{
    useBank(sineBank(28, 100, 3));

    // The held note is cut as a quieter one an octave, a twelfth or two
    // octaves under it is picked: no rise of the level shows the pick, and
    // the new note's partials include the held one's, but the detector reads
    // it surely from its first estimates on. It plays, and stays.
    struct Case
    {
        const char* what;
        int held;
        int picked;
    };

    const Case cases[] = {
        {"F2 after C4", 60, 41}, {"A2 after A3", 57, 45}, {"B2 after B3", 59, 47}, {"E2 after E4", 64, 40}};

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 0.4, keyHz(c.held), 0.3, 1.5, 0.1);
        const auto lower = test::pluckedTone(fs, 0.6, keyHz(c.picked), 0.12, 1.5, 0.0);
        input.insert(input.end(), lower.begin(), lower.end());
        double t = 0.0;
        int wrong = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < 0.62)
                        return;

                    wrong += player.getCurrentNote() - player.getShift() != c.picked ? 1 : 0;
                });

        EXPECT_EQ(wrong, 0) << c.what;
        EXPECT_NEAR(test::semitonesBetween(lastTracked, keyHz(c.picked)), 0.0, 0.5) << c.what;
    }
}

} // namespace quarnorvel

#include "tests/product/violin/ModelPlayerFixture.h"
#include "tools/GuitarPhrase.h"

namespace quarnorvel
{
namespace
{

using namespace playertest;

TEST(ModelPlayerWeights, CrossFadeTheThreeLayers)
{
    const double h = std::sin(3.14159265358979323846 / 4.0);

    struct Case
    {
        double F;
        double w0, w1, w2;
    };

    const Case cases[] = {{0.0, 1, 0, 0}, {0.25, h, h, 0}, {0.5, 0, 1, 0}, {0.75, 0, h, h}, {1.0, 0, 0, 1}};

    for (const auto& c : cases)
    {
        double w[3];
        ModelPlayer::layerWeights(c.F, w);
        EXPECT_NEAR(w[0], c.w0, 1e-12) << c.F;
        EXPECT_NEAR(w[1], c.w1, 1e-12) << c.F;
        EXPECT_NEAR(w[2], c.w2, 1e-12) << c.F;
    }
}

TEST_F(ModelPlayerTest, FoldsNotesIntoTheBankRange)
{
    struct Case
    {
        int lowest, highest, octave;
        double note, shift;
    };

    const Case cases[] = {
        {55, 100, 0, 45, 12}, // a 110 Hz string plays note 57
        {55, 100, 1, 70, 12}, {55, 100, 1, 95, 0},   {55, 100, -1, 60, 0},   {55, 100, -1, 70, -12},
        {60, 65, 0, 50, 12},  {60, 65, 0, 70, 0}, // narrower than an octave: stays above the lowest
        {40, 88, 0, 30, 12},  {40, 88, 0, 100, -12}, {127, 127, 1, 120, 12},
    };

    for (const auto& c : cases)
    {
        ModelPlayer p;
        ModelBankWriter w;
        w.recordings.push_back(ModelBankWriter::constant(c.lowest, 1, 100, 10, 90));
        w.recordings.push_back(ModelBankWriter::constant(c.highest, 1, 100, 10, 90));
        const auto path = temp["fold.qob"].getFullPathName().toStdString();
        ASSERT_TRUE(w.writeFile(path));
        const char* const foldStems[] = {"fold"};
        p.prepare(fs);
        ASSERT_TRUE(p.getLoader().start(temp.path(), foldStems, 1));
        ASSERT_TRUE(test::waitFor([&] { return p.getLoader().getCurrentBank() != nullptr; }));
        double l, r, x = 0.0;
        p.processBlock(&x, &l, &r, 1);
        ASSERT_EQ(p.getLowestNote(), c.lowest);
        ASSERT_EQ(p.getHighestNote(), c.highest);
        p.setOctave(c.octave);
        EXPECT_EQ(p.foldIntoRange(c.note), c.shift)
            << c.lowest << ".." << c.highest << " octave " << c.octave << " note " << c.note;
        p.getLoader().stop();
    }
}

TEST_F(ModelPlayerTest, WithoutABankANoteOnlySetsTheCurrentNote)
{
    process(std::vector<double>(64, 0.0));
    EXPECT_EQ(held, nullptr);
    player.noteOn(60, false);
    EXPECT_EQ(player.getCurrentNote(), 60.0);
    EXPECT_EQ(player.getCurrentVoice(), -1);

    const auto out = process(std::vector<double>(256, 0.0));
    EXPECT_EQ(player.getVoiceCount(), 0);
    EXPECT_EQ(out.back(), 0.0);
    EXPECT_EQ(player.getLowestNote(), 55);
    EXPECT_EQ(player.getHighestNote(), 100);
    EXPECT_EQ(player.getDisplayedNote(), 60.0);
}

TEST_F(ModelPlayerTest, NoteStartsSetTimingGlideAndOffsets)
{
    useBank(sineBank(48, 84, 1));
    player.setAttackMs(40.0);
    player.setGlideMs(50.0);

    player.noteOn(60, false);
    ASSERT_EQ(player.getCurrentVoice(), 0);
    {
        const auto& v = player.getVoice(0);
        EXPECT_TRUE(v.active);
        EXPECT_FALSE(v.releasing);
        EXPECT_EQ(v.note, 60.0);
        EXPECT_EQ(v.glideCoefficient, 0.0);
        EXPECT_DOUBLE_EQ(v.attackStep, 1.0 / (fs * (0.012 + 0.04)));

        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(v.layers[static_cast<std::size_t>(k)].entry, held->getEntry(60, k));
            EXPECT_EQ(v.layers[static_cast<std::size_t>(k)].position, 0.0);
        }
    }

    process(std::vector<double>(480, 0.0));
    const double levelBefore = player.getVoice(0).level;
    ASSERT_GT(levelBefore, 0.0);

    // Legato two semitones up: glides from the sounding note, the old voice
    // fades while gliding along.
    player.noteOn(62, true);
    ASSERT_EQ(player.getCurrentVoice(), 1);
    {
        const auto& old = player.getVoice(0);
        EXPECT_TRUE(old.releasing);
        EXPECT_EQ(old.target, 62.0);
        EXPECT_DOUBLE_EQ(old.releaseStep, levelBefore / (fs * 1.3 * 0.06));

        const auto& v = player.getVoice(1);
        EXPECT_EQ(v.note, 60.0);
        EXPECT_EQ(v.target, 62.0);
        EXPECT_DOUBLE_EQ(v.glideCoefficient, std::exp(-1.0 / (fs * 0.05 / 3.0)));
        EXPECT_DOUBLE_EQ(v.attackStep, 1.0 / (fs * 0.06));

        // 0.16 s into each recording, but never past its loop start (480).
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(v.layers[static_cast<std::size_t>(k)].position, 480.0);
    }

    // Legato three semitones: no glide, attack 35 ms.
    process(std::vector<double>(480, 0.0));
    player.noteOn(65, true);
    {
        const auto& v = player.getVoice(2);
        EXPECT_EQ(v.note, 65.0);
        EXPECT_EQ(v.glideCoefficient, 0.0);
        EXPECT_DOUBLE_EQ(v.attackStep, 1.0 / (fs * 0.035));
        EXPECT_FALSE(player.getVoice(1).target == 65.0);
    }

    // A glide time of 1 ms or less never glides.
    player.setGlideMs(1.0);
    process(std::vector<double>(480, 0.0));
    player.noteOn(66, true);
    EXPECT_EQ(player.getVoice(3).glideCoefficient, 0.0);
    EXPECT_EQ(player.getVoice(3).note, 66.0);
}

TEST_F(ModelPlayerTest, AllVoicesBusyTakesTheQuietestOldestReleasingOne)
{
    useBank(sineBank(48, 84, 1));

    for (int i = 0; i < ModelPlayer::numVoices; ++i)
    {
        player.noteOn(60 + i, false);
        process(std::vector<double>(100, 0.0));
    }

    for (int i = 0; i < ModelPlayer::numVoices; ++i)
        ASSERT_TRUE(player.getVoice(i).active) << i;

    ASSERT_EQ(player.getCurrentVoice(), 5);
    player.noteOn(70, false);
    EXPECT_EQ(player.getCurrentVoice(), 0);
    EXPECT_EQ(player.getVoice(0).target, 70.0);
}

TEST_F(ModelPlayerTest, OutputFollowsLayerWeightGainAndLevel)
{
    // One constant recording: the output is value x weight x gain once the
    // attack is over. Silent input keeps the dynamics at 0 (soft layer only,
    // -22 dB).
    ModelBankWriter w;
    w.gainDb = 6.0f;
    w.recordings.push_back(ModelBankWriter::constant(60, 0, 4800, 100, 4800, 16384));
    useBank(w);

    player.noteOn(60, false);
    const auto out = process(std::vector<double>(4800, 0.0));
    EXPECT_EQ(player.getVoiceCount(), 1);
    EXPECT_NEAR(out.back(), 0.5 * std::pow(10.0, -22.0 / 20.0) * std::pow(10.0, 6.0 / 20.0), 1e-12);

    // Half-way through the attack the level is shaped by a smoothstep.
    const int half = static_cast<int>(fs * 0.052 / 2);
    const double level = (half + 1) * player.getVoice(0).attackStep;
    const double shaped = (3.0 - 2.0 * level) * level * level;
    EXPECT_NEAR(out[static_cast<std::size_t>(half)], 0.5 * std::pow(10.0, -16.0 / 20.0) * shaped, 1e-9);
}

TEST_F(ModelPlayerTest, ReadsWrapIntoTheLoop)
{
    // Frame i holds the value i; the recording sits an octave above the
    // played note, so the position advances by exactly 0.5 per sample.
    ModelBankWriter w;
    auto r = ModelBankWriter::constant(72, 0, 6000, 1000, 5000);

    for (int i = 0; i < 6000; ++i)
        r.samples[2u * static_cast<std::size_t>(i)] = r.samples[2u * static_cast<std::size_t>(i) + 1] =
            static_cast<std::int16_t>(i);

    w.recordings.push_back(r);
    useBank(w);

    player.noteOn(60, false);
    const auto out = process(std::vector<double>(10001, 0.0));
    const double g = std::pow(10.0, -22.0 / 20.0) / 32768.0;

    // Position 4999.5 reads frames 4998, 4999, 1000 and 1001.
    EXPECT_NEAR(out[9999], g * cubicInterpolate(4998, 4999, 1000, 1001, 0.5), 1e-12);
    // Position 5000 is the loop end: it wraps to frame 1000 exactly.
    EXPECT_NEAR(out[10000], g * 1000.0, 1e-12);
    EXPECT_EQ(player.getVoice(0).layers[0].position, 1000.5);
}

TEST_F(ModelPlayerTest, TuneThatMakesTheStepNonFiniteLeavesTheLayerSilent)
{
    struct Case
    {
        float tune;
        bool silent;
    };

    const Case cases[] = {
        {-1e30f, true},                                  // step overflows to infinity
        {std::numeric_limits<float>::quiet_NaN(), true}, // step is not a number
        {1e30f, false},                                  // step 0: the first frame holds
    };

    int index = 0;

    for (const auto& c : cases)
    {
        ModelBankWriter w;
        auto r = ModelBankWriter::constant(60, 0, 4800, 100, 4800, 16384);
        r.tune = c.tune;
        w.recordings.push_back(r);
        useBank(w, index);
        index = 1 - index;

        player.noteOn(60, false);
        const auto out = process(std::vector<double>(4800, 0.0));
        EXPECT_EQ(player.getVoiceCount(), 1) << c.tune;
        EXPECT_EQ(player.getVoice(player.getCurrentVoice()).layers[0].position, 0.0) << c.tune;

        for (double v : out)
            ASSERT_TRUE(std::isfinite(v)) << c.tune;

        if (c.silent)
            EXPECT_EQ(out.back(), 0.0) << c.tune;
        else
            EXPECT_NEAR(out.back(), 0.5 * std::pow(10.0, -22.0 / 20.0), 1e-12) << c.tune;
    }
}

TEST_F(ModelPlayerTest, NoteFoldedAbove127PlaysTheTopRecording)
{
    ModelBankWriter w;
    w.recordings.push_back(ModelBankWriter::constant(127, 1, 4800, 100, 4800, 8000));
    useBank(w);
    player.setOctave(1);

    const double shift = player.foldIntoRange(120);
    ASSERT_EQ(shift, 12.0);
    player.noteOn(static_cast<int>(120 + shift), false);

    const auto& v = player.getVoice(player.getCurrentVoice());
    EXPECT_EQ(v.target, 132.0);

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(v.layers[static_cast<std::size_t>(k)].entry, held->getEntry(127, k));

    const auto out = process(std::vector<double>(4800, 0.0));
    EXPECT_TRUE(std::isfinite(out.back()));
    EXPECT_NE(out.back(), 0.0);
}

TEST_F(ModelPlayerTest, BankChangeSilencesTheVoices)
{
    useBank(sineBank(48, 60, 1));
    player.noteOn(55, false);
    process(std::vector<double>(256, 0.0));
    ASSERT_TRUE(player.getVoice(0).active);

    useBank(sineBank(62, 80, 2), 1);
    EXPECT_FALSE(player.getVoice(0).active);
    EXPECT_EQ(player.getCurrentVoice(), -1);
    EXPECT_EQ(player.getCurrentNote(), -1.0);
    EXPECT_EQ(player.getDisplayedNote(), -1.0);
    EXPECT_FALSE(player.isNotePending()); // the gate is closed
    EXPECT_EQ(player.getLowestNote(), 62);
    EXPECT_EQ(player.getHighestNote(), 80);
}

TEST_F(ModelPlayerTest, GateClosesOnlyWellBelowTheThreshold)
{
    useBank(sineBank(48, 84, 1));
    player.setGateDb(-50.0);

    auto constant = [](double db, double seconds)
    { return std::vector<double>(static_cast<std::size_t>(seconds * fs), std::pow(10.0, db / 20.0)); };

    process(constant(-30.0, 0.2));
    ASSERT_TRUE(player.isGateOpen());
    player.noteOn(60, false);
    process(constant(-30.0, 0.1));

    // 13 dB below the gate: stays open.
    process(constant(-63.0, 1.0));
    EXPECT_TRUE(player.isGateOpen());
    EXPECT_GE(player.getCurrentNote(), 0.0);

    // 15 dB below: open after 100 ms, closed well after 150 ms.
    process(constant(-65.0, 0.1));
    EXPECT_TRUE(player.isGateOpen());
    process(constant(-65.0, 0.3));
    EXPECT_FALSE(player.isGateOpen());
    EXPECT_EQ(player.getCurrentNote(), -1.0);
    EXPECT_EQ(player.getCurrentVoice(), -1);
    EXPECT_TRUE(player.getVoice(0).releasing || !player.getVoice(0).active);
}

/** A prepare starts the level and onset followers afresh: what was played
    before neither opens the gate on silence nor hides the next pick. */
TEST_F(ModelPlayerTest, PrepareStartsTheLevelFollowersAfresh)
{
    useBank(sineBank(48, 84, 1));
    process(std::vector<double>(static_cast<std::size_t>(0.3 * fs), 0.5));
    ASSERT_GT(player.getOnsetDetector().getSlowLevel(), 0.1);

    player.prepare(fs);
    EXPECT_EQ(player.getOnsetDetector().getFastLevel(), 0.0);
    EXPECT_EQ(player.getOnsetDetector().getSlowLevel(), 0.0);
    EXPECT_EQ(player.getOnsetDetector().getHoldOff(), 0.0);

    process(std::vector<double>(static_cast<std::size_t>(0.01 * fs), 0.0));
    EXPECT_FALSE(player.isGateOpen());
    EXPECT_FALSE(player.isNotePending());

    // The next pick after the prepare is heard as one.
    process(test::pluckedTone(fs, 0.3, 220.0));
    EXPECT_EQ(player.getCurrentNote(), 57.0);
}

/** A low string beating with the one a fourth above it is read surely
    only a few estimates at a time. Once every partial but its third has
    died away, the estimates read that partial: nothing was picked, so the
    note stays, as it does after a plain run of sure readings. */
TEST_F(ModelPlayerTest, NoteReadSurelyOnlyBetweenBeatsKeepsItsNoteWhenLeftOnItsThirdPartial)
{
    useBank(sineBank(28, 100, 3));
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // The upper string rings at half the lower one's level; both die away
    // but for the lower note's third partial from `from` on, within 30 ms.
    struct Case
    {
        const char* what;
        int low;
        int high;
    };

    const Case cases[] = {{"E2 under A2", 40, 45}, {"G2 under C3", 43, 48}, {"A2 under D3", 45, 50}};
    const double from = 0.35;
    const double fade = 0.03;

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto dying = [&](double t) { return std::clamp((from + fade - t) / fade, 0.0, 1.0); };
        auto input = harmonicTone(0.7, keyHz(c.low),
                                  [&](int h, double t)
                                  {
                                      const double held = 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5);
                                      return h == 3 ? h * held : held * dying(t);
                                  });

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double>(i) / fs;
            input[i] +=
                0.15 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5) * dying(t) * std::sin(twoPi * keyHz(c.high) * t);
        }

        double left = 0.0, right = 0.0;
        int sure = 0, run = 0, longestRun = 0, onThird = 0, elsewhere = 0;
        auto readsSurely = [this](int note)
        {
            const auto& d = player.getPitchDetector();
            return d.getConfidence() >= 0.86 && std::abs(test::semitonesBetween(d.getFrequency(), keyHz(note))) < 0.5;
        };

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);
            const double t = static_cast<double>(i) / fs;

            if (player.getPitchDetector().hasNewEstimate() && t < from)
            {
                const bool onLow = readsSurely(c.low);
                sure += onLow ? 1 : 0;
                run = onLow ? run + 1 : 0;
                longestRun = std::max(longestRun, run);
            }

            if (player.getPitchDetector().hasNewEstimate() && t > from + fade + 0.05)
                onThird += readsSurely(c.low + 19) ? 1 : 0;

            if (t > 0.1)
                elsewhere += player.getCurrentNote() - player.getShift() != c.low ? 1 : 0;
        }

        // The fixture does what it is for: sure readings of the low note come
        // often, but never awayChangeEstimates in a row; then its third
        // partial is read. No sample plays another note.
        EXPECT_GE(sure, 3 * ModelPlayer::awayChangeEstimates) << c.what;
        EXPECT_LT(longestRun, ModelPlayer::awayChangeEstimates) << c.what;
        EXPECT_GT(onThird, 50) << c.what;
        EXPECT_EQ(elsewhere, 0) << c.what;
    }
}

TEST_F(ModelPlayerTest, PlaysTheSameNotesAndSoundWhateverTheHostsBlockSize)
{
    useBank(sineBank(28, 100, 3));

    // A melody with a bend and quick notes, then leaps over strings left
    // ringing: every decision is taken per estimate, so the host's block
    // size changes neither the notes nor the sound.
    auto input = runa::GuitarPhrase::render(fs);
    const double end = static_cast<double>(input.size()) / fs;
    input.resize(input.size() + static_cast<std::size_t>(1.6 * fs), 0.0);
    addString(input, 45, end, end + 1.6, 0.3);
    addString(input, 64, end + 0.4, end + 1.6, 0.2);
    addString(input, 53, end + 0.8, end + 1.6, 0.3);
    addString(input, 77, end + 1.2, end + 1.6, 0.2);

    constexpr int largest = 2048;
    std::vector<double> referenceTracked, referenceOut;
    // Each run on a fresh player (as the engine's prepare makes), with the bank.
    auto fresh = player.afresh();

    for (const int block : {256, 1, 37, 64, 512, largest})
    {
        fresh = fresh->afresh();
        fresh->prepare(fs, largest);
        std::vector<double> silence(largest, 0.0), left(silence.size()), right(silence.size());
        fresh->processBlock(silence.data(), left.data(), right.data(), static_cast<int>(silence.size()));
        std::vector<double> tracked, out(input.size());
        right.resize(input.size());

        for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block))
        {
            const int n =
                static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), input.size() - start));
            fresh->processBlock(input.data() + start, out.data() + start, right.data() + start, n);
            tracked.insert(tracked.end(), fresh->getTrackedFrequencies(), fresh->getTrackedFrequencies() + n);
        }

        if (referenceTracked.empty())
        {
            referenceTracked = tracked;
            referenceOut = out;
            continue;
        }

        const auto differs = [](const std::vector<double>& a, const std::vector<double>& b)
        { return std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin(); };
        EXPECT_EQ(differs(tracked, referenceTracked), static_cast<std::ptrdiff_t>(tracked.size()))
            << "blocks of " << block << ": first sample tracked otherwise";
        EXPECT_EQ(differs(out, referenceOut), static_cast<std::ptrdiff_t>(out.size()))
            << "blocks of " << block << ": first sample sounding otherwise";
    }
}

} // namespace
} // namespace quarnorvel

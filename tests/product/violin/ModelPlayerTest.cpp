#include "product/violin/ModelPlayer.h"

#include "product/dsp/DelayLine.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace quarnorvel
{
namespace
{

constexpr double fs = 48000.0;
const char* const stems[] = {"first", "second"};

/** A bank of looped sines, one recording per note and layer given. */
ModelBankWriter sineBank(int lowest, int highest, int stride, std::initializer_list<int> layers = {0, 1, 2})
{
    ModelBankWriter w;

    for (int note = lowest; note <= highest; note += stride)
        for (int layer : layers)
            w.recordings.push_back(
                ModelBankWriter::sine(note, layer, 4800, 440.0 * std::pow(2.0, (note - 69) / 12.0), fs, 0.4));

    return w;
}

/** Adds a plucked string on key to input, from `from` until `until` seconds. */
void addString(std::vector<double>& input, int key, double from, double until, double amplitude)
{
    const auto tone =
        test::pluckedTone(fs, until - from, 440.0 * std::pow(2.0, (key - 69) / 12.0), amplitude, 1.5, from);

    for (std::size_t i = 0; i < tone.size() && i < input.size(); ++i)
        input[i] += tone[i];
}

/** The frequency of a key in Hz. */
double keyHz(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

/** Adds note to input from `at` seconds on with its pick's click (noise
    fading over 5 ms, from the generator state noise). */
void addPicked(std::vector<double>& input, const std::vector<double>& note, double at, std::uint32_t& noise)
{
    const auto from = static_cast<std::size_t>(at * fs);

    for (std::size_t i = 0; i < note.size() && from + i < input.size(); ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        input[from + i] += note[i] + 0.5 * std::exp(-static_cast<double>(i) / fs / 0.005) *
                                         (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
    }
}

/** Whether the detector reads a third of the frequency hz (three times its
    period) with at least this confidence. */
bool readsAThirdOf(const PitchDetector& d, double hz, double confidence)
{
    return d.getConfidence() >= confidence && std::abs(test::semitonesBetween(d.getFrequency(), hz) + 19.02) < 0.3;
}

class ModelPlayerTest : public ::testing::Test
{
protected:
    ModelPlayerTest() { player.prepare(fs); }

    /** Writes the bank as instrument `index`, has the loader publish it and
        lets the player take it with one silent block. */
    void useBank(const ModelBankWriter& w, int index = 0)
    {
        const auto path = temp[(std::string(stems[index]) + ".qob").c_str()].getFullPathName().toStdString();
        ASSERT_TRUE(w.writeFile(path));
        const auto before = player.getLoader().getCurrentBank();
        player.setRequestedInstrument(index);

        if (!player.getLoader().isRunning())
        {
            ASSERT_TRUE(player.getLoader().start(temp.path(), stems, 2));
        }

        ASSERT_TRUE(test::waitFor(
            [&]
            {
                auto now = player.getLoader().getCurrentBank();
                return now != nullptr && now != before;
            }));
        process(std::vector<double>(64, 0.0));
        ASSERT_NE(held, nullptr);
    }

    /** A note of f Hz ringing from the start, with a burst of noise (a
        strum's pick) from pickAt on. */
    std::vector<double> ringingUnderNoisePick(double f)
    {
        auto input = test::pluckedTone(fs, 0.7, f, 0.15, 1.5, 0.0);
        std::uint32_t noise = 12345;

        for (std::size_t i = static_cast<std::size_t>(pickAt * fs); i < input.size(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            input[i] += 0.6 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }

        return input;
    }

    /** Runs the input from pickAt sample by sample until the pick is
        pending, then 25 ms more; returns the next sample. */
    std::size_t runPastPick(const std::vector<double>& input)
    {
        double left = 0.0, right = 0.0;
        std::size_t i = static_cast<std::size_t>(pickAt * fs);

        for (; i < input.size() && !player.isNotePending(); ++i)
            player.processBlock(&input[i], &left, &right, 1);

        for (const std::size_t end = i + static_cast<std::size_t>(0.025 * fs); i < end; ++i)
            player.processBlock(&input[i], &left, &right, 1);

        return i;
    }

    static constexpr double pickAt = 0.6; ///< seconds

    /** Runs the input in blocks of 256 and counts the blocks that end from
        `from` to `to` seconds; adds to `off` those in which the played note
        is not `note`. */
    int blocksPlayed(const std::vector<double>& input, double from, double to, double note, int& off)
    {
        double t = 0.0;
        int played = 0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < from || t > to)
                        return;

                    ++played;
                    off += player.getCurrentNote() - player.getShift() != note ? 1 : 0;
                });

        return played;
    }

    /** Runs the input through the player in blocks of 256; onBlock runs
        after each block. Returns the left output. */
    std::vector<double> process(const std::vector<double>& input, const std::function<void()>& onBlock = {})
    {
        std::vector<double> left(input.size()), right(input.size());

        for (std::size_t start = 0; start < input.size(); start += 256)
        {
            const int n = static_cast<int>(std::min<std::size_t>(256, input.size() - start));
            player.processBlock(input.data() + start, left.data() + start, right.data() + start, n);
            held = player.getLoader().getCurrentBank();
            lastTracked = player.getTrackedFrequencies()[n - 1];

            if (onBlock)
                onBlock();
        }

        return left;
    }

    /** Runs the input and returns the seconds from `from` to the end of the
        first block in which the played note is `note`, or -1. */
    double secondsUntilPlayed(const std::vector<double>& input, double from, double note)
    {
        double started = -1.0;
        double t = 0.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (started < 0.0 && t > from && player.getCurrentNote() - player.getShift() == note)
                        started = t - from;
                });

        return started;
    }

    /** Plays the notes from 0.2 s on, one every step seconds, each made by
        tone; returns for each the seconds from its start until the tracked
        frequency is within half a semitone of it (-1 for never). */
    std::vector<double> secondsToReach(const std::vector<int>& notes, double step,
                                       const std::function<std::vector<double>(double)>& tone)
    {
        const double first = 0.2;
        const int count = static_cast<int>(notes.size());
        auto frequency = [&](int k) { return 440.0 * std::pow(2.0, (notes[static_cast<std::size_t>(k)] - 69) / 12.0); };
        std::vector<double> input(static_cast<std::size_t>((first + (count + 1) * step) * fs), 0.0);

        for (int k = 0; k < count; ++k)
        {
            const auto played = tone(frequency(k));
            const auto at = static_cast<std::size_t>((first + k * step) * fs);

            for (std::size_t i = 0; i < played.size() && at + i < input.size(); ++i)
                input[at + i] += played[i];
        }

        std::vector<double> reached(notes.size(), -1.0);
        double t = 0.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;
                    const int k = static_cast<int>(std::floor((t - first) / step));

                    if (k < 0 || k >= count || player.getCurrentNote() < 0.0)
                        return;

                    auto& when = reached[static_cast<std::size_t>(k)];

                    if (when < 0.0 && std::abs(test::semitonesBetween(lastTracked, frequency(k))) < 0.5)
                        when = t - first - k * step;
                });

        return reached;
    }

    /** Runs a strum's input and expects, once the strum is through and while
        every string sounds, neither a note nor a tracked frequency below the
        bass key. */
    void expectNothingBelowBass(const std::vector<double>& input, double strum, int bassKey, const std::string& what)
    {
        const double bass = 440.0 * std::pow(2.0, (bassKey - 69) / 12.0);
        double t = 0.0;
        process(input,
                [&]
                {
                    t += 256.0 / fs;

                    if (t < strum + 0.15 || t > strum + 0.85)
                        return;

                    EXPECT_GE(player.getCurrentNote() - player.getShift(), bassKey) << what << " at " << t;
                    EXPECT_GT(test::semitonesBetween(lastTracked, bass), -0.5) << what << " at " << t;
                });
    }

    test::TemporaryFolder temp;
    ModelPlayer player;
    std::shared_ptr<const Bank> held;
    double lastTracked = 0.0; ///< tracked frequency of the last sample
};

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

/** Harmonics 1..8 of f at 1/h, each with its own amplitude envelope. */
std::vector<double> harmonicTone(double seconds, double f, const std::function<double(int, double)>& amplitude)
{
    std::vector<double> out(static_cast<std::size_t>(seconds * fs), 0.0);

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / fs;

        for (int h = 1; h <= 8; ++h)
            out[i] += amplitude(h, t) / h * std::sin(2.0 * 3.14159265358979323846 * h * f * t);
    }

    return out;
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
    // there.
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

    // A3 rings on steadily; the second pick adds only even harmonics, so all
    // the energy that comes with it lies on A4's harmonics.
    const auto held = harmonicTone(0.5, 220.0, [](int, double) { return 0.15; });
    const auto repick =
        harmonicTone(0.6, 220.0, [](int h, double t) { return 0.15 + (h % 2 == 0 ? 0.3 * std::exp(-t / 0.5) : 0.0); });
    process(held);
    ASSERT_EQ(player.getCurrentNote(), 57.0);
    ASSERT_FALSE(player.isNotePending());

    bool picked = false;
    process(repick,
            [&]
            {
                picked = picked || player.isNotePending();
                EXPECT_EQ(player.getCurrentNote(), 57.0);
            });

    EXPECT_TRUE(picked);
    EXPECT_FALSE(player.isNotePending());
    EXPECT_NEAR(lastTracked, 220.0, 1.0);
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

TEST_F(ModelPlayerTest, HeldNoteLeftOnOneOfItsPartialsKeepsItsNote)
{
    useBank(sineBank(28, 100, 3));

    // Held for 0.3 s, then every partial but one dies away within `fade`
    // seconds: the detector reads that partial, and nothing was picked.
    struct Case
    {
        const char* what;
        double f; ///< Hz
        int note;
        int partial;
        double fade;  ///< seconds
        bool tracked; ///< the tracked frequency stays on the note too (a partial off its octaves is followed as a bend)
    };

    const Case cases[] = {
        {"A3 on its third, the others gone in 30 ms", 220.0, 57, 3, 0.03, true},
        {"C#4 on its third, the others gone in 80 ms", 277.18, 61, 3, 0.08, true},
        {"E3 on its sixth", 164.81, 52, 6, 0.04, false},
        {"A2 on its fifth", 110.0, 45, 5, 0.04, false},
        {"D3 on its seventh", 146.83, 50, 7, 0.04, false},
        {"A2 on its eighth", 110.0, 45, 8, 0.04, false},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        const auto input = harmonicTone(0.7, c.f,
                                        [&](int h, double t)
                                        {
                                            const double held = 0.3 * std::min(1.0, t / 0.002) * std::exp(-t / 1.5);
                                            const double fading = std::clamp((0.3 + c.fade - t) / c.fade, 0.0, 1.0);
                                            return h == c.partial ? h * held : held * fading;
                                        });
        int elsewhere = 0;
        const int played = blocksPlayed(input, 0.2, std::numeric_limits<double>::infinity(), c.note, elsewhere);

        ASSERT_GT(played, 0) << c.what;
        EXPECT_EQ(elsewhere, 0) << c.what;
        if (c.tracked)
        {
            EXPECT_NEAR(test::semitonesBetween(lastTracked, c.f), 0.0, 0.5) << c.what;
        }
    }
}

TEST_F(ModelPlayerTest, OctaveCheckAfterSilenceLowersOnlyANoteWithItsOwnOddPartials)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;

    // A note picked after silence, checked 20 ms after its onset as read on
    // the estimate `read`: a thump at half its frequency does not make it the
    // octave below; a note an octave below read high, with odd partials of
    // its own, is lowered.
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

        EXPECT_EQ(player.checkOctave(c.read), c.expected) << c.what;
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
        auto input = test::pluckedTone(fs, 0.7, 220.0, 0.15, 1.5, 0.0);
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

} // namespace
} // namespace quarnorvel

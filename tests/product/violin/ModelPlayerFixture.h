#pragma once

// The fixture and signal helpers of the model player tests.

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
namespace playertest
{

constexpr double fs = 48000.0;
const char* const stems[] = {"first", "second"};

/** A bank of looped sines, one recording per note and layer given. */
inline ModelBankWriter sineBank(int lowest, int highest, int stride, std::initializer_list<int> layers = {0, 1, 2})
{
    ModelBankWriter w;

    for (int note = lowest; note <= highest; note += stride)
        for (int layer : layers)
            w.recordings.push_back(
                ModelBankWriter::sine(note, layer, 4800, 440.0 * std::pow(2.0, (note - 69) / 12.0), fs, 0.4));

    return w;
}

/** Adds a plucked string on key to input, from `from` until `until` seconds. */
inline void addString(std::vector<double>& input, int key, double from, double until, double amplitude)
{
    const auto tone =
        test::pluckedTone(fs, until - from, 440.0 * std::pow(2.0, (key - 69) / 12.0), amplitude, 1.5, from);

    for (std::size_t i = 0; i < tone.size() && i < input.size(); ++i)
        input[i] += tone[i];
}

/** Adds tone to input from `at` seconds on. */
inline void addAt(std::vector<double>& input, const std::vector<double>& tone, double at)
{
    const auto from = static_cast<std::size_t>(at * fs);

    for (std::size_t i = 0; i < tone.size() && from + i < input.size(); ++i)
        input[from + i] += tone[i];
}

/** The frequency of a key in Hz. */
inline double keyHz(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

/** Harmonics 1..8 of f at 1/h, each with its own amplitude envelope. */
inline std::vector<double> harmonicTone(double seconds, double f, const std::function<double(int, double)>& amplitude)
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

/** Adds note to input from `at` seconds on with its pick's click (noise
    fading over 5 ms, from the generator state noise). */
inline void addPicked(std::vector<double>& input, const std::vector<double>& note, double at, std::uint32_t& noise)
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
inline bool readsAThirdOf(const PitchDetector& d, double hz, double confidence)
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

    /** Prepares the player afresh and returns 1.1 s of a string (key
        ringing, amplitude 0.2) ringing from 0.1 s, with another (key picked)
        picked over it at pickAt. */
    std::vector<double> pickedOverRinging(int ringing, int picked, double amplitude)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(1.1 * fs), 0.0);
        addString(input, ringing, 0.1, 1.1, 0.2);
        addString(input, picked, pickAt, 1.1, amplitude);
        return input;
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

    /** Prepares the player afresh, lets A3 ring for `ringing` seconds and
        raises its level by `factor` (4.6 dB by default), under the onset
        threshold (a smaller rise, no pick), then runs `after` seconds more.
        Returns false when the player did not play A3 or a pick came. */
    bool riseWithoutPick(double after = 0.012, double ringing = 0.5, double factor = 1.7)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto input = test::pluckedTone(fs, 0.8, keyHz(57), 0.2, 1.5, 0.0);
        const auto rise = static_cast<std::size_t>(ringing * fs);

        for (std::size_t i = rise; i < input.size(); ++i)
            input[i] *= factor;

        process(std::vector<double>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(rise)));

        if (player.getCurrentNote() - player.getShift() != 57.0)
            return false;

        double left = 0.0, right = 0.0;

        for (std::size_t i = rise; i < rise + static_cast<std::size_t>(after * fs); ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);

            if (player.isNotePending())
                return false;
        }

        return true;
    }

    /** Prepares the player afresh, lets A3 ring for `ringing` seconds (the
        last `damped` of them falling 30 dB, a muted string), then stops it
        as 12 ms of a noisy attack come in: a smaller rise, or a louder one
        that is a pick when `picked`. Returns false when the player did not
        play A3, or the pick did not come as asked. */
    bool stoppedUnderNoise(double ringing, bool picked = false, double damped = 0.0)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto tone = test::pluckedTone(fs, ringing, keyHz(57), 0.2, 1.5, 0.0);
        const auto fall = static_cast<std::size_t>((ringing - damped) * fs);

        for (std::size_t i = fall; damped > 0.0 && i < tone.size(); ++i)
            tone[i] *= std::pow(0.03, static_cast<double>(i - fall) / (damped * fs));

        process(tone);

        if (player.getCurrentNote() - player.getShift() != 57.0)
            return false;

        std::uint32_t seed = 12345;
        double left = 0.0, right = 0.0;

        for (int i = 0; i < static_cast<int>(0.012 * fs); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double x = (picked ? 0.6 : 0.25) * ((seed >> 8) / 8388608.0 - 1.0);
            player.processBlock(&x, &left, &right, 1);

            if (player.isNotePending() && !picked)
                return false;
        }

        return player.isNotePending() == picked;
    }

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

    /** A plucked decaying tone: `level` after a 2 ms rise, falling by 1/e
        every `decay` seconds. */
    struct Plucked
    {
        double hz;
        double level;
        double decay;
    };

    /** Prepares the player afresh and returns 1.2 s of `ringing` with
        `picked` picked over it at `pickedAt` seconds. */
    std::vector<double> pickedOverRinging(const Plucked& ringing, const Plucked& picked, double pickedAt)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        auto envelope = [](const Plucked& p)
        { return [p](int, double t) { return p.level * std::min(1.0, t / 0.002) * std::exp(-t / p.decay); }; };
        auto input = harmonicTone(1.2, ringing.hz, envelope(ringing));
        std::uint32_t noise = 12345;
        addPicked(input, harmonicTone(1.2 - pickedAt, picked.hz, envelope(picked)), pickedAt, noise);
        return input;
    }

    /** Prepares the player afresh, picks `tone` at 0.5 s and runs 0.25 s
        of it sample by sample. Returns the seconds from the pick until the
        played note is `note` with no pick waiting (-1 for never); adds to
        `other` the samples after that on `otherNote`. */
    double pickedUntilPlayed(const std::vector<double>& tone, double note, double otherNote, int& other)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(0.8 * fs), 0.0);
        std::uint32_t noise = 12345;
        addPicked(input, tone, 0.5, noise);
        double played = -1.0;
        double left = 0.0, right = 0.0;

        for (std::size_t i = 0; i < static_cast<std::size_t>(0.75 * fs); ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);
            const double t = static_cast<double>(i + 1) / fs - 0.5;
            const double n = player.getCurrentNote() - player.getShift();

            if (played < 0.0 && t > 0.0 && !player.isNotePending() && n == note)
                played = t;

            other += played >= 0.0 && n == otherNote ? 1 : 0;
        }

        return played;
    }

    /** A tone and the second it starts at. */
    struct Placed
    {
        std::vector<double> tone;
        double at;
    };

    /** Prepares the player afresh, runs `seconds` of the tones added
        together through blocksPlayed and returns what it does. */
    int blocksPlayedOver(const std::vector<Placed>& tones, double seconds, double from, double to, double note,
                         int& off)
    {
        player.prepare(fs);
        process(std::vector<double>(4800, 0.0));
        std::vector<double> input(static_cast<std::size_t>(seconds * fs), 0.0);

        for (const auto& t : tones)
            addAt(input, t.tone, t.at);

        return blocksPlayed(input, from, to, note, off);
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

} // namespace playertest
} // namespace quarnorvel

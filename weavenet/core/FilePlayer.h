/*
 * Reads audio files for playback, either along a running position or at a position given by the
 * input signal. Parameters, note-ons and resets write a voice's position and step, and readFrame
 * turns these into a file position and advances them. SampleReader then folds or clamps that
 * position into the view and interpolates. The audio calls first try the descriptor lock and the
 * data lock, and leave the signal as it is when either is refused. setExternalData takes the
 * descriptor lock as writer while it swaps the data and drops the old views.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/FloatSanitizers.h"
#include "weavenet/core/DataTryReadLock.h"
#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <cmath>
#include <limits>

namespace weavenet
{
namespace core
{

/** Reading helpers of the players over a sample's channel views. */
struct SampleReader
{
    /** j wrapped into the loop [start, start + length) of a view of n
        samples (the whole view from start when length is 0), kept inside
        the view. */
    static int wrap(int j, int start, int length, int n) noexcept
    {
        int w;

        // Positions before the loop are read straight, so the part ahead of the loop start plays
        // once before the looping begins.
        if (j < start)
            w = juce::jmax(j, 0);
        else
        {
            // With start 100 and length 50, position 170 is 70 past the start, 70 % 50 gives 20,
            // and sample 120 is read.
            const int l = length > 0 ? length : juce::jmax(n, 1);
            int r = (j - start) % l;

            if (r < 0)
                r += l;

            w = start + r;
        }

        // A loop reaching past the end of the view holds the last sample here; an empty view gives
        // index 0, so callers must check the size before reading.
        return juce::jlimit(0, juce::jmax(n - 1, 0), w);
    }

    /** The view at position p with linear interpolation, looping. */
    static float readLooped(const kolt::block& d, double p, int start, int length) noexcept
    {
        const int n = d.getSize();

        if (n <= 0)
            return 0.0f;

        // a position no int can hold (or none at all, from a NaN pitch) reads
        // the nearest whole position instead of wrapping through the cast
        const auto limit = static_cast<double>(std::numeric_limits<int>::max() - 1);
        // A NaN fails this comparison too and takes the clamped path. The limit also leaves room
        // for the i + 1 below.
        const auto inRange = std::abs(p) < limit;
        const auto i = inRange ? static_cast<int>(p)
                               : runa::FloatSanitizers::toClampedInt(p, -std::numeric_limits<int>::max() + 1,
                                                                     std::numeric_limits<int>::max() - 1, 0);
        const auto f = inRange ? static_cast<float>(p - static_cast<double>(i)) : 0.0f;
        const auto a = d[wrap(i, start, length, n)];
        // The right neighbour is wrapped on its own, so the loop's last sample blends into its
        // first: with start 0, length 4 and position 3.25, samples 3 and 0 are mixed at 0.25.
        const auto b = d[wrap(i + 1, start, length, n)];
        return a + (b - a) * f;
    }

    /** The view at the normalised position v (0 first, 1 last sample). */
    static float readNormalised(const kolt::block& d, float v) noexcept
    {
        const int n = d.getSize();

        if (n <= 0)
            return 0.0f;

        // Scales by n, not n - 1: with 4 samples, 0.625 gives 2.5, halfway between samples 2 and
        // 3. At 1 the result is 4, and both indices clamp to sample 3. Limiting v first bounds the
        // value cast to int below.
        const float c = static_cast<float>(n) * (std::isnan(v) ? 0.0f : juce::jlimit(-1.0f, 2.0f, v));
        const auto whole = std::floor(c);
        const int i = juce::jlimit(0, n - 1, static_cast<int>(whole));
        const int i1 = juce::jlimit(0, n - 1, i + 1);
        return d[i] + (d[i1] - d[i]) * (c - whole);
    }
};

/** Plays the audio of its data slot in one of three modes: "Static" loops
    the file and adds it, "MIDI" restarts the voice at every note-on at the
    note's speed, "Signal in" reads at the input (0..1) and replaces it.
    Multi-sample sets pick the sample of note, velocity and group. */
template <int NV>
struct file_player : public data::base, public polyphonic_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;

    // The values must match the order of the names given to "PlaybackMode", because
    // setPlaybackMode casts the parameter's number straight to this enum.
    enum class PlaybackModes
    {
        Static = 0,
        SignalInput,
        MidiFreq
    };

    file_player() : polyphonic_base(juce::Identifier("file_player"), true)
    {
        // A step of 0 is silence to readFrame, so a voice stays quiet until a reset, a note-on or
        // the gate gives it a step.
        for (auto& s : states)
            s.uptimeDelta = 0.0;
    }

    static const char* getDescription() { return "A simple file player with multiple playback modes"; }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        using F = file_player;
        P::addNamed(list, "PlaybackMode", {"Static", "Signal in", "MIDI"}, 0.0, this,
                    [](void* o, double v) { static_cast<F*>(o)->setPlaybackMode(v); });
        P::add(list, "Gate", {0.0, 1.0, 1.0}, P::linear(), 1.0, this,
               [](void* o, double v) { static_cast<F*>(o)->setGate(v); });
        P::add(list, "RootFrequency", {20.0, 2000.0}, P::linear(), 440.0, this,
               [](void* o, double v) { static_cast<F*>(o)->setRootFrequency(v); });
        P::add(list, "FreqRatio", {0.0, 2.0, 0.01}, P::linear(), 1.0, this,
               [](void* o, double v) { static_cast<F*>(o)->setFreqRatio(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        // Stored before applySpecs, which reads them, and kept so that setExternalData can apply
        // them again to new data.
        lastSpecs = ps;
        applySpecs();
        reset();
    }

    void reset()
    {
        // In MIDI mode a voice gets its start and speed from its own note-on, so a reset must not
        // disturb it.
        if (mode == PlaybackModes::MidiFreq)
            return;

        // A fixed note-on stands in for a played note, since the sample lookup needs an event to
        // choose by.
        const runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 64, 1, 1);
        auto& slot = currentSample();
        const bool found = externalData.getStereoSample(slot, e);
        // Twelve semitones double the speed: note 72 on a sample with root 60 gives 2 to the power
        // of 1, a step of 2.
        const auto delta = std::pow(2.0, (slot.noteNumber - slot.rootNote) / 12.0);

        for (auto& s : states)
        {
            // Without a matching sample the voice keeps its former step, but still restarts at
            // position 0.
            if (found)
                s.uptimeDelta = delta;

            s.uptime = 0.0;
        }
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        if (mode != PlaybackModes::MidiFreq || !e.isNoteOn())
            return;

        auto& slot = currentSample();
        auto& s = states.get();
        // A matching sample is transposed from its own root note. Otherwise the note's frequency
        // is compared with RootFrequency, so 880 Hz against 440 Hz plays at double speed; the
        // clamp in setRootFrequency keeps the divisor from being zero.
        const auto ratio = externalData.getStereoSample(slot, e)
                               ? std::pow(2.0, (slot.noteNumber - slot.rootNote) / 12.0)
                               : e.getFrequency() / rootFrequency;
        s.uptimeDelta = ratio;
        s.uptime = 0.0;
    }

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(descriptorLock);
        data::base::setExternalData(d, index);

        // Data may arrive before the first prepare, when there are no usable specs. Afterwards the
        // rate ratio has to be worked out again, as it depends on the file's rate.
        if (lastSpecs.numChannels > 0 && lastSpecs.sampleRate > 0.0 && lastSpecs.blockSize > 0)
            applySpecs();

        // Old positions and steps mean nothing in the new data. In MIDI mode the reset below
        // returns early, so these voices stay silent until their next note-on.
        for (auto& s : states)
        {
            s.uptime = 0.0;
            s.uptimeDelta = 0.0;
        }

        // the views of the old data go before the lock is released
        for (int i = 0; i < 256; ++i)
            samples.getVoice(i) = {};

        // Runs while the write lock is still held, so the audio thread cannot see the voices
        // between clearing and restarting.
        reset();
    }

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels != 1 && d.numChannels != 2)
            return;

        DataTryReadLock l(descriptorLock, externalData);

        if (!l.ok)
            return;

        auto& slot = currentSample();
        const int n = slot.data[0].getSize();

        if (!isValid() || n == 0)
        {
            // This mode replaces its input, so without data the control signal must not be left in
            // the output. The other modes add to the signal and can simply return.
            if (mode == PlaybackModes::SignalInput)
                for (int c = 0; c < d.numChannels; ++c)
                    juce::FloatVectorOperations::clear(d.data[c], d.numSamples);

            return;
        }

        auto& s = states.get();

        if (mode == PlaybackModes::SignalInput)
        {
            // Must come before the loop, which overwrites the first input sample. An input of 0.5
            // in a file of 1000 samples shows position 500.
            externalData.setDisplayedValue(static_cast<double>(juce::jlimit(0.0f, 1.0f, d.data[0][0]) * n));

            for (int i = 0; i < d.numSamples; ++i)
                readNormalised(slot, d, i);
        }
        else
        {
            const auto loop = getLoop(slot);
            // The uptime keeps growing and is folded only when read, so it is bounded before it
            // becomes an int.
            const auto u = runa::FloatSanitizers::toClampedInt(s.uptime, -1000000000, 1000000000, 0);
            externalData.setDisplayedValue(
                static_cast<double>(SampleReader::wrap(u, loop.getStart(), loop.getLength(), n)));

            for (int i = 0; i < d.numSamples; ++i)
            {
                // Set to zero because readFrame leaves both untouched for a stopped voice.
                float l0 = 0.0f, r0 = 0.0f;
                readFrame(slot, s, l0, r0);
                d.data[0][i] += l0;

                if (d.numChannels == 2)
                    d.data[1][i] += r0;
            }
        }
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        DataTryReadLock l(descriptorLock, externalData);

        if (!l.ok)
            return;

        auto& slot = currentSample();
        auto& s = states.get();
        const int n = slot.data[0].getSize();

        if (mode == PlaybackModes::SignalInput)
        {
            if (n == 0)
            {
                frame.fill(0.0f);
                return;
            }

            if (countDisplay())
                externalData.setDisplayedValue(static_cast<double>(n * juce::jlimit(0.0f, 1.0f, frame[0])));

            // Kept in a copy, because frame[0] is overwritten before the second channel is read at
            // the same position.
            const auto v = frame[0];
            frame[0] = SampleReader::readNormalised(slot.data[0], v);

            if constexpr (C == 2)
                frame[1] = SampleReader::readNormalised(slot.data[1], v);
        }
        else
        {
            // countDisplay comes first so that the counter runs on even with an empty view; the
            // size check keeps fmod from dividing by zero.
            if (countDisplay() && n > 0)
                externalData.setDisplayedValue(std::fmod(s.uptime * sampleRateRatio, static_cast<double>(n)));

            float l0 = 0.0f, r0 = 0.0f;
            readFrame(slot, s, l0, r0);
            frame[0] += l0;

            if constexpr (C == 2)
                frame[1] += r0;
        }
    }

    void setPlaybackMode(double v)
    {
        // A NaN keeps the current mode. The mode is set before the reset, which depends on it: a
        // change to MIDI leaves the voices running as they were.
        mode = static_cast<PlaybackModes>(runa::FloatSanitizers::toClampedInt(v, 0, 2, static_cast<int>(mode)));
        reset();
    }

    // Opening restarts the voice at a step of 1, replacing a step taken from a note or sample.
    // Closing only zeroes the step, which mutes the voice and holds its position.
    void setGate(double v)
    {
        const bool on = v > 0.5;

        for (auto& s : states)
        {
            if (on)
            {
                s.uptime = 0.0;
                s.uptimeDelta = 1.0;
            }
            else
                s.uptimeDelta = 0.0;
        }
    }

    void setRootFrequency(double v) { rootFrequency = juce::jlimit(20.0, 8000.0, v); }

    void setFreqRatio(double v)
    {
        // Kept apart from uptimeDelta, so the ratio outlasts restarts and new notes. A ratio of 0
        // goes on reading one position and does not mute, since readFrame tests only uptimeDelta.
        for (auto& s : states)
            s.multiplier = v;
    }

    /** The sample slot of the current voice; slot 0 outside a voice. */
    kolt::StereoSample& currentSample() noexcept { return samples.get(); }

    bool isValid() const noexcept
    {
        return externalData.dataType != kolt::ExternalData::DataType::numDataTypes && externalData.numSamples != 0 &&
               externalData.numChannels != 0 && externalData.data != nullptr;
    }

    // Sized for 256 voices whatever NV is; the clearing loop in setExternalData relies on that
    // number.
    PolyData<kolt::StereoSample, 256> samples;
    // File rate divided by node rate: a 24000 Hz file in a 48000 Hz graph gives 0.5, so the file
    // advances half a sample per output sample.
    double sampleRateRatio = 1.0;
    double rootFrequency = 440.0;
    int displayCounter = 0;
    PlaybackModes mode = PlaybackModes::Static;
    PolyData<OscVoiceState, NV> states;
    PrepareSpecs lastSpecs;
    runa::ReadWriteSpinLock descriptorLock;

private:
    void applySpecs() noexcept
    {
        if (lastSpecs.sampleRate > 0.0)
            sampleRateRatio = externalData.sampleRate / lastSpecs.sampleRate;

        samples.prepare(lastSpecs);
        states.prepare(lastSpecs);
    }

    bool countDisplay() noexcept
    {
        // The old count is compared, so 1024 calls return false and the next returns true and
        // starts over. Voices share this counter.
        if (displayCounter++ >= 1024)
        {
            displayCounter = 0;
            return true;
        }

        return false;
    }

    static juce::Range<int> getLoop(const kolt::StereoSample& slot) noexcept
    {
        const auto start = slot.loopRange.getStart();
        // An end before the start becomes an empty range, whose length of 0 makes wrap use the
        // whole view as its loop length.
        return {start, juce::jmax(start, slot.loopRange.getEnd())};
    }

    void readFrame(const kolt::StereoSample& slot, OscVoiceState& s, float& l, float& r) const noexcept
    {
        if (s.uptimeDelta == 0.0)
            return;

        // Taken before the advance, so a restarted voice first sounds at position 0. The phase is
        // added before the rate ratio and so counts in output samples.
        const auto p = s.uptime;
        s.uptime += s.uptimeDelta * s.multiplier;
        const auto rp = (p + s.phase) * sampleRateRatio;
        const auto loop = getLoop(slot);
        l = SampleReader::readLooped(slot.data[0], rp, loop.getStart(), loop.getLength());
        r = SampleReader::readLooped(slot.data[1], rp, loop.getStart(), loop.getLength());
    }

    static void readNormalised(const kolt::StereoSample& slot, ProcessData& d, int i) noexcept
    {
        const auto v = d.data[0][i];
        d.data[0][i] = SampleReader::readNormalised(slot.data[0], v);

        if (d.numChannels == 2)
            d.data[1][i] = SampleReader::readNormalised(slot.data[1], v);
    }
};

} // namespace core
} // namespace weavenet

/*
 * Generates a sine, saw, triangle, square or noise signal and adds it to the channels, one state
 * per voice. Setters write both the display copy and the voices, converting frequency and phase
 * into sine-table positions. Audio reads the waveform at uptime plus phase and then moves uptime
 * on by uptimeDelta times multiplier, in blocks through processWith() or by frame through tick().
 * Both paths have to treat modes alike, or the sound would depend on how the node is called. A
 * frequency becomes a step only when prepare() has supplied a sample rate.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/FloatSanitizers.h"
#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"
#include "weavenet/templates/RunaDspBase.h"

#include <array>
#include <cstdint>

namespace weavenet
{
namespace core
{

/** The oscillator node for one voice or 256 voices. Parameters write the
    display copy and the voices in scope. */
template <int NV>
struct oscillator : public OscillatorDisplayProvider, public polyphonic_base, public RunaDspBase
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isProcessingRunaEvent = true;

    /** Above this advance per sample (half a table) the voice is silent. */
    static constexpr double NyquistLimit = SineTableSize / 2;

    // The order must match the add() calls in createParameters(), which number the parameters by
    // position.
    enum Parameters
    {
        Mode = 0,
        Frequency,
        FreqRatio,
        Gate,
        Phase,
        Gain,
        numParameters
    };

    oscillator() : polyphonic_base(juce::Identifier("oscillator"), true) {}

    static const char* getDescription() { return "A tone generator with multiple waveforms"; }

    /** Two channels get the same sample; any other count only the first. */
    void process(ProcessData& d) noexcept
    {
        auto& v = voiceData.get();

        // A closed gate also stops uptime; turning it on again restarts the voice at 0.
        if (v.enabled == 0 || d.numChannels < 1)
            return;

        // The mode is chosen once per block, and each waveform gets its own loop through the
        // template.
        switch (currentMode)
        {
        case static_cast<int>(Mode::Sine):
            return processWith(d, v, [this](double c, double) { return Waveforms::sine(sinTable, c); });
        case static_cast<int>(Mode::Saw):
            return processWith(d, v, [](double c, double dt) { return Waveforms::saw(c, dt); });
        case static_cast<int>(Mode::Triangle):
            return processWith(d, v, [](double c, double dt) { return Waveforms::triangle(c, dt); });
        case static_cast<int>(Mode::Square):
            return processWith(d, v, [](double c, double dt) { return Waveforms::square(c, dt); });
        // Noise lands here too, but processWith() draws its own random values and does not call
        // this function. For a mode out of range the zeros are the output.
        default:
            return processWith(d, v, [](double, double) { return 0.0; });
        }
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        auto& v = voiceData.get();

        if (v.enabled == 0)
            return;

        // tick() runs even when the factor is 0, so a voice above the limit keeps moving and comes
        // back at the right position.
        const auto s = tick(v) * v.gain * getNyquistFactor(v);

        if constexpr (C == 2)
        {
            frame[0] += s;
            frame[1] += s;
        }
        else
            frame[0] += s;
    }

    /** A note-on tunes the voices in scope and becomes the stored
        frequency; the phase stays. */
    void handleRunaEvent(runa::RunaEvent& e)
    {
        if (e.isNoteOn())
            setFrequency(e.getFrequency());
    }

    // The multiplier counts as well: 3000 Hz at 44100 Hz is a step of about 139, which passes at
    // ratio 7 (975) and is muted at ratio 8 (1115).
    static float getNyquistFactor(const OscVoiceData& v) noexcept
    {
        return v.uptimeDelta * v.multiplier > NyquistLimit ? 0.0f : 1.0f;
    }

    /** Adds wave(phase, dt) × gain to the block; noise draws instead. */
    template <class Wave>
    void processWith(ProcessData& d, OscVoiceData& v, Wave&& wave) noexcept
    {
        const auto g = v.gain * getNyquistFactor(v);
        const bool noise = currentMode == static_cast<int>(Mode::Noise);
        // Noise has no position, so uptime stays where it is, as in tick().
        const auto advance = noise ? 0.0 : v.uptimeDelta * v.multiplier;
        const auto dt = v.uptimeDelta / SineTableSize;
        auto u = v.uptime;

        for (int i = 0; i < d.numSamples; ++i)
        {
            // The phase is added for the lookup alone and does not build up in uptime. Uptime is
            // not wrapped here, as the waveforms fold the position into one period themselves.
            const auto s = (noise ? random.nextFloat() * 2.0f - 1.0f : static_cast<float>(wave(u + v.phase, dt))) * g;
            u += advance;
            d.data[0][i] += s;

            if (d.numChannels == 2)
                d.data[1][i] += s;
        }

        // The loop works on a local copy, so the next block continues only because of this write.
        v.uptime = u;
    }

    /** One sample of the current mode; advances v. */
    float tick(OscVoiceData& v) noexcept
    {
        if (currentMode == static_cast<int>(Mode::Noise))
            return random.nextFloat() * 2.0f - 1.0f;

        if (currentMode == static_cast<int>(Mode::Sine))
        {
            const auto p = v.uptime + v.phase;
            v.uptime += v.uptimeDelta * v.multiplier;
            // The position is split into a whole index and a fraction. The mask wraps both
            // indices, so the last entry interpolates towards the first.
            const auto [i, f] = SharedSineTable::split(p);
            const auto a = static_cast<double>(sinTable[static_cast<int>(i & SharedSineTable::Mask)]);
            const auto b = static_cast<double>(sinTable[static_cast<int>((i + 1) & SharedSineTable::Mask)]);
            return static_cast<float>((1.0 - f) * a + f * b);
        }

        // setMode() stores -1 or 5 for modes out of range; the voice is silent, but its position
        // keeps moving.
        if (currentMode < 0 || currentMode > static_cast<int>(Mode::Noise))
        {
            v.uptime += v.uptimeDelta * v.multiplier;
            return 0.0f;
        }

        return tickWaveform(v);
    }

    void createParameters(ParameterDescriptionList& list) override
    {
        const auto add =
            [&](const char* name, runa::ParameterRange r, double defaultValue, ParameterDescription::Callback callback)
        {
            ParameterDescription p(name, r);
            p.defaultValue = static_cast<float>(defaultValue);
            // The size before adding is the index of the new entry.
            p.index = list.size();
            p.setCallback(this, callback);
            list.add(p);
        };

        using O = oscillator;
        add("Mode", runa::ParameterRange(0.0, 4.0, 1.0), 0.0,
            [](void* o, double v) { static_cast<O*>(o)->setMode(v); });
        // Entries 0 and 1 are reached by position here and below, so the list must be empty when
        // this method is called.
        list.getReference(0).setValueNames(modes);

        add("Frequency", runa::ParameterRange(20.0, 20000.0, 0.1), 220.0,
            [](void* o, double v) { static_cast<O*>(o)->setFrequency(v); });
        list.getReference(1).setSkewForCentre(1000.0);

        add("Freq Ratio", runa::ParameterRange(1.0, 16.0, 1.0), 1.0,
            [](void* o, double v) { static_cast<O*>(o)->setPitchMultiplier(v); });
        add("Gate", runa::ParameterRange(0.0, 1.0, 1.0), 1.0,
            [](void* o, double v) { static_cast<O*>(o)->setGate(v); });
        add("Phase", runa::ParameterRange(0.0, 1.0), 0.0, [](void* o, double v) { static_cast<O*>(o)->setPhase(v); });
        add("Gain", runa::ParameterRange(0.0, 1.0), 1.0, [](void* o, double v) { static_cast<O*>(o)->setGain(v); });
    }

    /** A new rate keeps the pitch of every voice (a held note stays in
        tune); steps made for no rate come from the stored frequency. Without
        a sample rate the phase step stays; the multiplier is clamped again
        and the display redraws. */
    void prepare(PrepareSpecs ps) override
    {
        OscillatorDisplayProvider::prepare(ps);
        sampleRate = ps.sampleRate;
        voiceData.prepare(ps);

        if (sampleRate > 0.0)
        {
            if (stepRate > 0.0)
            {
                // Voices can hold different notes, so each step is scaled instead of being
                // computed from the one stored frequency. From 44100 to 88200 Hz the ratio is 0.5,
                // and a step of 20.4 becomes 10.2.
                const auto ratio = stepRate / sampleRate;
                uiData.uptimeDelta *= ratio;

                for (auto& v : voiceData)
                    v.uptimeDelta *= ratio;
            }
            else
                setFrequency(freqValue);

            // Set last, since the ratio above needs the old rate. A call without a rate leaves it
            // alone, so the next valid rate can still scale the steps.
            stepRate = sampleRate;
        }

        const auto multiplier = juce::jlimit(0.001, 100.0, uiData.multiplier);
        uiData.multiplier = multiplier;

        for (auto& v : voiceData)
            v.multiplier = multiplier;

        refreshDisplay();
    }

    /** The voices in scope restart at uptime 0. */
    void reset()
    {
        for (auto& v : voiceData)
            v.uptime = 0.0;
    }

    void setMode(double v)
    {
        // modes past the last stay out of range (silent)
        currentMode = runa::FloatSanitizers::toClampedInt(v, -1, static_cast<int>(Mode::Noise) + 1, currentMode);
        refreshDisplay();
    }

    void setFrequency(double f)
    {
        // Stored before the rate is checked, because prepare() picks it up when no rate is known
        // yet.
        freqValue = f;

        if (sampleRate > 0.0)
        {
            // 440 Hz at 44100 Hz moves about 20.4 table entries per sample. The display is not
            // refreshed, as its curve does not depend on the frequency.
            const auto delta = freqValue / sampleRate * static_cast<double>(SineTableSize);
            uiData.uptimeDelta = delta;

            for (auto& v : voiceData)
                v.uptimeDelta = delta;
        }
        else
            stepRate = 0.0; // the next rate takes the stored frequency
    }

    void setPitchMultiplier(double m)
    {
        // The lower bound keeps the position moving for a ratio of zero or less.
        const auto multiplier = juce::jlimit(0.001, 100.0, m);
        uiData.multiplier = multiplier;

        for (auto& v : voiceData)
            v.multiplier = multiplier;

        refreshDisplay();
    }

    void setGate(double v)
    {
        // Repeating an open gate does not restart a voice; the change from off to on does.
        for (auto& s : voiceData)
            s.setGate(v > 0.5);
    }

    void setPhase(double p)
    {
        // From periods to table entries: 0.25 becomes 512. As phase is separate from uptime,
        // reset() and the gate leave it unchanged.
        uiData.phase = p * static_cast<double>(SineTableSize);

        for (auto& v : voiceData)
            v.phase = uiData.phase;

        refreshDisplay();
    }

    void setGain(double g)
    {
        uiData.gain = static_cast<float>(g);

        for (auto& v : voiceData)
            v.gain = uiData.gain;

        refreshDisplay();
    }

    double sampleRate = 0.0;
    PolyData<OscVoiceData, NV> voiceData;
    // The latest frequency from the parameter or a note-on, in Hz.
    double freqValue = 220.0;
    /** The rate the voices' phase steps were made for (0: none). */
    double stepRate = 0.0;
};

} // namespace core
} // namespace weavenet

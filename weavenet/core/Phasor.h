/*
 * Generates a rising ramp per voice by accumulating a position and keeping only its fractional
 * part. Parameter callbacks and note-on events write the step, ratio, phase and gate into the
 * voice states, and the render calls read them back through one shared per-sample function. The
 * step depends on the sample rate, so preparation stores the rate and sets up the voices before it
 * derives the steps again from the remembered frequency and ratio.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <cmath>

namespace weavenet
{
namespace core
{

/** A naive 0..1 ramp oscillator that replaces the first channel; with FM 1
    the input adds an advance of input × step on each sample. */
template <int NV, int FM>
struct phasor_base : public polyphonic_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isProcessingRunaEvent = true;

    explicit phasor_base(const juce::Identifier& id) : polyphonic_base(id, true) {}

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        P::add(list, "Gate", {0.0, 1.0, 1.0}, P::linear(), 1.0, this,
               [](void* o, double v) { static_cast<phasor_base*>(o)->setGate(v); });
        P::add(list, "Frequency", {20.0, 20000.0, 0.1}, 1000.0, 220.0, this,
               [](void* o, double v) { static_cast<phasor_base*>(o)->setFrequency(v); });
        P::add(list, "Freq Ratio", {1.0, 16.0, 1.0}, P::linear(), 1.0, this,
               [](void* o, double v) { static_cast<phasor_base*>(o)->setFreqRatio(v); });
        P::add(list, "Phase", {0.0, 1.0}, P::linear(), 0.0, this,
               [](void* o, double v) { static_cast<phasor_base*>(o)->setPhase(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        sampleRate = ps.sampleRate;
        voices.prepare(ps);
        setFrequency(frequency);
        setFreqRatio(ratio);
    }

    void reset() noexcept
    {
        for (auto& v : voices)
            v.uptime = 0.0;
    }

    void handleRunaEvent(runa::RunaEvent& e) noexcept
    {
        // The note's pitch also replaces the remembered frequency, so a later prepare() keeps the
        // note and not the last parameter value.
        if (e.isNoteOn())
            setFrequency(e.getFrequency());
    }

    void process(ProcessData& d) noexcept
    {
        auto& v = voices.get();

        // With the gate closed the first channel keeps its input and the voice's position stands
        // still.
        if (v.enabled == 0 || d.numChannels < 1)
            return;

        auto* s = d.data[0];

        for (int i = 0; i < d.numSamples; ++i)
            s[i] = tick(v, s[i]);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        frame[0] = tick(voices.get(), frame[0]);
    }

    static float tick(OscVoiceData& v, float input) noexcept
    {
        // The position is read before it advances, so the first sample after a restart sits
        // exactly at the phase offset.
        const auto c = v.uptime;
        const auto advance = v.uptimeDelta * v.multiplier;
        v.uptime += advance;

        // An input of 0.5 adds half a step, so the ramp runs 1.5 times as fast; an input of -1
        // cancels the step and holds the ramp.
        if constexpr (FM == 1)
            v.uptime += static_cast<double>(input) * advance;

        // The stored position is not wrapped, only the output is: position 2.75 with phase 0.5
        // gives 3.25, which leaves 0.25.
        const auto p = c + v.phase;
        return static_cast<float>(p - std::trunc(p));
    }

    void setGate(double value)
    {
        const bool on = value > 0.5;

        for (auto& v : voices)
        {
            // Only the change from off to on restarts the ramp; a repeated on value leaves a
            // running voice undisturbed.
            if (on && v.enabled == 0)
                v.uptime = 0.0;

            v.enabled = on ? 1 : 0;
        }
    }

    void setFrequency(double f)
    {
        frequency = f;

        // The step is in cycles per sample: 220 Hz at 44100 Hz gives about 0.005, or one ramp in
        // roughly 200 samples. Without a valid rate only the frequency is kept, and prepare()
        // applies it later.
        if (sampleRate > 0.0)
            for (auto& v : voices)
                v.uptimeDelta = f / sampleRate;
    }

    void setFreqRatio(double r)
    {
        ratio = juce::jlimit(0.001, 100.0, r);

        for (auto& v : voices)
            v.multiplier = ratio;
    }

    void setPhase(double p)
    {
        for (auto& v : voices)
            v.phase = p;
    }

    double sampleRate = 44100.0;
    PolyData<OscVoiceData, NV> voices;
    double frequency = 220.0;
    double ratio = 1.0;
};

template <int NV>
struct phasor : public phasor_base<NV, 0>
{
    phasor() : phasor_base<NV, 0>(juce::Identifier("phasor")) {}
    static const char* getDescription() { return "A oscillator that creates a naive ramp from 0...1"; }
};

template <int NV>
struct phasor_fm : public phasor_base<NV, 1>
{
    phasor_fm() : phasor_base<NV, 1>(juce::Identifier("phasor_fm")) {}
    static const char* getDescription() { return "A ramp oscillator with FM modulation from the input signal"; }
};

} // namespace core
} // namespace weavenet

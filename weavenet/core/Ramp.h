/*
 * Adds a looping ramp to the audio and offers its latest value as a modulation source. Parameter
 * callbacks write the step, loop start and gate into the voice states; rendering advances a
 * voice's position, marks its value as changed, and the modulation query then consumes that mark.
 * Voices start inactive, so nothing is added until the gate opens. Preparation must set up the
 * states and the sample rate before it computes the step from the remembered period.
 */
#pragma once

#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DisplayBufferBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/NodePropertyRegistry.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>

namespace weavenet
{
namespace core
{

/** A free-running 0..1 ramp with a period in ms, restarting from the loop
    start after it passes 1; added to the signal and reported as modulation
    value per voice. UseRingBuffer is the display's ring-buffer kind. */
template <int NV, int UseRingBuffer>
struct ramp : public data::display_buffer_base, public polyphonic_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isNormalisedModulation = true;

    struct State : public OscVoiceData
    {
        // This is the step for the default 100 ms period at 44100 Hz: ten ramps per second, about
        // 0.000227 per sample.
        State() { uptimeDelta = juce::jmax(1e-7, 10.0 / 44100.0); }

        double loopStart = 0.0;
        bool active = false;
        // Set by rendering and cleared by handleModulation(), so one rendered value is reported
        // once.
        bool changed = false;
        float lastValue = 0.0f;
    };

    ramp() : polyphonic_base(juce::Identifier("ramp"), false)
    {
        NodePropertyRegistry::addNodeId("ramp", "UseRingBuffer");
    }

    static const char* getDescription() { return "Creates a ramp signal that can be used as modulation source"; }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        P::add(list, "PeriodTime", {0.1, 1000.0, 0.1}, P::linear(), 100.0, this,
               [](void* o, double v) { static_cast<ramp*>(o)->setPeriodTime(v); });
        P::add(list, "LoopStart", {0.0, 1.0}, P::linear(), 0.0, this,
               [](void* o, double v) { static_cast<ramp*>(o)->setLoopStart(v); });
        P::add(list, "Gate", {0.0, 1.0}, P::linear(), 1.0, this,
               [](void* o, double v) { static_cast<ramp*>(o)->setGate(v); });
    }

    void prepare(PrepareSpecs ps) override
    {
        display_buffer_base::prepare(ps);
        states.prepare(ps);
        sampleRate = ps.sampleRate;
        setPeriodTime(periodTime);
    }

    void reset() noexcept
    {
        // Restarts at 0 and not at the loop start, so the first pass covers the full range again.
        for (auto& s : states)
            s.uptime = 0.0;
    }

    void process(ProcessData& d) noexcept
    {
        auto& s = states.get();

        if (s.active)
        {
            double c = s.uptime;

            for (int ch = 0; ch < d.numChannels; ++ch)
            {
                // Each channel starts again from the stored position, so all channels receive the
                // same ramp; the position is written back only after the last one.
                c = s.uptime;

                for (int i = 0; i < d.numSamples; ++i)
                {
                    // With a loop start of 0.25 the first pass runs from 0 to 1 and later ones
                    // from 0.25, so at a 100 ms period they last about 75 ms. A loop start of 1
                    // holds the ramp at 1.
                    if (c > 1.0)
                        c = s.loopStart;

                    d.data[ch][i] += static_cast<float>(c);
                    c += s.uptimeDelta;
                }
            }

            s.uptime = c;
            s.lastValue = static_cast<float>(c);
            s.changed = true;
        }

        updateBuffer(s.uptime, d.numSamples);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        auto& s = states.get();

        if (!s.active)
            return;

        auto x = s.uptime + s.phase;
        s.uptime += s.uptimeDelta * s.multiplier;

        if (x > 1.0)
        {
            x = s.loopStart;
            s.uptime = s.loopStart;
        }

        for (auto& f : frame)
            f += static_cast<float>(x);

        s.lastValue = static_cast<float>(x);
        s.changed = true;
        updateBuffer(x, 1);
    }

    bool handleModulation(double& v) noexcept
    {
        auto& s = states.get();

        // Without a newly rendered value v stays untouched and the caller is told so.
        if (!s.changed)
            return false;

        s.changed = false;
        v = static_cast<double>(s.lastValue);
        return true;
    }

    void setPeriodTime(double ms)
    {
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // periods; the previous period stays in force.
        if (!(ms > 0.0))
            return;

        periodTime = ms;

        if (sampleRate > 0.0)
        {
            // 100 ms at 44100 Hz gives 1 / 0.1 / 44100, about 0.000227. The inner limit bounds the
            // divisor for tiny periods, the outer one keeps the ramp moving for very long ones.
            const auto delta = juce::jmax(1e-7, 1.0 / juce::jmax(ms * 0.001, 1e-5) / sampleRate);

            for (auto& s : states)
                s.uptimeDelta = delta;
        }
    }

    void setLoopStart(double v)
    {
        for (auto& s : states)
            s.loopStart = juce::jlimit(0.0, 1.0, v);
    }

    void setGate(double v)
    {
        const bool on = v > 0.5;

        // Both edges rewind the ramp, but repeating the current gate value does not interrupt it.
        for (auto& s : states)
            if (s.active != on)
            {
                s.active = on;
                s.uptime = 0.0;
            }
    }

    double sampleRate = 44100.0;
    double periodTime = 100.0;
    PolyData<State, NV> states;
};

} // namespace core
} // namespace weavenet

#pragma once

#include "weavenet/core/OscillatorDisplayProvider.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"
#include "weavenet/templates/RunaDspBase.h"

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

    oscillator() : polyphonic_base(juce::Identifier("oscillator"), false) {}

    void createParameters(ParameterDescriptionList& list) override
    {
        const auto add =
            [&](const char* name, runa::ParameterRange r, double defaultValue, ParameterDescription::Callback callback)
        {
            ParameterDescription p(name, r);
            p.defaultValue = static_cast<float>(defaultValue);
            p.index = list.size();
            p.setCallback(this, callback);
            list.add(p);
        };

        using O = oscillator;
        add("Mode", runa::ParameterRange(0.0, 4.0, 1.0), 0.0,
            [](void* o, double v) { static_cast<O*>(o)->setMode(v); });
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

    /** Without a sample rate the phase step stays; the multiplier is
        clamped again and the display redraws. */
    void prepare(PrepareSpecs ps) override
    {
        OscillatorDisplayProvider::prepare(ps);
        sampleRate = ps.sampleRate;
        voiceData.prepare(ps);
        setFrequency(freqValue);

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
        currentMode = static_cast<int>(v);
        refreshDisplay();
    }

    void setFrequency(double f)
    {
        freqValue = f;

        if (sampleRate > 0.0)
        {
            const auto delta = freqValue / sampleRate * static_cast<double>(SineTableSize);
            uiData.uptimeDelta = delta;

            for (auto& v : voiceData)
                v.uptimeDelta = delta;
        }
    }

    void setPitchMultiplier(double m)
    {
        const auto multiplier = juce::jlimit(0.001, 100.0, m);
        uiData.multiplier = multiplier;

        for (auto& v : voiceData)
            v.multiplier = multiplier;

        refreshDisplay();
    }

    void setGate(double v)
    {
        for (auto& s : voiceData)
            s.setGate(v > 0.5);
    }

    void setPhase(double p)
    {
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
    double freqValue = 220.0;
};

} // namespace core
} // namespace weavenet

#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"
#include "weavenet/templates/RunaDspBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace weavenet
{
namespace core
{

/** A value that moves linearly to its target over a set number of samples.
    The step is added on each sample of the ramp; it does not snap to the
    target at the end. */
struct RampedFloat
{
    /** A length of 0 or less makes new targets apply at once. */
    void setRampLength(int numSamples) noexcept
    {
        rampLength = numSamples;
        stepFactor = numSamples > 0 ? 1.0f / static_cast<float>(numSamples) : 0.0f;
    }

    /** The length in samples of ms at the rate (0 when the rate is not positive). */
    void prepare(double sampleRate, double ms) noexcept
    {
        setRampLength(sampleRate > 0.0 ? juce::roundToInt(ms / (1000.0 / sampleRate)) : 0);
    }

    void set(float newTarget) noexcept
    {
        target = newTarget;

        if (rampLength != 0)
        {
            step = (newTarget - current) * stepFactor;
            samplesLeft = rampLength;
        }
        else
        {
            current = newTarget;
            step = 0.0f;
            samplesLeft = 0;
        }
    }

    /** Jumps to the target. */
    void reset() noexcept
    {
        current = target;
        step = 0.0f;
        samplesLeft = 0;
    }

    /** The current value; then one step. */
    float advance() noexcept
    {
        const auto v = current;

        if (samplesLeft > 0)
        {
            --samplesLeft;
            current += step;
        }

        return v;
    }

    bool isActive() const noexcept { return samplesLeft > 0; }
    float get() const noexcept { return current; }

    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    float stepFactor = 0.0f;
    int rampLength = 0;
    int samplesLeft = 0;
};

/** A gain in decibels that ramps to each new value over the smoothing time;
    a reset starts from the reset value, which fades every voice in. */
template <int NV>
struct gain : public RunaDspBase, public polyphonic_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr int MaxFrameChannels = 8;

    enum Parameters
    {
        Gain = 0,
        Smoothing,
        ResetValue,
        numParameters
    };

    gain() : polyphonic_base(juce::Identifier("gain"), false) {}

    static const char* getDescription() { return "A gain module with decibel range and parameter smoothing"; }

    void createParameters(ParameterDescriptionList& list) override
    {
        using P = NodeParameters;
        P::add(list, "Gain", {-100.0, 0.0, 0.1}, -12.0, 0.0, this,
               [](void* o, double v) { static_cast<gain*>(o)->setGain(v); });
        P::add(list, "Smoothing", {0.0, 1000.0, 0.1}, 100.0, 20.0, this,
               [](void* o, double v) { static_cast<gain*>(o)->setSmoothing(v); });
        P::add(list, "ResetValue", {-100.0, 0.0, 0.1}, -12.0, 0.0, this,
               [](void* o, double v) { static_cast<gain*>(o)->setResetValue(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        sampleRate = ps.sampleRate;
        gainer.prepare(ps);
        setSmoothing(smoothingTime);
    }

    void reset() noexcept
    {
        if (sampleRate == 0.0)
            return;

        for (auto& r : gainer)
        {
            r.current = r.target = static_cast<float>(resetValue);
            r.samplesLeft = 0;
            r.step = 0.0f;
            r.set(static_cast<float>(gainValue));
        }
    }

    void process(ProcessData& d) noexcept
    {
        auto& r = gainer.get();

        if (!r.isActive())
        {
            for (int c = 0; c < d.numChannels; ++c)
                juce::FloatVectorOperations::multiply(d.data[c], r.get(), d.numSamples);

            return;
        }

        if (d.numChannels < 1 || d.numChannels > MaxFrameChannels)
            return;

        for (int i = 0; i < d.numSamples; ++i)
        {
            const auto g = r.advance();

            for (int c = 0; c < d.numChannels; ++c)
                d.data[c][i] *= g;
        }
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        const auto g = gainer.get().advance();

        for (auto& s : frame)
            s *= g;
    }

    static double dbToGain(double db) noexcept { return db <= -100.0 ? 0.0 : std::pow(10.0, db / 20.0); }

    void setGain(double db)
    {
        gainValue = dbToGain(db);
        const auto t = static_cast<float>(gainValue);

        for (auto& r : gainer)
            r.set(t);
    }

    void setSmoothing(double ms)
    {
        smoothingTime = ms;

        if (sampleRate > 0.0)
            for (auto& r : gainer)
                r.prepare(sampleRate, ms);
    }

    void setResetValue(double db) { resetValue = dbToGain(db); }

    double gainValue = 1.0;
    double sampleRate = 0.0;
    double smoothingTime = 0.02;
    double resetValue = 0.0;
    PolyData<RampedFloat, NV> gainer;
};

} // namespace core
} // namespace weavenet

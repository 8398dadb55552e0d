/*
 * Changes the phase of a signal but not the level of its frequencies. setFrequency stores a
 * frequency per voice and derives the coefficient from it; process and processFrame load that
 * coefficient once per call and pass the samples through step. Frequency and coefficient are
 * atomics, while the filter state z is plain and is touched only by processing and reset.
 */
#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <atomic>
#include <cmath>

namespace weavenet
{
namespace fx
{

/** A first-order allpass per channel for comb filtering. Channels beyond
    the second share the second one's state. The coefficient follows the
    frequency of each voice and is recomputed at every prepare. */
template <int NV>
struct phase_delay : public polyphonic_base
{
    static constexpr bool isPolyphonic = NV > 1;
    enum Parameters
    {
        Frequency = 0,
        numParameters
    };

    struct Voice
    {
        std::atomic<double> frequency{400.0};
        std::atomic<float> a{0.0f};
        float z[2] = {0.0f, 0.0f};
    };

    phase_delay() : polyphonic_base(getStaticId(), false)
    {
        for (int i = 0; i < NV; ++i)
            updateCoefficient(voices.getVoice(i));
    }

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("phase_delay");
        return id;
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Frequency", {20.0, 20000.0, 0.1}, 1000.0, 400.0, this,
                            [](void* o, double v) { static_cast<phase_delay*>(o)->setFrequency(v); });
    }

    void prepare(PrepareSpecs ps)
    {
        voices.prepare(ps);
        halfSampleRate.store(ps.sampleRate * 0.5, std::memory_order_relaxed);

        // Goes by index over all NV voices rather than those in scope, because a new rate puts
        // every coefficient out of date.
        for (int i = 0; i < NV; ++i)
            updateCoefficient(voices.getVoice(i));
    }

    void reset()
    {
        for (auto& v : voices)
            v.z[0] = v.z[1] = 0.0f;
    }

    void process(ProcessData& d) noexcept
    {
        auto& v = voices.get();
        const auto a = v.a.load(std::memory_order_relaxed);

        for (int c = 0; c < d.numChannels; ++c)
        {
            // Channels 0 to 3 pick states 0, 1, 1, 1. As a reference, z carries the state on into
            // the next block.
            auto& z = v.z[juce::jmin(c, 1)];

            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = step(a, z, d.data[c][i]);
        }
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        auto& v = voices.get();
        const auto a = v.a.load(std::memory_order_relaxed);

        for (size_t c = 0; c < C; ++c)
            frame[c] = step(a, v.z[juce::jmin<size_t>(c, 1)], frame[c]);
    }

    /** Hz; the coefficient of the voices in scope at the prepared rate. */
    void setFrequency(double hz)
    {
        for (auto& v : voices)
        {
            v.frequency.store(hz, std::memory_order_relaxed);
            updateCoefficient(v);
        }
    }

    float getCoefficient(int voice = 0) const { return voices.getVoice(voice).a.load(); }

    PolyData<Voice, NV> voices;

private:
    // Computes y[n] = -a·x[n] + x[n-1] + a·y[n-1], with z holding the last two terms for the next
    // sample. z is updated second because it needs the new y. The filter is stable while a lies
    // between -1 and 1.
    static float step(float a, float& z, float x) noexcept
    {
        const float y = z - a * x;
        z = y * a + x;
        return y;
    }

    void updateCoefficient(Voice& v) noexcept
    {
        // 400 Hz at 44.1 kHz gives w = 400 / 22050, about 0.018, and a of about 0.964. At half the
        // sample rate a is 0, which leaves a plain one-sample delay.
        const double w = v.frequency.load(std::memory_order_relaxed) / halfSampleRate.load(std::memory_order_relaxed);
        const auto a = static_cast<float>((1.0 - w) / (1.0 + w));
        // A half rate of 0 leads to NaN, which would stay in z once it got there, so 0 is stored
        // instead.
        v.a.store(std::isfinite(a) ? a : 0.0f, std::memory_order_relaxed);
    }

    std::atomic<double> halfSampleRate{44100.0};
};

} // namespace fx
} // namespace weavenet

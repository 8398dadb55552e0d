#pragma once

#include "core/util/FloatSanitizers.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/jdsp/JWrapper.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <atomic>
#include <cmath>

namespace weavenet
{
namespace jdsp
{

/** A JUCE delay line per voice with a limit and a delay time in
    milliseconds. The times stay in milliseconds and become samples at every
    prepare, so a new sample rate keeps them. Each line is sized at prepare
    for the end of the range (1000 ms mono, 30 ms poly): "Limit" only moves
    the usable maximum, so setting it never reallocates. Setters store the
    times; the audio thread hands them to the lines before the next block. */
template <class DelayType, int NV>
struct jdelay_base : public base::jwrapper<DelayType, NV>, public polyphonic_base
{
    using Base = base::jwrapper<DelayType, NV>;
    using Base::processors;

    static constexpr bool isPolyphonic = NV > 1;
    static constexpr double RangeEndMs = NV == 1 ? 1000.0 : 30.0;
    static constexpr int InitialMaximum = 1024;

    enum Parameters
    {
        Limit = 0,
        DelayTime,
        numParameters
    };

    jdelay_base() : polyphonic_base(getStaticId(), false)
    {
        for (int i = 0; i < NV; ++i)
            processors.getVoice(i).setMaximumDelayInSamples(InitialMaximum);

        for (int i = 0; i < NV; ++i)
            times.getVoice(i).limitMs.store(RangeEndMs, std::memory_order_relaxed);
    }

    static const juce::Identifier& getStaticId()
    {
        if constexpr (std::is_same_v<DelayType,
                                     juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran>>)
        {
            static const juce::Identifier id("jdelay_thiran");
            return id;
        }
        else if constexpr (std::is_same_v<DelayType, juce::dsp::DelayLine<
                                                         float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>>)
        {
            static const juce::Identifier id("jdelay_cubic");
            return id;
        }
        else
        {
            static const juce::Identifier id("jdelay");
            return id;
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        const runa::ParameterRange range{0.0, RangeEndMs};
        const double centre = NV == 1 ? 100.0 : P::linear();

        P::add(list, "Limit", range, centre, RangeEndMs, this, [](void* o, double v) { asNode(o).setLimit(v); });
        P::add(list, "DelayTime", range, centre, 0.0, this, [](void* o, double v) { asNode(o).setDelayTime(v); });
    }

    /** Sizes every line for the end of the range at the new rate and applies
        both times, the limit first. */
    void prepare(PrepareSpecs ps)
    {
        sampleRate = ps.sampleRate;
        times.prepare(ps);
        const int capacity = sampleRate > 0.0 ? toSamples(RangeEndMs, sampleRate) : InitialMaximum;

        for (int i = 0; i < NV; ++i)
            processors.getVoice(i).setMaximumDelayInSamples(capacity);

        Base::prepare(ps);

        for (int i = 0; i < NV; ++i)
            apply(processors.getVoice(i), times.getVoice(i));
    }

    void reset() { Base::reset(); }

    void process(ProcessData& d)
    {
        auto& line = processors.get();
        apply(line, times.get());

        for (int c = 0; c < this->getNumChannelsToProcess(d.numChannels); ++c)
        {
            auto* s = d.data[c];

            for (int i = 0; i < d.numSamples; ++i)
            {
                line.pushSample(c, s[i]);
                s[i] = line.popSample(c);
            }
        }
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        auto& line = processors.get();
        apply(line, times.get());

        for (int c = 0; c < this->getNumChannelsToProcess(static_cast<int>(C)); ++c)
        {
            line.pushSample(c, frame[static_cast<size_t>(c)]);
            frame[static_cast<size_t>(c)] = line.popSample(c);
        }
    }

    /** Milliseconds; the usable maximum of the voices in scope. */
    void setLimit(double ms)
    {
        times.forEachVoice([ms](VoiceTimes& t) { t.set(t.limitMs, ms); });
    }

    /** Milliseconds; the delay of the voices in scope, at most the limit. */
    void setDelayTime(double ms)
    {
        times.forEachVoice([ms](VoiceTimes& t) { t.set(t.delayMs, ms); });
    }

    /** The sample counts the times of a voice give at the prepared rate. */
    int getLimitInSamples(int voice = 0) const { return toSamples(times.getVoice(voice).limitMs.load(), sampleRate); }

    float getDelayInSamples(int voice = 0) const
    {
        return juce::jmin(toFractionalSamples(times.getVoice(voice).delayMs.load(), sampleRate),
                          static_cast<float>(getUsableMaximum(getLimitInSamples(voice))));
    }

    double getSampleRate() const noexcept { return sampleRate; }

private:
    struct VoiceTimes
    {
        void set(std::atomic<double>& target, double ms) noexcept
        {
            target.store(ms, std::memory_order_relaxed);
            changed.store(true, std::memory_order_release);
        }

        std::atomic<double> limitMs{0.0};
        std::atomic<double> delayMs{0.0};
        std::atomic<bool> changed{true};
    };

    static jdelay_base& asNode(void* o) { return *static_cast<jdelay_base*>(o); }

    /** A time in samples; negative, denormal, infinite and NaN results are 0. */
    static float toFractionalSamples(double ms, double rate) noexcept
    {
        auto samples = static_cast<float>(juce::jmax(0.0, ms * 0.001 * rate));
        return std::isnormal(samples) ? samples : 0.0f;
    }

    static int toSamples(double ms, double rate) noexcept { return juce::roundToInt(toFractionalSamples(ms, rate)); }

    /** JUCE keeps at least four samples of line, so three of delay. */
    static int getUsableMaximum(int limit) noexcept { return juce::jmax(3, limit); }

    void apply(DelayType& line, VoiceTimes& t) noexcept
    {
        if (sampleRate <= 0.0 || !t.changed.exchange(false, std::memory_order_acquire))
            return;

        const auto maximum =
            juce::jmin(getUsableMaximum(toSamples(t.limitMs.load(std::memory_order_relaxed), sampleRate)),
                       line.getMaximumDelayInSamples());
        line.setDelay(juce::jmin(toFractionalSamples(t.delayMs.load(std::memory_order_relaxed), sampleRate),
                                 static_cast<float>(maximum)));
    }

    PolyData<VoiceTimes, NV> times;
    double sampleRate = 0.0;
};

/** JUCE's panner per voice; it pans stereo blocks only. */
template <int NV>
struct jpanner : public base::jwrapper<juce::dsp::Panner<float>, NV>, public polyphonic_base
{
    using Base = base::jwrapper<juce::dsp::Panner<float>, NV>;
    using Base::processors;

    static constexpr bool isPolyphonic = NV > 1;

    enum Parameters
    {
        Pan = 0,
        Rule,
        numParameters
    };

    jpanner() : polyphonic_base(getStaticId(), false) {}

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("jpanner");
        return id;
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        P::add(list, "Pan", {-1.0, 1.0}, P::linear(), 0.0, this, [](void* o, double v) { asNode(o).setPan(v); });
        P::addNamed(list, "Rule", {"Linear", "Balanced", "Sine3dB", "Sine4.5dB", "Sine6dB", "Sqrt3dB", "Sqrt4p5dB"},
                    1.0, this, [](void* o, double v) { asNode(o).setRule(v); });
    }

    /** The panner keeps no state per channel: any prepared panner pans. */
    void process(ProcessData& d)
    {
        if (d.numChannels == 2 && this->numPreparedChannels > 0 && d.numSamples > 0)
        {
            juce::dsp::AudioBlock<float> block(d.data, 2, static_cast<size_t>(d.numSamples));
            processors.get().process(juce::dsp::ProcessContextReplacing<float>(block));
        }
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        if constexpr (C == 2)
        {
            if (this->numPreparedChannels > 0)
            {
                float* channels[2] = {frame.data(), frame.data() + 1};
                juce::dsp::AudioBlock<float> block(channels, 2, 1);
                processors.get().process(juce::dsp::ProcessContextReplacing<float>(block));
            }
        }
    }

    void setPan(double v)
    {
        const auto pan = static_cast<float>(juce::jlimit(-1.0, 1.0, std::isnan(v) ? 0.0 : v));

        for (auto& p : processors)
            p.setPan(pan);
    }

    void setRule(double v)
    {
        using R = juce::dsp::PannerRule;
        const auto rule = static_cast<R>(runa::FloatSanitizers::toClampedInt(v, 0, 6, 1));

        for (auto& p : processors)
            p.setRule(rule);
    }

private:
    static jpanner& asNode(void* o) { return *static_cast<jpanner*>(o); }
};

} // namespace jdsp
} // namespace weavenet

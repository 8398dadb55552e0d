#pragma once

#include "core/util/FloatSanitizers.h"
#include "modules/dsp/MultiChannelFilter.h"
#include "weavenet/hosting/FrameData.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DeferredBusCalls.h"
#include "weavenet/templates/FilterBase.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <atomic>
#include <cmath>

namespace weavenet
{
namespace filters
{

/** The filter node over a MultiChannelFilter of one sub-type, with NV
    voices (1 for monophonic networks, 256 for polyphonic ones): one filter
    per voice, six parameters, and its response drawn by the filter graphs
    of its filter data object.

    Parameter callbacks may come from any thread. They store the values of
    the voices in scope (the voice rendering now, otherwise all) as relaxed
    atomics and flag them; the audio thread hands flagged values to a
    voice's filter before it renders the voice, and prepare hands over
    every voice's. The callbacks then tell the filter data object that the
    response changed, never waiting for its lock. Displays read the stored
    values, never the filters. When disabled the node passes audio
    unchanged, keeps its filter state and draws nothing.
*/
template <class FilterType, int NV>
class FilterNodeBase : public data::filter_base,
                       public polyphonic_base,
                       public runa::ComplexDataUIUpdaterBase::EventListener
{
public:
    using FilterObject = FilterType;
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;

    enum Parameters
    {
        Frequency = 0,
        Q,
        Gain,
        Smoothing,
        Mode,
        Enabled,
        numParameters
    };

    FilterNodeBase() : polyphonic_base(getStaticId(), false) {}

    /** The id of the sub-type, shared by the mono and the poly node. */
    static juce::Identifier getStaticId() { return FilterType::SubTypeClass::getStaticId(); }

    void createParameters(ParameterDescriptionList& list)
    {
        using P = NodeParameters;
        P::add(list, "Frequency", {20.0, 20000.0}, 1000.0, 1000.0, this,
               [](void* o, double v) { asNode(o).setFrequency(v); });
        P::add(list, "Q", {0.3, 9.9}, 1.0, 1.0, this, [](void* o, double v) { asNode(o).setQ(v); });
        P::add(list, "Gain", {-18.0, 18.0}, 0.0, 0.0, this, [](void* o, double v) { asNode(o).setGain(v); });
        P::add(list, "Smoothing", {0.0, 1.0}, 0.1, 0.01, this, [](void* o, double v) { asNode(o).setSmoothing(v); });
        P::addNamed(list, "Mode", getModeNames(), 0.0, this, [](void* o, double v) { asNode(o).setMode(v); });
        P::addNamed(list, "Enabled", {"Off", "On"}, 1.0, this, [](void* o, double v) { asNode(o).setEnabled(v); });
    }

    static juce::StringArray getModeNames() { return FilterType().getModes(); }

    void prepare(PrepareSpecs ps)
    {
        sampleRate.store(ps.sampleRate, std::memory_order_relaxed);
        filter.prepare(ps);
        settings.prepare(ps);

        for (int i = 0; i < NV; ++i)
        {
            auto& f = filter.getVoice(i);
            settings.getVoice(i).applyTo(f);
            f.setNumChannels(ps.numChannels);
            f.setSampleRate(ps.sampleRate);
        }

        publishSampleRate(ps.sampleRate);
    }

    void reset()
    {
        for (auto& f : filter)
            f.reset();
    }

    void process(ProcessData& d)
    {
        auto& f = getCurrentFilter();

        if (!enabled.load(std::memory_order_relaxed))
            return;

        // refers to the channels: up to 31 of them without allocating
        juce::AudioBuffer<float> b(d.data, d.numChannels, d.numSamples);
        f.render(runa::FilterRenderSpec(b, -1, 0, d.numSamples));
    }

    void processFrame(FrameData& d) { processFrame(d.data, d.numChannels); }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        processFrame(frame.data(), static_cast<int>(C));
    }

    void processFrame(float* frame, int numChannels)
    {
        auto& f = getCurrentFilter();

        if (enabled.load(std::memory_order_relaxed))
            f.processFrame(frame, numChannels);
    }

    /** Moves the node's registration and listener to the descriptor's filter
        data object and gives it the sample rate once the node is prepared. */
    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        auto* oldObject = getFilterData();
        data::filter_base::setExternalData(d, index);
        auto* newObject = getFilterData();

        // the bus is locked only outside a host's write lock
        data::DeferredBusCalls::defer(
            [this, oldObject, newObject]
            {
                if (oldObject != nullptr)
                    oldObject->getUpdater().removeEventListener(this);

                if (newObject != nullptr && newObject == getFilterData())
                {
                    newObject->getUpdater().addEventListener(this);
                    publishSampleRate(getSampleRate());
                }
            });
    }

    /** The response of voice 0's values, or the empty record while disabled. */
    runa::FilterDataObject::CoefficientData getApproximateCoefficients() const override
    {
        if (!isEnabled())
            return {};

        const auto& s = settings.getVoice(0);
        const auto rate = getSampleRate();

        return FilterType::getDisplayCoefficientsFor(rate > 0.0 ? rate : FilterType::DefaultSampleRate,
                                                     s.get(s.frequency), s.get(s.q), s.get(s.gain), s.get(s.mode));
    }

    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType, juce::var) override {}

    void setFrequency(double hz)
    {
        store(&VoiceSettings::frequency, runa::FilterLimits::limitFrequency(hz), VoiceSettings::FrequencyChanged);
        sendCoefficientUpdateMessage();
    }

    void setQ(double q)
    {
        store(&VoiceSettings::q, runa::FilterLimits::limitQ(q), VoiceSettings::QChanged);
        sendCoefficientUpdateMessage();
    }

    /** Decibels; -100 and below (or NaN) is silence. */
    void setGain(double dB)
    {
        const double factor = dB > -100.0 ? std::pow(10.0, dB / 20.0) : 0.0;
        store(&VoiceSettings::gain, runa::FilterLimits::limitGainFactor(factor), VoiceSettings::GainChanged);
        sendCoefficientUpdateMessage();
    }

    /** Seconds; restarts the filters in scope. No notice: the response stays. */
    void setSmoothing(double seconds) { store(&VoiceSettings::smoothing, seconds, VoiceSettings::SmoothingChanged); }

    /** The integer part of the value; a value that is no number is ignored. */
    void setMode(double v)
    {
        if (!std::isnan(v))
            store(&VoiceSettings::mode, runa::FloatSanitizers::toClampedInt(v, -1, 1 << 20, 0),
                  VoiceSettings::ModeChanged);

        sendCoefficientUpdateMessage();
    }

    /** Of the node, not of a voice: any value but 0 is on. */
    void setEnabled(double v)
    {
        enabled.store(v != 0.0, std::memory_order_relaxed);
        sendCoefficientUpdateMessage();
    }

    bool isEnabled() const noexcept { return enabled.load(std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }

    /** The values set for a voice (the gain as a linear factor), whether or
        not its filter has them yet. */
    double getFrequency(int voice = 0) const noexcept
    {
        return settings.getVoice(voice).get(&VoiceSettings::frequency);
    }
    double getQ(int voice = 0) const noexcept { return settings.getVoice(voice).get(&VoiceSettings::q); }
    double getGain(int voice = 0) const noexcept { return settings.getVoice(voice).get(&VoiceSettings::gain); }
    double getSmoothingTime(int voice = 0) const noexcept
    {
        return settings.getVoice(voice).get(&VoiceSettings::smoothing);
    }
    int getMode(int voice = 0) const noexcept { return settings.getVoice(voice).get(&VoiceSettings::mode); }

    /** The filters, one per voice: touched by the audio thread only once prepared. */
    PolyData<FilterType, NV> filter;

private:
    /** What the callbacks hand a voice's filter: each value with a flag
        that stays set until the filter has it. */
    struct VoiceSettings
    {
        enum Flags : unsigned
        {
            FrequencyChanged = 1,
            QChanged = 2,
            GainChanged = 4,
            SmoothingChanged = 8,
            ModeChanged = 16
        };

        template <class T>
        T get(const std::atomic<T>& v) const noexcept
        {
            return v.load(std::memory_order_relaxed);
        }

        template <class T>
        T get(std::atomic<T> VoiceSettings::*member) const noexcept
        {
            return get(this->*member);
        }

        /** Gives the filter the flagged values; the restart of a new
            smoothing time comes first, so the other values jump. */
        void applyTo(FilterType& f) noexcept
        {
            if (changed.load(std::memory_order_relaxed) == 0)
                return;

            const auto flags = changed.exchange(0, std::memory_order_acquire);

            if ((flags & SmoothingChanged) != 0)
                f.setSmoothingTime(get(smoothing));

            if ((flags & FrequencyChanged) != 0)
                f.setFrequency(get(frequency));

            if ((flags & QChanged) != 0)
                f.setQ(get(q));

            if ((flags & GainChanged) != 0)
                f.setGain(get(gain));

            if ((flags & ModeChanged) != 0)
                f.setType(get(mode));
        }

        std::atomic<double> frequency{FilterType::DefaultFrequency};
        std::atomic<double> q{FilterType::DefaultQ};
        std::atomic<double> gain{FilterType::DefaultGain};
        std::atomic<double> smoothing{FilterType::DefaultSmoothingTime};
        std::atomic<int> mode{0};
        std::atomic<unsigned> changed{0};
    };

    static FilterNodeBase& asNode(void* o) { return *static_cast<FilterNodeBase*>(o); }

    template <class T>
    void store(std::atomic<T> VoiceSettings::*member, T value, unsigned flag) noexcept
    {
        settings.forEachVoice(
            [&](VoiceSettings& s)
            {
                (s.*member).store(value, std::memory_order_relaxed);
                s.changed.fetch_or(flag, std::memory_order_release);
            });
    }

    /** The filter of the voice rendering now, with the values set for it. */
    FilterType& getCurrentFilter() noexcept
    {
        auto& f = filter.get();
        settings.getVoice(static_cast<int>(&f - &filter.getVoice(0))).applyTo(f);
        return f;
    }

    PolyData<VoiceSettings, NV> settings;
    std::atomic<double> sampleRate{-1.0};
    std::atomic<bool> enabled{true};

    JUCE_DECLARE_WEAK_REFERENCEABLE(FilterNodeBase)
};

} // namespace filters
} // namespace weavenet

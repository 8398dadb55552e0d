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
#include <cmath>

namespace weavenet
{
namespace filters
{

/** The filter node over a MultiChannelFilter of one sub-type, with NV
    voices (1 for monophonic networks, 256 for polyphonic ones): one filter
    per voice, six parameters, and its response drawn by the filter graphs
    of its filter data object.

    Parameter callbacks act on the filters of the voices in scope (the voice
    rendering now, otherwise all) and then tell the filter data object that
    the response changed, never waiting for its lock. When disabled the node
    passes audio unchanged, keeps its filter state and draws nothing.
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
        sampleRate = ps.sampleRate;
        filter.prepare(ps);

        for (auto& f : filter)
        {
            f.setNumChannels(ps.numChannels);
            f.setSampleRate(ps.sampleRate);
        }

        publishSampleRate(sampleRate);
    }

    void reset()
    {
        for (auto& f : filter)
            f.reset();
    }

    void process(ProcessData& d)
    {
        if (!enabled)
            return;

        // refers to the channels: up to 31 of them without allocating
        juce::AudioBuffer<float> b(d.data, d.numChannels, d.numSamples);
        filter.get().render(runa::FilterRenderSpec(b, -1, 0, d.numSamples));
    }

    void processFrame(FrameData& d) { processFrame(d.data, d.numChannels); }

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        processFrame(frame.data(), static_cast<int>(C));
    }

    void processFrame(float* frame, int numChannels)
    {
        if (enabled)
            filter.get().processFrame(frame, numChannels);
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
                    publishSampleRate(sampleRate);
                }
            });
    }

    /** The response of voice 0's filter, or the empty record while disabled. */
    runa::FilterDataObject::CoefficientData getApproximateCoefficients() const override
    {
        if (!enabled)
            return {};

        return filter.getVoice(0).getDisplayCoefficients();
    }

    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType, juce::var) override {}

    void setFrequency(double hz)
    {
        for (auto& f : filter)
            f.setFrequency(hz);

        sendCoefficientUpdateMessage();
    }

    void setQ(double q)
    {
        for (auto& f : filter)
            f.setQ(q);

        sendCoefficientUpdateMessage();
    }

    /** Decibels; -100 and below (or NaN) is silence. */
    void setGain(double dB)
    {
        const double factor = dB > -100.0 ? std::pow(10.0, dB / 20.0) : 0.0;

        for (auto& f : filter)
            f.setGain(factor);

        sendCoefficientUpdateMessage();
    }

    /** Seconds; restarts the filters in scope. No notice: the response stays. */
    void setSmoothing(double seconds)
    {
        for (auto& f : filter)
            f.setSmoothingTime(seconds);
    }

    /** The integer part of the value; a value that is no number is ignored. */
    void setMode(double v)
    {
        for (auto& f : filter)
            f.setType(runa::FloatSanitizers::toClampedInt(v, -1, 1 << 20, f.getType()));

        sendCoefficientUpdateMessage();
    }

    /** Of the node, not of a voice: any value but 0 is on. */
    void setEnabled(double v)
    {
        enabled = v != 0.0;
        sendCoefficientUpdateMessage();
    }

    bool isEnabled() const noexcept { return enabled; }
    double getSampleRate() const noexcept { return sampleRate; }

    PolyData<FilterType, NV> filter;

private:
    static FilterNodeBase& asNode(void* o) { return *static_cast<FilterNodeBase*>(o); }

    double sampleRate = -1.0;
    bool enabled = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE(FilterNodeBase)
};

} // namespace filters
} // namespace weavenet

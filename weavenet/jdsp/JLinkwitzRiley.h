#pragma once

#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/jdsp/JWrapper.h"
#include "weavenet/templates/FilterBase.h"

#include <atomic>

namespace weavenet
{
namespace jdsp
{

/** JUCE's Linkwitz-Riley crossover as a monophonic node, drawn in the
    filter graphs of its filter data object. */
struct jlinkwitzriley : public base::jwrapper<juce::dsp::LinkwitzRileyFilter<float>, 1>, public data::filter_base
{
    enum Parameters
    {
        Frequency = 0,
        Type,
        numParameters
    };

    void createParameters(ParameterDescriptionList& list);

    void prepare(PrepareSpecs ps);
    void reset() { jwrapper::reset(); }

    /** The filter's sample step on every channel; tiny states snap to 0. */
    void process(ProcessData& d);

    template <size_t C>
    void processFrame(std::array<float, C>& frame)
    {
        applySettings();
        processEachSample(frame, [](auto& f, int c, float x) { return f.processSample(c, x); });
        processors.get().snapToZero();
    }

    /** Also gives the filter data object the rate once the node is prepared. */
    void setExternalData(const kolt::ExternalData& d, int index) override;

    /** The low-pass, high-pass or all-pass of Q 1 at the cutoff; zeroed for
        another type, and with 0 stages before a prepare. */
    runa::FilterDataObject::CoefficientData getApproximateCoefficients() const override;

    /** Only a finite value strictly inside 20..20000 Hz moves the cutoff,
        which the filter keeps below half the sample rate. The audio thread
        takes new settings before it filters. */
    void setFrequency(double hz);

    /** 0 low-pass, 1 high-pass, 2 all-pass (truncated). */
    void setType(double type);

    /** The cutoff the filter runs at: the set one, below half the rate. */
    float getEffectiveCutoff(double rate) const noexcept;

    static constexpr double MaxCutoffRatio = 0.49;

    double sampleRate = 0.0;

private:
    void applySettings() noexcept;

    std::atomic<float> cutoff{2000.0f};
    std::atomic<int> type{0};
    std::atomic<bool> changed{true};
};

} // namespace jdsp
} // namespace weavenet

/*
 * Runs a crossover filter whose cutoff and type are set from parameter callbacks. The setters
 * store into atomics and raise a flag; applySettings, called from prepare and before each block or
 * frame, takes the flag and passes both values to the filter. The same atomics feed the curve
 * drawn in the graph, so the display needs no access to the filter.
 */
#include "weavenet/jdsp/JLinkwitzRiley.h"

#include "core/util/FloatSanitizers.h"
#include "weavenet/templates/NodeParameters.h"

#include <cmath>

namespace weavenet
{
namespace jdsp
{

void jlinkwitzriley::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using J = jlinkwitzriley;
    P::add(list, "Frequency", {20.0, 20000.0}, 1000.0, 2000.0, this,
           [](void* o, double v) { static_cast<J*>(o)->setFrequency(v); });
    P::addNamed(list, "Type", {"LP", "HP", "AP"}, 0.0, this, [](void* o, double v) { static_cast<J*>(o)->setType(v); });
}

void jlinkwitzriley::prepare(PrepareSpecs ps)
{
    jwrapper::prepare(ps);
    sampleRate = ps.sampleRate;
    // The cutoff limit depends on the rate, so the settings are applied again here even if no
    // parameter moved.
    changed.store(true, std::memory_order_relaxed);
    applySettings();
    publishSampleRate(sampleRate);
}

void jlinkwitzriley::process(ProcessData& d)
{
    applySettings();
    processEachSample(d, [](auto& f, int c, float x) { return f.processSample(c, x); });
    processors.get().snapToZero();
}

// At 32000 Hz the limit is 15680, so a set 18000 runs at 15680; at 44100 Hz it is 21609 and 18000
// stays.
float jlinkwitzriley::getEffectiveCutoff(double rate) const noexcept
{
    const auto hz = cutoff.load(std::memory_order_relaxed);

    // JUCE's filter turns unstable at half the rate and above
    return rate > 0.0 ? juce::jmin(hz, static_cast<float>(rate * MaxCutoffRatio)) : hz;
}

void jlinkwitzriley::applySettings() noexcept
{
    // Clearing the flag before reading the values means a change that arrives meanwhile raises it
    // again for the next call. The acquire pairs with the setters' release.
    if (!changed.exchange(false, std::memory_order_acquire))
        return;

    auto& f = processors.get();
    f.setType(
        static_cast<juce::dsp::LinkwitzRileyFilterType>(juce::jlimit(0, 2, type.load(std::memory_order_relaxed))));

    if (sampleRate > 0.0)
        f.setCutoffFrequency(getEffectiveCutoff(sampleRate));
}

void jlinkwitzriley::setExternalData(const kolt::ExternalData& d, int index)
{
    filter_base::setExternalData(d, index);
    publishSampleRate(sampleRate);
}

runa::FilterDataObject::CoefficientData jlinkwitzriley::getApproximateCoefficients() const
{
    runa::FilterDataObject::CoefficientData c;

    if (sampleRate == 0.0)
        return c;

    // One second-order section stands in for the steeper crossover, hence an approximation.
    c.numStages = 1;
    const double hz = getEffectiveCutoff(sampleRate);

    switch (type.load(std::memory_order_relaxed))
    {
    case 0:
        c.obj = juce::IIRCoefficients::makeLowPass(sampleRate, hz, 1.0);
        break;
    case 1:
        c.obj = juce::IIRCoefficients::makeHighPass(sampleRate, hz, 1.0);
        break;
    case 2:
        c.obj = juce::IIRCoefficients::makeAllPass(sampleRate, hz, 1.0);
        break;
    default:
        break;
    }

    return c;
}

void jlinkwitzriley::setFrequency(double hz)
{
    if (std::isfinite(hz) && hz > 20.0 && hz < 20000.0)
    {
        cutoff.store(static_cast<float>(hz), std::memory_order_relaxed);
        changed.store(true, std::memory_order_release);
    }

    sendCoefficientUpdateMessage();
}

void jlinkwitzriley::setType(double newType)
{
    type.store(runa::FloatSanitizers::toClampedInt(newType, -1, 1 << 20, type.load()), std::memory_order_relaxed);
    changed.store(true, std::memory_order_release);
    sendCoefficientUpdateMessage();
}

} // namespace jdsp
} // namespace weavenet

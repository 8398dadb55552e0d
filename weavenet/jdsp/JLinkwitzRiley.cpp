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
    publishSampleRate(sampleRate);
}

void jlinkwitzriley::process(ProcessData& d)
{
    processEachSample(d, [](auto& f, int c, float x) { return f.processSample(c, x); });
    processors.get().snapToZero();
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

    c.numStages = 1;
    const double cutoff = processors.getVoice(0).getCutoffFrequency();

    switch (type)
    {
    case 0:
        c.obj = juce::IIRCoefficients::makeLowPass(sampleRate, cutoff, 1.0);
        break;
    case 1:
        c.obj = juce::IIRCoefficients::makeHighPass(sampleRate, cutoff, 1.0);
        break;
    case 2:
        c.obj = juce::IIRCoefficients::makeAllPass(sampleRate, cutoff, 1.0);
        break;
    default:
        break;
    }

    return c;
}

void jlinkwitzriley::setFrequency(double hz)
{
    if (std::isfinite(hz) && hz > 20.0 && hz < 20000.0)
        processors.get().setCutoffFrequency(static_cast<float>(hz));

    sendCoefficientUpdateMessage();
}

void jlinkwitzriley::setType(double newType)
{
    type = runa::FloatSanitizers::toClampedInt(newType, -1, 1 << 20, type);
    processors.get().setType(static_cast<juce::dsp::LinkwitzRileyFilterType>(type));
    sendCoefficientUpdateMessage();
}

} // namespace jdsp
} // namespace weavenet

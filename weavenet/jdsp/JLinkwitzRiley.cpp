#include "weavenet/jdsp/JLinkwitzRiley.h"

#include "core/util/FloatSanitizers.h"

#include <cmath>

namespace weavenet
{
namespace jdsp
{

void jlinkwitzriley::createParameters(ParameterDescriptionList& list)
{
    using J = jlinkwitzriley;

    ParameterDescription f("Frequency", runa::ParameterRange(20.0, 20000.0));
    f.setSkewForCentre(1000.0);
    f.defaultValue = 2000.0f;
    f.index = list.size();
    f.setCallback(this, [](void* o, double v) { static_cast<J*>(o)->setFrequency(v); });
    list.add(f);

    ParameterDescription t("Type");
    t.setValueNames({"LP", "HP", "AP"});
    t.defaultValue = 0.0f;
    t.index = list.size();
    t.setCallback(this, [](void* o, double v) { static_cast<J*>(o)->setType(v); });
    list.add(t);
}

void jlinkwitzriley::prepare(PrepareSpecs ps)
{
    jwrapper::prepare(ps);
    sampleRate = ps.sampleRate;
    publishSampleRate(sampleRate);
}

void jlinkwitzriley::process(ProcessData& d)
{
    auto& f = processors.get();

    for (int c = 0; c < d.numChannels; ++c)
        for (int i = 0; i < d.numSamples; ++i)
            d.data[c][i] = f.processSample(c, d.data[c][i]);

    f.snapToZero();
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

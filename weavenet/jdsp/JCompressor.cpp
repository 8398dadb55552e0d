#include "weavenet/jdsp/JCompressor.h"

namespace weavenet
{
namespace jdsp
{

void jcompressor::createParameters(ParameterDescriptionList& list)
{
    const auto add = [&](const char* name, double start, double end, double centre, double defaultValue,
                         ParameterDescription::Callback callback)
    {
        ParameterDescription p(name, runa::ParameterRange(start, end));
        p.setSkewForCentre(centre);
        p.defaultValue = static_cast<float>(defaultValue);
        p.index = list.size();
        p.setCallback(this, callback);
        list.add(p);
    };

    using J = jcompressor;
    add("Treshold", -100.0, 0.0, -12.0, 0.0, [](void* o, double v) { static_cast<J*>(o)->setThreshold(v); });
    add("Ratio", 1.0, 32.0, 8.0, 1.0, [](void* o, double v) { static_cast<J*>(o)->setRatio(v); });
    add("Attack", 0.0, 300.0, 50.0, 1.0, [](void* o, double v) { static_cast<J*>(o)->setAttack(v); });
    add("Release", 0.0, 300.0, 10.0, 100.0, [](void* o, double v) { static_cast<J*>(o)->setRelease(v); });
}

void jcompressor::prepare(PrepareSpecs ps)
{
    jwrapper::prepare(ps);
    jmod::prepare(ps);
}

void jcompressor::process(ProcessData& d)
{
    auto& c = processors.get();

    for (int ch = 0; ch < d.numChannels; ++ch)
        for (int i = 0; i < d.numSamples; ++i)
            d.data[ch][i] = step(c, ch, d.data[ch][i]);
}

bool jcompressor::handleModulation(double& value)
{
    value = 1.0 - juce::jlimit(0.0, 1.0, static_cast<double>(lastGain));
    displayModulation(value);
    return true;
}

void jcompressor::setThreshold(double dB)
{
    processors.get().setThreshold(static_cast<float>(dB));
}

void jcompressor::setRatio(double ratio)
{
    processors.get().setRatio(static_cast<float>(juce::jmax(1.0, ratio)));
}

void jcompressor::setAttack(double ms)
{
    processors.get().setAttack(static_cast<float>(ms));
}

void jcompressor::setRelease(double ms)
{
    processors.get().setRelease(static_cast<float>(ms));
}

} // namespace jdsp
} // namespace weavenet

/*
 * Runs samples through the JUCE compressor and offers its gain reduction as a modulation signal.
 * Both processing paths go through step(), which records the gain in lastGain, and
 * handleModulation() turns that into the output value.
 */
#include "weavenet/jdsp/JCompressor.h"

#include "weavenet/templates/NodeParameters.h"

namespace weavenet
{
namespace jdsp
{

void jcompressor::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using J = jcompressor;
    P::add(list, "Treshold", {-100.0, 0.0}, -12.0, 0.0, this,
           [](void* o, double v) { static_cast<J*>(o)->setThreshold(v); });
    P::add(list, "Ratio", {1.0, 32.0}, 8.0, 1.0, this, [](void* o, double v) { static_cast<J*>(o)->setRatio(v); });
    P::add(list, "Attack", {0.0, 300.0}, 50.0, 1.0, this, [](void* o, double v) { static_cast<J*>(o)->setAttack(v); });
    P::add(list, "Release", {0.0, 300.0}, 10.0, 100.0, this,
           [](void* o, double v) { static_cast<J*>(o)->setRelease(v); });
}

void jcompressor::prepare(PrepareSpecs ps)
{
    // Both base classes have a prepare of their own, and this one hides them, so each is called by
    // name.
    jwrapper::prepare(ps);
    jmod::prepare(ps);
}

void jcompressor::process(ProcessData& d)
{
    processEachSample(d, [this](auto& c, int channel, float x) { return step(c, channel, x); });
}

bool jcompressor::handleModulation(double& value)
{
    // A gain of 0.25 gives 0.75, and a gain above 1 gives 0. Zero samples leave lastGain alone, so
    // during digital silence the last reading stays.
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
    // Ratios below 1 are raised to 1, where the level above the threshold is left unreduced.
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

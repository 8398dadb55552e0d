/*
 * Copies a global time-variant source's block into this modulator's own buffer, shaped by the
 * table or inversion option. calculateBlock looks up the container and source anew for each block,
 * so a connection that is made or lost takes effect at the next one.
 */
#include "modules/modulators/GlobalTimeVariantModulator.h"

#include "modules/synth/GlobalModulatorContainer.h"

namespace runa
{

GlobalTimeVariantModulator::GlobalTimeVariantModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), TimeVariantModulator(mc, id, mode), GlobalModulator(mc, this)
{
    parameterNames.add("UseTable");
    parameterNames.add("Inverted");
    updateParameterSlots();
}

GlobalTimeVariantModulator::~GlobalTimeVariantModulator() = default;

void GlobalTimeVariantModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    retryPendingConnection();
    TimeVariantModulator::prepareToPlay(sampleRate, samplesPerBlock);
}

void GlobalTimeVariantModulator::calculateBlock(int startSample, int numSamples)
{
    auto* c = getConnectedContainer();
    auto* source = getSourceModulator();
    // Both pointers are tested because either can be null alone; a null result makes
    // writeSourceBlock fill the block with 1.0.
    const float* values = c != nullptr && source != nullptr ? c->getModulationValues(source, startSample) : nullptr;

    // Source and destination both begin at startSample, which keeps partial blocks aligned. The
    // final true lets Inverted act on copied values.
    setOutputValue(writeSourceBlock(values, getCalculatedValues() + startSample, numSamples, 1.0f, true));
}

juce::ValueTree GlobalTimeVariantModulator::saveToValueTree() const
{
    auto v = TimeVariantModulator::saveToValueTree();
    saveGlobalState(v);
    return v;
}

void GlobalTimeVariantModulator::loadFromValueTree(const juce::ValueTree& v)
{
    TimeVariantModulator::loadFromValueTree(v);
    loadGlobalState(v);
}

} // namespace runa

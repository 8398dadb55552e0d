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
    float* d = getCalculatedValues() + startSample;
    auto* c = getConnectedContainer();
    auto* source = getSourceModulator();
    const float* values = c != nullptr && source != nullptr ? c->getModulationValues(source, startSample) : nullptr;

    if (values == nullptr)
    {
        juce::FloatVectorOperations::fill(d, 1.0f, numSamples);
        setOutputValue(1.0f);
        return;
    }

    if (useTable)
    {
        applyTable(values, d, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::copy(d, values, numSamples);

        if (inverted)
        {
            juce::FloatVectorOperations::multiply(d, -1.0f, numSamples);
            juce::FloatVectorOperations::add(d, 1.0f, numSamples);
        }
    }

    setOutputValue(d[0]);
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

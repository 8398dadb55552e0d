/*
 * Samples a global time-variant source once per voice start and holds no signal of its own. The
 * value comes from the source's last value, not from the container's buffers, and goes through the
 * shared table and inversion step.
 */
#include "modules/modulators/GlobalStaticTimeVariantModulator.h"

#include "modules/modulators/TimeVariantModulator.h"

namespace runa
{

GlobalStaticTimeVariantModulator::GlobalStaticTimeVariantModulator(MainController* mc, const juce::String& id,
                                                                   int numVoices, int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode), GlobalModulator(mc, this)
{
    parameterNames.add("UseTable");
    parameterNames.add("Inverted");
    updateParameterSlots();
}

GlobalStaticTimeVariantModulator::~GlobalStaticTimeVariantModulator() = default;

void GlobalStaticTimeVariantModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    VoiceStartModulator::prepareToPlay(sampleRate, samplesPerBlock);
    retryPendingConnection();
}

float GlobalStaticTimeVariantModulator::calculateVoiceStartValue(const RunaEvent&)
{
    if (getConnectedContainer() == nullptr)
        return 1.0f;

    // The cast gives null both for a missing source and for one of another kind, and either way
    // the voice starts at 1.0.
    auto* source = dynamic_cast<TimeVariantModulator*>(getSourceModulator());

    if (source == nullptr)
        return 1.0f;

    // With a last value of 0.25, no table and Inverted set, the voice starts at 0.75.
    return applyTableAndInversion(source->getLastValue());
}

juce::ValueTree GlobalStaticTimeVariantModulator::saveToValueTree() const
{
    auto v = VoiceStartModulator::saveToValueTree();
    saveGlobalState(v);
    return v;
}

void GlobalStaticTimeVariantModulator::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceStartModulator::loadFromValueTree(v);
    loadGlobalState(v);
}

} // namespace runa

/*
 * Runs a stereo reverb as a master effect and keeps its own stored copy of the attributes. An
 * attribute change only writes the stored value and raises a flag. applyEffect() takes that flag
 * at the start of a block and hands the whole set to the reverb, so the settings do not move while
 * a block is being processed. Preparing and killing the voices both clear the reverb's memory.
 */
#include "modules/effects/SimpleReverbEffect.h"

namespace runa
{

SimpleReverbEffect::SimpleReverbEffect(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    // Added in the order of the Parameters enum, because an attribute is addressed by that index.
    for (const char* p : {"RoomSize", "Damping", "WetLevel", "DryLevel", "Width", "FreezeMode"})
        parameterNames.add(juce::Identifier(p));

    finishChainSetup();

    reverb.setParameters(juce::Reverb::Parameters());
    reverb.setSampleRate(44100.0);

    const float initial[numParameters] = {0.8f, 0.6f, 0.2f, 0.8f, 0.8f, 0.1f};

    for (int i = 0; i < numParameters; ++i)
        values[i] = initial[i];

    updateReverb();
}

SimpleReverbEffect::~SimpleReverbEffect() = default;

float SimpleReverbEffect::getAttribute(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numParameters)) ? values[index].get() : 1.0f;
}

void SimpleReverbEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(numParameters)))
        return;

    values[index] = value;

    if (index == WetLevel)
        values[DryLevel] = 1.0f - value;

    // Raised after the value is written. DryLevel does not raise it, since updateReverb() derives
    // the dry level from WetLevel: a wet level of 0.3 gives 0.7, whatever DryLevel holds.
    if (index != DryLevel)
        parametersChanged = true;
}

void SimpleReverbEffect::updateReverb()
{
    juce::Reverb::Parameters p;
    p.roomSize = values[RoomSize];
    p.damping = values[Damping];
    p.wetLevel = values[WetLevel];
    // the dry level follows the wet level; "DryLevel" itself is only stored
    p.dryLevel = 1.0f - values[WetLevel];
    p.width = values[Width];
    p.freezeMode = values[FreezeMode];
    reverb.setParameters(p);
}

void SimpleReverbEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate > 0.0)
        reverb.setSampleRate(sampleRate);

    // Drops what is left of an old tail, also when the sample rate has not changed.
    reverb.reset();
}

void SimpleReverbEffect::onVoicesKilled()
{
    reverb.reset();
}

void SimpleReverbEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    // The flag is cleared before the values are read, so a change that arrives during the copy
    // raises it again and is picked up by the next block.
    if (parametersChanged.exchange(false))
        updateReverb();

    reverb.processStereo(buffer.getWritePointer(0, startSample), buffer.getWritePointer(1, startSample), numSamples);

    if (!buffer.hasBeenCleared())
        buffer.applyGain(0.5f);
}

juce::ValueTree SimpleReverbEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    return v;
}

void SimpleReverbEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);
    readAttributes(v, numParameters);
}

} // namespace runa

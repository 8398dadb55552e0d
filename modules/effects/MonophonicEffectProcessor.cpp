/*
 * Computes the modulation for the whole block before applyEffect() processes the audio in short
 * pieces.
 */
#include "modules/effects/MonophonicEffectProcessor.h"

namespace runa
{

// One voice is requested, matching the index 0 that the three voice hooks pass on.
MonophonicEffectProcessor::MonophonicEffectProcessor(MainController* mc, const juce::String& id)
    : EffectProcessor(mc, id, 1)
{
}

MonophonicEffectProcessor::~MonophonicEffectProcessor() = default;

void MonophonicEffectProcessor::startMonophonicVoice(const RunaEvent&)
{
    startVoiceModulation(0);
}

void MonophonicEffectProcessor::stopMonophonicVoice()
{
    stopVoiceModulation(0);
}

void MonophonicEffectProcessor::resetMonophonicVoice()
{
    resetVoiceModulation(0);
}

void MonophonicEffectProcessor::renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    renderModulationChains(startSample, numSamples);

    int s = startSample;
    int remaining = numSamples;

    // For 150 samples from 0, applyEffect() gets 64 at 0, 64 at 64, then 22 at 128.
    for (; remaining >= SubBlockSize; remaining -= SubBlockSize, s += SubBlockSize)
        applyEffect(buffer, s, SubBlockSize);

    if (remaining > 0)
        applyEffect(buffer, s, remaining);
}

} // namespace runa

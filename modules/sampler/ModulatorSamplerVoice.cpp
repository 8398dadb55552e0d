#include "modules/sampler/ModulatorSamplerVoice.h"

#include "modules/sampler/ModulatorSampler.h"

namespace runa
{

void ModulatorSamplerVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);

    if (auto* sampler = dynamic_cast<ModulatorSampler*>(getOwnerSynth()))
        sampler->voiceStarted(dynamic_cast<ModulatorSamplerSound*>(s));
}

void ModulatorSamplerVoice::computeBlock(int startSample, int numSamples)
{
    voiceBuffer.setNotClear();

    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear(voiceBuffer.getWritePointer(c, startSample), numSamples);
}

} // namespace runa

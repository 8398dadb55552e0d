#include "modules/sampler/ModulatorSamplerVoice.h"

namespace runa
{

void ModulatorSamplerVoice::computeBlock(int startSample, int numSamples)
{
    voiceBuffer.setNotClear();

    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear(voiceBuffer.getWritePointer(c, startSample), numSamples);
}

} // namespace runa

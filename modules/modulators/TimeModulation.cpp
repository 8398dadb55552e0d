/*
 * Keeps the sample rate, prepares the intensity ramp, and hands the computed block to
 * applyModulationValues().
 */
#include "modules/modulators/TimeModulation.h"

#include "modules/core/Processor.h"

namespace runa
{

void TimeModulation::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    juce::ignoreUnused(samplesPerBlock);
    sampleRate = newSampleRate;
    intensitySmoother.prepare(getIntensity(), newSampleRate, IntensityRampSeconds);
}

bool TimeModulation::isInitialised() const
{
    // An owner that is missing or still reports a rate of -1 counts as not prepared.
    auto* p = const_cast<TimeModulation*>(this)->getProcessor();
    return p != nullptr && p->getSampleRate() != -1.0;
}

void TimeModulation::applyTimeModulation(float* destination, int startSample, int numSamples)
{
    applyModulationValues(modulationData, destination, startSample, numSamples);
}

} // namespace runa

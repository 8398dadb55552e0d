/*
 * Wraps one multi-channel filter and keeps copies of the frequency and type for the getters.
 * Setters forward at once, but the filter turns them into coefficients only at its next update.
 */
#include "modules/dsp/FilterInstance.h"

namespace runa
{

FilterInstance::FilterInstance()
{
    filter.setFrequency(frequency);
}

void FilterInstance::setFrequency(double hz)
{
    // Limited before it is stored, so getFrequency() matches the filter's target: 5 Hz reads back
    // as 20.
    frequency = FilterLimits::limitFrequency(hz);
    filter.setFrequency(frequency);
}

void FilterInstance::setSampleRate(double sampleRate)
{
    filter.setSampleRate(sampleRate);
}

void FilterInstance::setType(int newType)
{
    if (newType != LowPass && newType != HighPass)
        return;

    type = newType;
    filter.setType(newType);
}

void FilterInstance::setNumChannels(int numChannels)
{
    filter.setNumChannels(numChannels);
}

void FilterInstance::reset()
{
    filter.reset();
}

void FilterInstance::renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    // A range that reaches outside the buffer is skipped whole, not shortened.
    if (numSamples <= 0 || startSample < 0 || startSample + numSamples > buffer.getNumSamples())
        return;

    filter.render(FilterRenderSpec(buffer, -1, startSample, numSamples));
}

} // namespace runa

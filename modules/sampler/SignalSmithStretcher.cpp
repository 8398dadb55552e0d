#include "modules/sampler/SignalSmithStretcher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

timestretch_engine_base* signal_smith_stretcher::create(const juce::Identifier& id)
{
    return id == getStaticId() ? new signal_smith_stretcher() : nullptr;
}

signal_smith_stretcher::signal_smith_stretcher() = default;

void signal_smith_stretcher::process(float** input, int numInput, float** output, int numOutput)
{
    stretch.process(input, numInput, output, numOutput);

    if (!stretch.isOutputEnabled() || output == nullptr)
        return;

    for (int c = 0; c < numChannels; ++c)
        if (output[c] != nullptr)
            juce::FloatVectorOperations::multiply(output[c], 0.5f, numOutput);
}

void signal_smith_stretcher::configure(int newNumChannels, double)
{
    numChannels = juce::jlimit(1, 2, newNumChannels);
    stretch.configure(numChannels, blockSamples, intervalSamples);
}

void signal_smith_stretcher::setBlockSize(int block, int interval)
{
    blockSamples = block;
    intervalSamples = interval;
    configure(numChannels, 44100.0);
}

void signal_smith_stretcher::setTransposeSemitones(double semitones, double tonalityLimit)
{
    const float factor = std::pow(2.0f, static_cast<float>(semitones) / 12.0f);
    stretch.setTransposeFactor(factor, tonalityLimit);
}

void signal_smith_stretcher::setTransposeFactor(double factor, double tonalityLimit)
{
    stretch.setTransposeFactor(factor, tonalityLimit);
}

double signal_smith_stretcher::getLatency(double ratio) const
{
    return (blockSamples - blockSamples / 2) + (blockSamples / 2) * ratio;
}

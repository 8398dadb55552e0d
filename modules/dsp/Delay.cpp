/*
 * Delays each channel in place through its own line, then copies the result to an output buffer
 * that others can read. With one channel the right line and its buffer are left as they were.
 */
#include "modules/dsp/Delay.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{
namespace ScriptingDsp
{

Delay::Delay() : left(std::make_unique<Line>()), right(std::make_unique<Line>()) {}

void Delay::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // The lines use the rate just to convert seconds, so a delay set in samples keeps its sample
    // count at any rate.
    left->setSampleRate(sampleRate);
    right->setSampleRate(sampleRate);

    for (auto& o : outputs)
        if (o == nullptr || o->getNumSamples() != samplesPerBlock)
            o = new juce::VariantBuffer(juce::jmax(0, samplesPerBlock));
}

void Delay::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr)
        return;

    const auto copyTo = [numSamples](juce::VariantBuffer* o, const float* d)
    {
        if (o != nullptr)
            juce::FloatVectorOperations::copy(o->getWritePointer(), d, juce::jmin(numSamples, o->getNumSamples()));
    };

    left->processBlock(data[0], numSamples);
    copyTo(outputs[0].get(), data[0]);

    if (numChannels == 2 && data[1] != nullptr)
    {
        right->processBlock(data[1], numSamples);
        copyTo(outputs[1].get(), data[1]);
    }
}

float Delay::getParameter(int) const
{
    return delayTime;
}

void Delay::setParameter(int, float newValue)
{
    // The value is kept as given for getParameter(): 70000 reads back as 70000, while the lines
    // limit it to 65535.
    delayTime = newValue;
    // NaN is no delay
    const auto samples = newValue == newValue ? static_cast<int>(juce::jlimit(-1.0e9f, 1.0e9f, newValue)) : 0;
    left->setDelayTimeSamples(samples);
    right->setDelayTimeSamples(samples);
}

} // namespace ScriptingDsp
} // namespace runa

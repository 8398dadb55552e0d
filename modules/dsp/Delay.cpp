#include "modules/dsp/Delay.h"

namespace runa
{
namespace ScriptingDsp
{

Delay::Delay() : left(std::make_unique<Line>()), right(std::make_unique<Line>()) {}

void Delay::prepareToPlay(double sampleRate, int)
{
    left->setSampleRate(sampleRate);
    right->setSampleRate(sampleRate);
}

void Delay::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr)
        return;

    left->processBlock(data[0], numSamples);

    if (numChannels == 2 && data[1] != nullptr)
        right->processBlock(data[1], numSamples);
}

float Delay::getParameter(int) const
{
    return delayTime;
}

void Delay::setParameter(int, float newValue)
{
    delayTime = newValue;
    const auto samples = static_cast<int>(juce::jlimit(-1.0e9f, 1.0e9f, newValue));
    left->setDelayTimeSamples(samples);
    right->setDelayTimeSamples(samples);
}

} // namespace ScriptingDsp
} // namespace runa

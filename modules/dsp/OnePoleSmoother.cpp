#include "modules/dsp/OnePoleSmoother.h"

#include <cmath>

namespace runa
{

void OnePoleSmoother::prepareToPlay(double newSampleRate)
{
    sampleRate = static_cast<float>(newSampleRate);
    setSmoothingTime(smoothingTime);
}

void OnePoleSmoother::setSmoothingTime(float milliseconds)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    active = milliseconds != 0.0f;
    smoothingTime = milliseconds;

    if (sampleRate > 0.0f && active)
    {
        const float b = std::exp(-juce::MathConstants<float>::twoPi * (1000.0f / milliseconds) / sampleRate);
        a0 = 1.0f - b;
        b1 = -b;
    }
}

float OnePoleSmoother::smooth(float x)
{
    const juce::SpinLock::ScopedLockType sl(lock);

    if (!active)
        return x;

    previous = lastOutput = a0 * x - b1 * previous;
    return lastOutput;
}

void OnePoleSmoother::smoothBlock(float* data, int numSamples) noexcept
{
    if (!active)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        previous = a0 * data[i] - b1 * previous;
        data[i] = previous;
    }

    lastOutput = previous;
}

} // namespace runa

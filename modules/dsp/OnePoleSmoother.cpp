#include "modules/dsp/OnePoleSmoother.h"

#include <cmath>

namespace runa
{

void OnePoleSmoother::prepareToPlay(double newUpdateRate)
{
    updateRate = static_cast<float>(newUpdateRate);
    setSmoothingTime(smoothingTime);
}

void OnePoleSmoother::setSmoothingTime(float milliseconds)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    active = milliseconds != 0.0f;
    smoothingTime = milliseconds;

    if (updateRate > 0.0f && active)
    {
        const float b = std::exp(-juce::MathConstants<float>::twoPi * (1000.0f / milliseconds) / updateRate);
        a0 = 1.0f - b;
        b0 = -b;
    }
}

float OnePoleSmoother::smooth(float x)
{
    const juce::SpinLock::ScopedLockType sl(lock);

    if (!active)
        return x;

    previous = lastOutput = a0 * x - b0 * previous;
    return lastOutput;
}

void OnePoleSmoother::smoothBlockLocked(float* data, int numSamples)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    smoothBlock(data, numSamples);
}

void OnePoleSmoother::smoothBlock(float* data, int numSamples) noexcept
{
    if (!active)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        previous = a0 * data[i] - b0 * previous;
        data[i] = previous;
    }

    lastOutput = previous;
}

} // namespace runa

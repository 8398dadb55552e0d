/*
 * Smooths control values with a recursive step in which each output depends on the one before.
 * prepareToPlay and setSmoothingTime turn rate and time into a coefficient pair held in one atomic
 * word; the step methods unpack it and advance the stored output. The initial pair of 1 and 0 lets
 * an active smoother return its input until a rate is known.
 */
#include "modules/dsp/OnePoleSmoother.h"

#include <cmath>
#include <cstring>

namespace runa
{

std::uint64_t OnePoleSmoother::pack(float a, float b) noexcept
{
    std::uint32_t ua, ub;
    // Copying the raw bits breaks no aliasing rule and lets unpack return exactly the same floats.
    std::memcpy(&ua, &a, sizeof(ua));
    std::memcpy(&ub, &b, sizeof(ub));
    return static_cast<std::uint64_t>(ua) | (static_cast<std::uint64_t>(ub) << 32);
}

void OnePoleSmoother::unpack(std::uint64_t w, float& a, float& b) noexcept
{
    const auto ua = static_cast<std::uint32_t>(w);
    const auto ub = static_cast<std::uint32_t>(w >> 32);
    std::memcpy(&a, &ua, sizeof(a));
    std::memcpy(&b, &ub, sizeof(b));
}

float OnePoleSmoother::getPreviousOutput() const noexcept
{
    const juce::SpinLock::ScopedLockType sl(lock);
    return previous;
}

void OnePoleSmoother::setPreviousOutput(float v) noexcept
{
    const juce::SpinLock::ScopedLockType sl(lock);
    previous = lastOutput = v;
}

void OnePoleSmoother::prepareToPlay(double newUpdateRate)
{
    // a rate that is not a finite number counts as not set
    updateRate = std::isfinite(newUpdateRate) ? static_cast<float>(newUpdateRate) : -1.0f;
    setSmoothingTime(smoothingTime);
}

void OnePoleSmoother::setSmoothingTime(float milliseconds)
{
    // a negative time would make the filter grow, a non-finite one NaN or a
    // frozen output: both switch the smoothing off
    if (!std::isfinite(milliseconds) || milliseconds < 0.0f)
        milliseconds = 0.0f;

    const juce::SpinLock::ScopedLockType sl(lock);
    active = milliseconds != 0.0f;
    smoothingTime = milliseconds;

    if (updateRate > 0.0f && active)
    {
        // At 1000 ms and 100 values per second b is exp(-0.0628), about 0.939, and a0 about 0.061.
        // The two add up to 1, so a constant input is reached without a level change.
        const float b = std::exp(-juce::MathConstants<float>::twoPi * (1000.0f / milliseconds) / updateRate);
        coefficients.store(pack(1.0f - b, -b), std::memory_order_release);
    }
}

float OnePoleSmoother::smooth(float x)
{
    const juce::SpinLock::ScopedLockType sl(lock);

    // The stored output is left alone here, so smoothing resumes from it when switched on again.
    if (!active)
        return x;

    float a0, b0;
    unpack(coefficients.load(std::memory_order_acquire), a0, b0);
    previous = lastOutput = a0 * x - b0 * previous;
    return lastOutput;
}

void OnePoleSmoother::smoothBlockLocked(float* data, int numSamples)
{
    // The spin lock is not re-entrant, so the block step called under it must not lock again.
    const juce::SpinLock::ScopedLockType sl(lock);
    smoothBlock(data, numSamples);
}

void OnePoleSmoother::smoothBlock(float* data, int numSamples) noexcept
{
    if (!active)
        return;

    float a0, b0;
    unpack(coefficients.load(std::memory_order_acquire), a0, b0);

    for (int i = 0; i < numSamples; ++i)
    {
        previous = a0 * data[i] - b0 * previous;
        data[i] = previous;
    }

    lastOutput = previous;
}

} // namespace runa

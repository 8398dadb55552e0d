#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A one-pole low-pass over a stream of values, with its time in ms; a time
    of 0 passes the values unchanged. Setting the time takes the spin lock,
    so another thread never tears the coefficients. */
class OnePoleSmoother
{
public:
    void prepareToPlay(double newSampleRate);
    void setSmoothingTime(float milliseconds);

    float getSmoothingTime() const noexcept { return smoothingTime; }
    bool isActive() const noexcept { return active; }

    /** One value, under the lock. */
    float smooth(float x);

    /** A block in place, without the lock. */
    void smoothBlock(float* data, int numSamples) noexcept;

    float getPreviousOutput() const noexcept { return previous; }

    /** The smoothed value jumps to v. */
    void setPreviousOutput(float v) noexcept { previous = lastOutput = v; }

private:
    juce::SpinLock lock;
    bool active = false;
    float sampleRate = -1.0f;
    float smoothingTime = 0.0f;
    float a0 = 1.0f, b1 = 0.0f;
    float lastOutput = 0.0f, previous = 0.0f;
};

} // namespace runa

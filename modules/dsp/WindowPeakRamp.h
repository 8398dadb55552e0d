/*
 * Smooths a signal's peak level with two alternating steps in process(): inputs fill the buffer,
 * and a full buffer yields the next target and the step towards it. prepare() must run first,
 * since it sets the length that the step is divided by.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace runa
{

/** A block-wise peak follower: collects a window of inputs, then ramps
    linearly over the next window towards that window's peak magnitude. */
class WindowPeakRamp
{
public:
    void prepare(int windowLength)
    {
        length = juce::jmax(1, windowLength);
        buffer.setSize(1, length);
        buffer.clear();
        writeIndex = 0;
        rampActive = false;
        current = 0.0f;
        increment = 0.0f;
    }

    float process(float x) noexcept
    {
        if (writeIndex < length)
        {
            buffer.setSample(0, writeIndex++, x);
        }
        else
        {
            writeIndex = 0;
            target = buffer.getMagnitude(0, 0, length);
            // With length 4, current 0 and a peak of 0.8 the step is 0.2, so four calls reach the
            // target.
            increment = (target - current) / static_cast<float>(length);
            rampActive = true;
        }

        if (rampActive)
        {
            current += increment;
            // Snapping to the target removes the leftover rounding error.
            rampActive = std::abs(target - current) > 1e-6f;

            if (!rampActive)
                current = target;
        }

        return current;
    }

    bool isRamping() const noexcept { return rampActive; }

private:
    int length = 0;
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;
    bool rampActive = false;
    float target = 0.0f, increment = 0.0f, current = 0.0f;
};

} // namespace runa

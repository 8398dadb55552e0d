#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace runa
{

/** A one-pole low-pass over a stream of control values, with its time in ms.
    A step turns x into a0 x - b0 y, y being the last output, with
    b = exp(-2 pi 1000 / (time x rate)), a0 = 1 - b and b0 = -b. The
    coefficients are computed only once both the time (not 0) and the update
    rate (above 0) are known; a time of 0 passes the values unchanged.
    Setting the time, reading or setting the output and the single and
    locked block steps take the spin lock; the unlocked block step reads the coefficient pair as one atomic
    word, so a setter on another thread never tears it either. */
class OnePoleSmoother
{
public:
    /** Stores the update rate (values per second; -1 until set, and for a
        non-finite rate) and applies the stored time again. */
    void prepareToPlay(double newUpdateRate);

    /** Stores the time and switches the smoother on for any time above 0
        (a negative or non-finite time counts as 0); the coefficients follow
        only while the update rate is above 0, so a time set before the rate
        keeps the coefficients it had. */
    void setSmoothingTime(float milliseconds);

    float getSmoothingTime() const noexcept { return smoothingTime; }
    float getUpdateRate() const noexcept { return updateRate; }
    bool isActive() const noexcept { return active.load(); }

    /** One step, under the lock. */
    float smooth(float x);

    /** One step per value of a block in place, taking the lock once. */
    void smoothBlockLocked(float* data, int numSamples);

    /** One step per value of a block in place, without the lock. */
    void smoothBlock(float* data, int numSamples) noexcept;

    /** The last output, under the lock. */
    float getPreviousOutput() const noexcept;

    /** The smoothed value jumps to v, under the lock. */
    void setPreviousOutput(float v) noexcept;

private:
    mutable juce::SpinLock lock;
    std::atomic<bool> active{false};
    float updateRate = -1.0f;
    float smoothingTime = 0.0f;
    /** a0 and b0 as one word: a0 in the low half. */
    static std::uint64_t pack(float a, float b) noexcept;
    static void unpack(std::uint64_t w, float& a, float& b) noexcept;

    std::atomic<std::uint64_t> coefficients{pack(1.0f, 0.0f)};
    float lastOutput = 0.0f, previous = 0.0f;
};

} // namespace runa

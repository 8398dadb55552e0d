#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace runa
{

/** A delay line over a ring of Capacity floats (a power of two). A new
    delay time crossfades from the old read position to the new one over
    1024 samples; a change during a fade waits for the fade to end, and a
    pending change to 0 is dropped. Every operation takes the line's spin
    lock, so another thread may change the time without tearing it. */
template <int Capacity>
class DelayLine
{
public:
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

    static constexpr int FadeLength = 1024;
    static constexpr int MaxDelay = Capacity - 1;

    void prepareToPlay(double newSampleRate)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        sampleRate = newSampleRate;
    }

    void setDelayTimeSamples(int numSamples)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        numSamples = juce::jlimit(0, MaxDelay, numSamples);

        if (fadeCounter > 0)
        {
            pendingDelay = numSamples;
            return;
        }

        startFade(numSamples);
    }

    /** Writes x and returns the delayed sample. */
    float getDelayedValue(float x)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        buffer[static_cast<size_t>(writeIndex)] = x;
        float out;

        if (fadeCounter >= 0)
        {
            const float a = buffer[static_cast<size_t>(oldReadIndex)];
            const float b = buffer[static_cast<size_t>(readIndex)];
            const float mix = static_cast<float>(fadeCounter) / static_cast<float>(FadeLength);
            out = (1.0f - mix) * a + mix * b;

            if (++fadeCounter >= FadeLength)
            {
                fadeCounter = -1;

                if (pendingDelay > 0)
                    startFade(pendingDelay);
            }
        }
        else
        {
            out = buffer[static_cast<size_t>(readIndex)];
        }

        readIndex = (readIndex + 1) & Mask;
        oldReadIndex = (oldReadIndex + 1) & Mask;
        writeIndex = (writeIndex + 1) & Mask;
        return out;
    }

    void processBlock(float* data, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = getDelayedValue(data[i]);
    }

    /** Silences the ring; the delay time and a running fade stay. */
    void clear()
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        buffer.fill(0.0f);
    }

    int getDelayTimeSamples() const noexcept { return currentDelay; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    static constexpr int Mask = Capacity - 1;

    void startFade(int numSamples)
    {
        oldReadIndex = readIndex;
        pendingDelay = 0;
        currentDelay = numSamples;
        fadeCounter = 0;
        readIndex = (writeIndex - numSamples) & Mask;
    }

    juce::SpinLock lock;
    std::array<float, Capacity> buffer{};
    int readIndex = 0, oldReadIndex = 0, writeIndex = 0;
    int currentDelay = 0;
    int pendingDelay = -1;
    int fadeCounter = -1;
    double sampleRate = 44100.0;
};

} // namespace runa

#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>

namespace runa
{

/** A single-channel delay over a ring of Capacity floats (a power of two,
    zeroed at construction). A new delay time crossfades from the old read
    position to the new one over the fade length (1024 samples until set);
    a change that arrives while a crossfade runs waits for its end, and a
    pending change to 0 is dropped. Every operation takes the line's spin
    lock for its whole duration, so another thread may change the time
    while the audio thread processes. */
template <int Capacity>
class FadingDelayLine
{
public:
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

    static constexpr int DefaultFadeLength = 1024;
    static constexpr int MaxDelay = Capacity - 1;

    /** The rate setDelayTimeSeconds() converts with (44100 until set). */
    void setSampleRate(double newSampleRate)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        sampleRate = newSampleRate;
    }

    /** A length below 1 switches the crossfade off: new times apply at once. */
    void setFadeTimeSamples(int numSamples)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        fadeLength = numSamples;
    }

    /** The time in samples at the line's rate, truncated toward zero and
        limited to MaxDelay; the sample count is fixed now, with the rate the
        line has now. */
    void setDelayTimeSeconds(double seconds)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        const double samples = seconds * sampleRate;

        // NaN and negative times are no delay
        setDelayInternal(samples > 0.0 ? static_cast<int>(juce::jmin(static_cast<double>(MaxDelay), samples)) : 0);
    }

    void setDelayTimeSamples(int numSamples)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        setDelayInternal(juce::jlimit(0, MaxDelay, numSamples));
    }

    /** Writes x and returns the delayed sample. */
    float processSample(float x)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        return step(x);
    }

    float getDelayedValue(float x) { return processSample(x); }

    /** Processes a run of samples in place. */
    void processBlock(float* data, int numSamples)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        int i = 0;

        // the crossfade runs sample by sample; the plain delay after it
        for (; i < numSamples && isFading(); ++i)
            data[i] = step(data[i]);

        for (; i < numSamples; ++i)
        {
            // the old read position is set again when the next fade starts
            buffer[static_cast<size_t>(writeIndex)] = data[i];
            data[i] = buffer[static_cast<size_t>(readIndex)];
            readIndex = (readIndex + 1) & Mask;
            writeIndex = (writeIndex + 1) & Mask;
        }
    }

    /** Silences the first delay's worth of the ring and restarts the
        positions there, so the output is silent for the current delay;
        a running crossfade ends. */
    void reset()
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        std::fill(buffer.begin(), buffer.begin() + currentDelay, 0.0f);
        writeIndex = currentDelay;
        readIndex = 0;
        fadeCounter = -1;
    }

    /** A feedback delay in place: each sample x becomes y x wet + x x dry,
        where the line takes x + feedback x (the sample at its read position)
        and returns y. */
    void processFeedbackBlock(float* data, int numSamples, float feedback, float wet, float dry)
    {
        const juce::SpinLock::ScopedLockType sl(lock);

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            const float d = buffer[static_cast<size_t>(readIndex)];
            data[i] = step(x + feedback * d) * wet + x * dry;
        }
    }

    /** Silences the ring; the delay time and a running fade stay. */
    void clear()
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        buffer.fill(0.0f);
    }

    int getDelayTimeSamples() const noexcept { return currentDelay; }
    int getFadeTimeSamples() const noexcept { return fadeLength; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    static constexpr int Mask = Capacity - 1;

    bool isFading() const noexcept { return fadeLength > 0 && fadeCounter >= 0; }

    void setDelayInternal(int numSamples)
    {
        // a crossfade that has not produced a sample yet is replaced
        if (fadeLength < 1 || fadeCounter < 1)
            startFade(numSamples);
        else
            pendingDelay = numSamples;
    }

    float step(float x)
    {
        buffer[static_cast<size_t>(writeIndex)] = x;

        if (!isFading())
        {
            const float out = buffer[static_cast<size_t>(readIndex)];
            advance();
            return out;
        }

        const float a = buffer[static_cast<size_t>(oldReadIndex)];
        const float b = buffer[static_cast<size_t>(readIndex)];
        const float mix = static_cast<float>(fadeCounter) / static_cast<float>(fadeLength);
        advance();

        if (++fadeCounter >= fadeLength)
        {
            fadeCounter = -1;

            if (pendingDelay > 0)
                startFade(juce::jmin(pendingDelay, MaxDelay));
        }

        return (1.0f - mix) * a + mix * b;
    }

    void advance() noexcept
    {
        readIndex = (readIndex + 1) & Mask;
        oldReadIndex = (oldReadIndex + 1) & Mask;
        writeIndex = (writeIndex + 1) & Mask;
    }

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
    int fadeLength = DefaultFadeLength;
    double sampleRate = 44100.0;
};

/** The name the script delay and the convolution predelay know it by. */
template <int Capacity>
using DelayLine = FadingDelayLine<Capacity>;

/** The name the fixed delay node knows it by. */
template <int Capacity>
using FixedDelayLine = FadingDelayLine<Capacity>;

} // namespace runa

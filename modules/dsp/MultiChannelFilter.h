#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** The limits every filter sub-type works within. */
struct FilterLimits
{
    static constexpr double MinFrequency = 20.0;
    static constexpr double MaxFrequency = 20000.0;
    static constexpr double MinQ = 0.3;
    static constexpr double MaxQ = 9.999;
    static constexpr double MinGainDb = -18.0;
    static constexpr double MaxGainDb = 18.0;
    static constexpr int MaxChannels = 16;

    static double limitFrequency(double f) noexcept { return juce::jlimit(MinFrequency, MaxFrequency, f); }
    static double limitQ(double q) noexcept { return juce::jlimit(MinQ, MaxQ, q); }
    static double limitGainDb(double g) noexcept { return juce::jlimit(MinGainDb, MaxGainDb, g); }

    /** The frequency moved by a normalised modulation offset m and scaled
        by s over the audible range, then limited. */
    static double applyModulation(double f, double m, double s) noexcept
    {
        const double range = MaxFrequency - MinFrequency;
        return limitFrequency(MinFrequency + ((f - MinFrequency) / range + m) * s * range);
    }

    /** Replaces each sample of the first 16 channels with f(channel, sample). */
    template <class Function>
    static void forEachSample(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, Function&& f)
    {
        const int n = juce::jmin(buffer.getNumChannels(), MaxChannels);

        for (int c = 0; c < n; ++c)
        {
            auto* d = buffer.getWritePointer(c, startSample);

            for (int i = 0; i < numSamples; ++i)
                d[i] = f(c, d[i]);
        }
    }

    /** Replaces each sample of a frame of up to 16 channels with f(channel, sample). */
    template <class Function>
    static void forEachChannel(float* frame, int numChannels, Function&& f)
    {
        for (int c = 0; c < juce::jmin(numChannels, MaxChannels); ++c)
            frame[c] = f(c, frame[c]);
    }

    static int limitChannels(int n) noexcept { return juce::jlimit(0, MaxChannels, n); }
};

/** A filter of up to 16 channels over one of the filter sub-types.

    Frequency, gain (a linear factor) and Q are smoothed linearly; the sub-type
    computes new coefficients only when one of the smoothed values changed,
    and is reset when the channel count changes. Nothing allocates after
    construction.
*/
template <class SubType>
class MultiChannelFilter
{
public:
    MultiChannelFilter()
    {
        frequency.setCurrentAndTargetValue(1000.0);
        q.setCurrentAndTargetValue(1.0);
        gain.setCurrentAndTargetValue(1.0);
    }

    void setSampleRate(double newSampleRate)
    {
        if (newSampleRate <= 0.0)
            return;

        sampleRate = newSampleRate;
        frequency.reset(sampleRate, smoothingTime);
        q.reset(sampleRate, smoothingTime);
        gain.reset(sampleRate, smoothingTime);
        dirty = true;
    }

    /** Ramp time of the three values in seconds (0: changes apply at once). */
    void setSmoothingTime(double seconds)
    {
        smoothingTime = juce::jmax(0.0, seconds);
        setSampleRate(sampleRate);
    }

    void setNumChannels(int newNumChannels)
    {
        newNumChannels = juce::jlimit(0, FilterLimits::MaxChannels, newNumChannels);

        if (newNumChannels != numChannels)
        {
            numChannels = newNumChannels;
            subType.reset(numChannels);
        }
    }

    void setFrequency(double newFrequency) { frequency.setTargetValue(FilterLimits::limitFrequency(newFrequency)); }
    void setQ(double newQ) { q.setTargetValue(FilterLimits::limitQ(newQ)); }
    void setGain(double newGainFactor) { gain.setTargetValue(newGainFactor); }

    /** Offset m and scale s of the modulated frequency. */
    void setModulation(double offset, double scale = 1.0)
    {
        if (offset != modulationOffset || scale != modulationScale)
        {
            modulationOffset = offset;
            modulationScale = scale;
            dirty = true;
        }
    }

    /** Factors of the smoothed gain and Q (1: none). */
    void setGainAndQModulation(double gainFactor, double qFactor)
    {
        if (gainFactor != gainModulation || qFactor != qModulation)
        {
            gainModulation = gainFactor;
            qModulation = qFactor;
            dirty = true;
        }
    }

    void setType(int mode)
    {
        subType.setType(mode);
        dirty = true;
    }

    void reset()
    {
        frequency.setCurrentAndTargetValue(frequency.getTargetValue());
        q.setCurrentAndTargetValue(q.getTargetValue());
        gain.setCurrentAndTargetValue(gain.getTargetValue());
        subType.reset(numChannels);
        dirty = true;
    }

    /** Filters the first channels of the buffer in place. */
    void process(juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
    {
        if (numSamples <= 0)
            return;

        setNumChannels(buffer.getNumChannels());
        advance(numSamples);
        subType.processSamples(buffer, startSample, numSamples);
    }

    /** Filters one sample of each channel in place. */
    void processFrame(float* frame, int numFrameChannels)
    {
        setNumChannels(numFrameChannels);
        advance(1);
        subType.processFrame(frame, numChannels);
    }

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    /** The frequency the coefficients were last computed for. */
    double getCurrentFrequency() const noexcept { return lastFrequency; }

    SubType& getSubType() noexcept { return subType; }
    const SubType& getSubType() const noexcept { return subType; }

private:
    void advance(int numSamples)
    {
        const bool smoothing = frequency.isSmoothing() || q.isSmoothing() || gain.isSmoothing();

        if (smoothing)
        {
            frequency.skip(numSamples);
            q.skip(numSamples);
            gain.skip(numSamples);
        }

        if (!smoothing && !dirty && frequency.getCurrentValue() == lastBaseFrequency &&
            q.getCurrentValue() == lastBaseQ && gain.getCurrentValue() == lastBaseGain)
            return;

        lastBaseFrequency = frequency.getCurrentValue();
        lastFrequency = FilterLimits::applyModulation(lastBaseFrequency, modulationOffset, modulationScale);
        lastBaseQ = q.getCurrentValue();
        lastBaseGain = gain.getCurrentValue();
        lastQ = FilterLimits::limitQ(q.getCurrentValue() * qModulation);
        lastGain = gain.getCurrentValue() * gainModulation;
        dirty = false;
        subType.updateCoefficients(sampleRate, lastFrequency, lastQ, lastGain);
    }

    SubType subType;
    double sampleRate = 44100.0;
    double smoothingTime = 0.05;
    int numChannels = 0;
    juce::SmoothedValue<double> frequency, q, gain;
    double modulationOffset = 0.0, modulationScale = 1.0;
    double gainModulation = 1.0, qModulation = 1.0;
    double lastBaseQ = -1.0, lastBaseGain = -1.0;
    double lastBaseFrequency = -1.0, lastFrequency = -1.0, lastQ = -1.0, lastGain = -1.0;
    bool dirty = true;
};

} // namespace runa

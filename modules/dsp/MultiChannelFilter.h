#pragma once

#include "core/util/FloatSanitizers.h"
#include "ui/data/FilterDataObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <type_traits>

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

    /** The highest frequency the sub-types compute at a sample rate: at half
        the rate and above their designs turn unstable. */
    static constexpr double MaxRateRatio = 0.49;
    static double limitToRate(double f, double sampleRate) noexcept { return juce::jmin(f, sampleRate * MaxRateRatio); }
    static double limitQ(double q) noexcept { return juce::jlimit(MinQ, MaxQ, q); }
    static double limitGainDb(double g) noexcept { return juce::jlimit(MinGainDb, MaxGainDb, g); }

    /** The engines limit the linear gain factor to the numbers of the
        decibel range, so every factor of -18..18 dB passes unchanged. */
    static double limitGainFactor(double g) noexcept { return juce::jlimit(MinGainDb, MaxGainDb, g); }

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

/** The response a filter reports for drawing: a biquad raised to numStages,
    or a custom response function. */
using FilterDisplayCoefficients = FilterDataObject::CoefficientData;

/** The drawn response shapes of the filters: the low-pass with fixed Q, the
    resonant low-pass, high-pass, band-pass with fixed Q, peak, low shelf,
    high shelf, all-pass, and the resonant low-pass drawn twice. */
struct FilterDisplayShapes
{
    enum Shape
    {
        LowPass = 0,
        ResonantLowPass,
        HighPass,
        BandPass,
        Peak,
        LowShelf,
        HighShelf,
        AllPass,
        FourPoleLowPass,
        numShapes
    };

    /** The record of a shape; any other shape draws as LowPass. The values
        enter JUCE's factories as floats. A gain factor of 1e-5 (-100 dB) or
        below is drawn at 1e-5, which the peak and shelf formulas can divide
        by; a sample rate of 0 or below gives the empty record. */
    static FilterDisplayCoefficients makeRecord(int shape, double sampleRate, double frequency, double q,
                                                double gain) noexcept;
};

/** What a filter renders in one block: a range of every channel of the
    buffer, with modulation of the frequency (normalised over 20..20000 Hz:
    offset added, then scaled), the gain and Q. The defaults modulate nothing. */
struct FilterRenderSpec
{
    FilterRenderSpec(juce::AudioBuffer<float>& b, int voice, int start, int num) noexcept
        : buffer(b), voiceIndex(voice), startSample(start), numSamples(num)
    {
    }

    juce::AudioBuffer<float>& buffer;

    /** Not read by the filter: owners of one filter per voice pick theirs with it. */
    int voiceIndex = -1;
    int startSample = 0;
    int numSamples = 0;
    double frequencyModFactor = 1.0;
    double frequencyModOffset = 0.0;
    double gainModFactor = 1.0;
    double qModFactor = 1.0;
};

namespace multi_channel_filter_detail
{
template <class T, class = void>
struct HasOwnDisplay : std::false_type
{
};

// a sub-type with a response function of its own draws through it
template <class T>
struct HasOwnDisplay<T, std::void_t<decltype(&T::getDisplayResponse)>> : std::true_type
{
};
} // namespace multi_channel_filter_detail

/** A filter of up to 16 channels over one of the filter sub-types: a plain
    value with all its state inline, no lock and no allocation.

    Frequency, Q and gain (a linear factor) ramp linearly towards their
    targets at the control rate, one step per rendered block or per 64
    frames, over floor(sampleRate / 64 * smoothingTime) steps. Until the first
    block or frame after a restart (sample rate, channel count, reset) a new
    value jumps instead. The sub-type's coefficients are recomputed only when
    a ramped and modulated value, the mode, the channel count or the sample
    rate changed. Setters are plain stores, picked up at the next update: the
    owner serialises them with processing.
*/
template <class SubType>
class MultiChannelFilter
{
public:
    using SubTypeClass = SubType;

    /** Frames between two coefficient updates of frame processing. */
    static constexpr int FramesPerUpdate = 64;

    /** The rate a filter computes with until it is given one. */
    static constexpr double DefaultSampleRate = 44100.0;

    /** The values a new filter starts with (a linear gain factor). */
    static constexpr double DefaultFrequency = 1000.0;
    static constexpr double DefaultQ = 1.0;
    static constexpr double DefaultGain = 1.0;
    static constexpr double DefaultSmoothingTime = 0.03;

    MultiChannelFilter()
    {
        frequency.setCurrentAndTargetValue(targetFrequency);
        q.setCurrentAndTargetValue(targetQ);
        gain.setCurrentAndTargetValue(targetGain);
    }

    void setFrequency(double newFrequency)
    {
        setRamped(targetFrequency, frequency, FilterLimits::limitFrequency(newFrequency));
    }

    void setQ(double newQ) { setRamped(targetQ, q, FilterLimits::limitQ(newQ)); }

    /** A linear factor (callers convert decibels). */
    void setGain(double newGainFactor) { setRamped(targetGain, gain, FilterLimits::limitGainFactor(newGainFactor)); }

    /** Ramp time in seconds; a known sample rate restarts the filter with it. */
    void setSmoothingTime(double seconds)
    {
        smoothingTime = seconds;

        if (sampleRate > 0.0)
            setSampleRate(sampleRate);
    }

    /** Restarts the filter: new ramp length, ramps at their targets, state
        cleared, coefficients recomputed at the next update. */
    void setSampleRate(double newSampleRate)
    {
        sampleRate = newSampleRate;

        const auto numSteps = FloatSanitizers::toClampedInt(std::floor(sampleRate * 0.015625 * smoothingTime), 0,
                                                            std::numeric_limits<int>::max(), 0);
        frequency.reset(numSteps);
        q.reset(numSteps);
        gain.reset(numSteps);

        snapRamps();
        processed = false;
        subType.reset(numChannels);
        dirty = true;
    }

    /** Restarts the filter with 0..16 channels, even for the current count. */
    void setNumChannels(int newNumChannels)
    {
        numChannels = FilterLimits::limitChannels(newNumChannels);
        snapRamps();
        processed = false;
        subType.reset(numChannels);
        dirty = true;
    }

    /** A new mode marks the coefficients; the same mode does nothing. */
    void setType(int newMode)
    {
        if (newMode == type)
            return;

        type = newMode;
        subType.setType(newMode);
        dirty = true;
    }

    /** Ramps at their targets and state cleared; the next change jumps. */
    void reset()
    {
        snapRamps();
        processed = false;
        subType.reset(numChannels);
    }

    /** Filters the block range of every channel given in s, in place (state for 16). */
    void render(const FilterRenderSpec& s)
    {
        updateCoefficients(s.frequencyModFactor, s.frequencyModOffset, s.gainModFactor, s.qModFactor);

        // a block of more than 16 channels keeps the state of 16 instead of
        // restarting each time
        if (FilterLimits::limitChannels(s.buffer.getNumChannels()) != numChannels)
            setNumChannels(s.buffer.getNumChannels());

        processed = true;
        subType.processSamples(s.buffer, s.startSample, s.numSamples);
    }

    /** Filters one sample of each channel in place (the first 16). */
    void processFrame(float* frame, int numFrameChannels)
    {
        --frameCounter;
        processed = true;

        if (frameCounter <= 0)
        {
            frameCounter = FramesPerUpdate;
            updateCoefficients(1.0, 0.0, 1.0, 1.0);
        }

        subType.processFrame(frame, numFrameChannels);
    }

    /** The response of the target values (not the ramped ones) at the
        filter's sample rate, by the sub-type's display table. */
    FilterDisplayCoefficients getDisplayCoefficients() const
    {
        int mode = type;

        if constexpr (multi_channel_filter_detail::HasOwnDisplay<SubType>::value)
            mode = subType.getMode();

        return getDisplayCoefficientsFor(sampleRate, targetFrequency, targetQ, targetGain, mode);
    }

    /** The response a filter with these values would report, without one:
        owners that keep the values apart from the filter draw with it. The
        mode is the sub-type's own for sub-types with a response function,
        else the filter's type. */
    static FilterDisplayCoefficients getDisplayCoefficientsFor(double rate, double frequency, double q, double gain,
                                                               int mode)
    {
        if constexpr (multi_channel_filter_detail::HasOwnDisplay<SubType>::value)
        {
            FilterDisplayCoefficients c;
            c.obj.coefficients[0] = rate > 0.0 ? static_cast<float>(frequency / rate) : 0.0f;
            c.obj.coefficients[1] = static_cast<float>(mode);
            c.numStages = 1;
            c.customFunction = &SubType::getDisplayResponse;
            return c;
        }
        else
        {
            const auto shapes = SubType().getModeCodes();
            const int shape = juce::isPositiveAndBelow(mode, shapes.size()) ? shapes[mode] : 0;
            return FilterDisplayShapes::makeRecord(shape, rate, frequency, q, gain);
        }
    }

    double getFrequency() const noexcept { return targetFrequency; }
    double getQ() const noexcept { return targetQ; }
    double getGain() const noexcept { return targetGain; }
    int getType() const noexcept { return type; }
    juce::StringArray getModes() const { return subType.getModes(); }

    double getSampleRate() const noexcept { return sampleRate; }
    double getSmoothingTime() const noexcept { return smoothingTime; }
    int getNumChannels() const noexcept { return numChannels; }

    /** The frequency, gain and Q of the last coefficient update. */
    double getLastFrequency() const noexcept { return lastFrequency; }
    double getLastGain() const noexcept { return lastGain; }
    double getLastQ() const noexcept { return lastQ; }

    SubType& getSubType() noexcept { return subType; }
    const SubType& getSubType() const noexcept { return subType; }

private:
    using Ramp = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    void setRamped(double& target, Ramp& ramp, double v)
    {
        target = v;

        if (!processed)
            ramp.setCurrentAndTargetValue(v);
        else
            ramp.setTargetValue(v);
    }

    void snapRamps()
    {
        frequency.setCurrentAndTargetValue(targetFrequency);
        q.setCurrentAndTargetValue(targetQ);
        gain.setCurrentAndTargetValue(targetGain);
    }

    // one step of every ramp
    void updateCoefficients(double frequencyFactor, double frequencyOffset, double gainFactor, double qFactor)
    {
        double f = frequency.getNextValue();

        // the neutral modulation leaves the ramped value exactly as it is
        if (frequencyOffset != 0.0 || frequencyFactor != 1.0)
            f = FilterLimits::applyModulation(f, frequencyOffset, frequencyFactor);
        else
            f = FilterLimits::limitFrequency(f);

        const double g = gain.getNextValue() * gainFactor;
        const double newQ = FilterLimits::limitQ(q.getNextValue() * qFactor);

        // exact comparison: NaN reads as a change
        const bool changed = !(f == lastFrequency) || !(g == lastGain) || !(newQ == lastQ);
        lastFrequency = f;
        lastGain = g;
        lastQ = newQ;
        dirty = dirty || changed;

        // without a sample rate the sub-types would compute non-finite
        // coefficients: they wait for one
        if (dirty && sampleRate > 0.0)
        {
            subType.updateCoefficients(sampleRate, FilterLimits::limitToRate(f, sampleRate), newQ, g);
            dirty = false;
        }
    }

    SubType subType;
    bool dirty = false;
    bool processed = false;
    double smoothingTime = DefaultSmoothingTime;
    double sampleRate = DefaultSampleRate;
    Ramp frequency, q, gain;
    double lastFrequency = DefaultFrequency;
    double lastGain = DefaultGain;
    double lastQ = DefaultQ;
    double targetFrequency = DefaultFrequency;
    double targetQ = DefaultQ;
    double targetGain = DefaultGain;
    int frameCounter = 0;
    int type = -1;
    int numChannels = 2;
};

} // namespace runa

/*
 * Declares a phaser filter that keeps separate settings and history for each channel. Its owner
 * sets frequency and q through updateCoefficients, then processes either buffers or single frames.
 */
#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** A six-stage phaser: a chain of first-order all-passes with feedback,
    mixed with the dry input. */
class PhaseAllpassSubType
{
public:
    static int getFilterType() noexcept { return 6; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"All Pass"}; }
    juce::Array<int> getModeCodes() const { return {7}; }

    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

private:
    struct Channel
    {
        // One coefficient per stage, all six set to the same value on every sample from delay.
        float a[6] = {};
        float z[6] = {};
        // The frequency as a fraction of half the sample rate, not a time.
        float delay = 0.0f;
        float feedback = 0.0f;
        float frequency = 0.0f;
        // The chain's output before the dry input is added, kept for the next sample's feedback.
        float lastOutput = 0.0f;
    };

    float processSample(int channel, float x) noexcept;

    Channel channels[FilterLimits::MaxChannels];

    int mode = 0;
};

} // namespace runa

/*
 * Holds the mode, coefficients and per-channel state of a filter whose block and frame calls both
 * run through processSample.
 */
#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** A state-variable filter with low-pass, high-pass, band-pass, notch and
    all-pass outputs. */
class StateVariableFilterSubType
{
public:
    enum Mode
    {
        LP = 0,
        HP,
        BP,
        Notch,
        Allpass
    };

    static int getFilterType() noexcept { return 2; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"LP", "HP", "BP", "Notch", "Allpass"}; }
    // In the order of getModes. BP and Notch share the code 3, so a code does not identify a
    // single mode.
    juce::Array<int> getModeCodes() const { return {1, 2, 3, 3, 7}; }

    // Only stores the mode; the matching coefficients come with the next updateCoefficients.
    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

private:
    float processSample(int channel, float x) noexcept;

    int mode = LP;
    // The previous input, read in the modes other than Allpass.
    float z[FilterLimits::MaxChannels] = {};
    float s1[FilterLimits::MaxChannels] = {};
    float s2[FilterLimits::MaxChannels] = {};
    // For the modes other than Allpass; the line below serves Allpass alone.
    float h = 1.0f, A = 0.0f, B = 0.0f, C1 = 0.0f, C2 = 0.0f;
    float g = 0.0f, kPlusG = 0.0f, d = 0.0f, R = 0.0f;
};

} // namespace runa

#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** One JUCE IIR filter per channel; the gain is a linear factor. "High Pass"
    and "LowPass" use the fixed Q of 1/sqrt(2), "Reso Low" uses the given Q. */
class StaticBiquadSubType
{
public:
    static int getFilterType() noexcept { return 4; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const
    {
        return {"LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low"};
    }
    juce::Array<int> getModeCodes() const { return {0, 2, 5, 6, 4, 1}; }

    /** Stores the mode and resets every channel. */
    void setType(int newMode) noexcept;
    int getType() const noexcept { return mode; }

    /** The coefficients of a mode for the values; a mode outside the list
        gives default coefficients. */
    static juce::IIRCoefficients makeCoefficients(int mode, double sampleRate, double frequency, double q,
                                                  double gain) noexcept;

    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

private:
    // Coefficients go to the channels in use; channels taken up later get
    // them before they filter, as if every channel had been given them.
    void applyCoefficientsUpTo(int numChannels) noexcept;

    int mode = 0;
    int numChannelsInUse = 0;
    juce::IIRFilter filters[FilterLimits::MaxChannels];
    juce::IIRCoefficients coefficients;
    bool hasCoefficients = false;
    int numWithCoefficients = 0;
};

} // namespace runa

#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** A one-pole low-pass, or the input minus it as high-pass. A sample rate of
    0 or below keeps the previous coefficients. */
class SimpleOnePoleSubType
{
public:
    static int getFilterType() noexcept { return 5; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"LP", "HP"}; }
    juce::Array<int> getModeCodes() const { return {0, 2}; }

    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

    /** The magnitude at frequency f of the current mode and cutoff. */
    double getMagnitude(double f) const noexcept;

    /** The drawn response of a display record (a FilterDataObject::CoefficientData
        holding cutoff / sample rate c and the mode): at a frequency given as a
        fraction of the sample rate, the magnitude c / sqrt(c^2 + f^2), 1 minus
        that for the high-pass (mode 1), or the first-order phase. */
    static double getDisplayResponse(void* record, bool magnitude, double normalisedFrequency);

    double getCutoff() const noexcept { return cutoff; }
    int getMode() const noexcept { return mode; }

private:
    float processSample(int channel, float x) noexcept;

    float state[FilterLimits::MaxChannels] = {};
    float a0 = 1.0f, b1 = 0.0f;
    double cutoff = 20000.0;

    int mode = 0;
};

} // namespace runa

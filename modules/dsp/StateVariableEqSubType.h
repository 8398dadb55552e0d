#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** A state-variable equaliser: low-pass, high-pass, shelves and peak, with
    coefficients that glide towards their targets once per sample (a new
    one starts silent and fades in). The gain is a linear factor. */
class StateVariableEqSubType
{
public:
    enum Mode
    {
        LowPass = 0,
        HighPass,
        LowShelf,
        HighShelf,
        Peak
    };

    static int getFilterType() noexcept { return 3; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"LowPass", "HighPass", "LowShelf", "HighShelf", "Peak"}; }
    juce::Array<int> getModeCodes() const { return {1, 2, 5, 6, 4}; }

    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

    /** The gain factor in use after the decibel floor of -100 dB. */
    double getGainFactor() const noexcept { return A * A; }

private:
    struct Coefficients
    {
        double m0 = 0.0, m1 = 0.0, m2 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    };

    struct Channel
    {
        double ic1eq = 0.0, ic2eq = 0.0, input = 0.0, band = 0.0, low = 0.0, difference = 0.0;
    };

    void smoothCoefficients() noexcept;
    float processSample(int channel, float x) noexcept;

    int mode = LowPass;
    double A = 1.0, sqrtA = 1.0;
    Coefficients target, smoothed;
    Channel channels[FilterLimits::MaxChannels];
};

} // namespace runa

#pragma once

#include "modules/dsp/NamedParameterDspObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{
namespace ScriptingDsp
{

/** A stereo biquad of JUCE's coefficient makers: low-pass, high-pass, low
    shelf, high shelf and peak (Mode 0 to 4; other modes keep the last
    coefficients). Coefficients change only when a parameter is set; until
    then the filter passes its input unchanged. */
class Biquad : public NamedParameterDspObject<Biquad>
{
public:
    enum Parameters
    {
        Frequency = 0,
        Q,
        Gain, ///< a linear factor
        Mode,
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"Frequency", "Q", "Gain", "Mode"};

    /** The smallest gain factor the shelves and the peak take (-100 dB): a
        factor of 0 would make the peak's coefficients infinite. */
    static constexpr float MinGain = 1.0e-5f;

    Biquad();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

private:
    void updateCoefficients();

    // made without coefficients: a new filter passes its input unchanged
    juce::IIRFilter left, right;
    juce::IIRCoefficients coefficients;
    double sampleRate = 44100.0;
    float frequency = 20000.0f, q = 1.0f, gain = 0.0f;
    int mode = 0;
};

} // namespace ScriptingDsp
} // namespace runa

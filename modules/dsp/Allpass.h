#pragma once

#include "modules/dsp/NamedParameterDspObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{
namespace ScriptingDsp
{

/** A first-order all-pass per channel, H(z) = (z^-1 - a) / (1 - a z^-1);
    with a = 0 it delays by one sample.

    One channel uses the raw coefficient of channel 0; two channels use their
    own smoothed coefficients, which advance one step per block. Coefficients
    are limited to at most 0.999. Other channel counts are left alone.
*/
class Allpass : public NamedParameterDspObject<Allpass>
{
public:
    enum Parameters
    {
        DelayLeft = 0, ///< coefficient of channel 0
        DelayRight,    ///< coefficient of channel 1
        SmoothingTime, ///< stored only
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"DelayLeft", "DelayRight", "SmoothingTime"};

    static constexpr float MaxCoefficient = 0.999f;

    Allpass() = default;

    /** The coefficient smoothers ramp over floor(sampleRate / samplesPerBlock
     * 0.3) blocks and jump to their targets. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void processBlock(float** data, int numChannels, int numSamples) override;

    /** The raw coefficients for 0 and 1, -1 otherwise. */
    float getParameter(int index) const override;

    void setParameter(int index, float newValue) override;

private:
    static void processChannel(float* samples, int numSamples, float coefficient, float& state) noexcept;

    float coefficient0 = 0.0f;
    float state0 = 0.0f;
    float coefficient1 = 0.0f;
    float state1 = 0.0f;
    juce::SmoothedValue<float> smoothedCoefficient0{0.0f};
    juce::SmoothedValue<float> smoothedCoefficient1{0.0f};
    float rawValue0 = 0.0f;
    float rawValue1 = 0.0f;
    float smoothingTime = 0.0f;
};

} // namespace ScriptingDsp
} // namespace runa

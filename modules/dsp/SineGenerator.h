#pragma once

#include "modules/dsp/NamedParameterDspObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{
namespace ScriptingDsp
{

/** A sine oscillator added to its input: frequency with a glide, a phase
    offset and a smoothed amplitude.

    On two channels the second channel leaves equal to the first (its own
    input is lost); on any other channel count only the first channel is
    used. The running phase is not wrapped.
*/
class SineGenerator : public NamedParameterDspObject<SineGenerator>
{
public:
    enum Parameters
    {
        ResetPhase = 0, ///< any value sets the running phase to 0
        Frequency,      ///< Hz, 220 at first
        Phase,          ///< radians added to the running phase
        Amplitude,      ///< linear, smoothed over 0.02 seconds
        GlideTime,      ///< seconds over which a frequency change glides
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"ResetPhase", "Frequency", "Phase", "Amplitude",
                                                                  "GlideTime"};

    SineGenerator();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    /** -1 for every index. */
    float getParameter(int index) const override;

    void setParameter(int index, float newValue) override;

    /** The phase increment per sample that processing is heading for. */
    double getTargetPhaseIncrement() const noexcept { return phaseIncrement.getTargetValue(); }

    /** The phase increment the next sample advances by. */
    double getCurrentPhaseIncrement() const noexcept { return phaseIncrement.getCurrentValue(); }

private:
    double incrementFor(double frequencyHz) const noexcept;

    juce::SmoothedValue<float> amplitude;
    juce::SmoothedValue<double> phaseIncrement;
    float frequency = 220.0f;
    float glideTime = 0.0f;
    float phaseOffset = 0.0f;
    double runningPhase = 0.0;
    double sampleRate = 0.0;
};

} // namespace ScriptingDsp
} // namespace runa

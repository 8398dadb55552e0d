#pragma once

#include "modules/dsp/NamedParameterDspObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{
namespace ScriptingDsp
{

/** White noise with a smoothed linear gain (parameter 0, "Gain").

    On two channels the same noise is added to both; on any other channel
    count the first channel is overwritten with it.
*/
class NoiseGenerator : public NamedParameterDspObject<NoiseGenerator>
{
public:
    enum Parameters
    {
        Gain = 0,
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"Gain"};

    /** The gain starts a ramp from 0 to 1 over floor(44100 * 0.02) steps. */
    NoiseGenerator();

    /** Resets the gain's ramp to 0.2 seconds and jumps it to its target. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void processBlock(float** data, int numChannels, int numSamples) override;

    /** The gain's target, whatever the index. */
    float getParameter(int index) const override;

    /** Every index sets the gain's target. */
    void setParameter(int index, float newValue) override;

private:
    juce::Random random;
    juce::SmoothedValue<float> gain;
};

} // namespace ScriptingDsp
} // namespace runa

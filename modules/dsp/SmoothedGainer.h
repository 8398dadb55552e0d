#pragma once

#include "modules/dsp/NamedParameterDspObject.h"
#include "modules/dsp/OnePoleSmoother.h"

namespace runa
{
namespace ScriptingDsp
{

/** A gain on one or two channels, smoothed per sample: in fast mode by a
    fixed leaky step, otherwise by the one-pole smoother of SmoothingTime. */
class SmoothedGainer : public NamedParameterDspObject<SmoothedGainer>
{
public:
    enum Parameters
    {
        Gain = 0,
        SmoothingTime, ///< ms
        FastMode,
        TargetValue, ///< the smoothed gain jumps to this value
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"Gain", "SmoothingTime", "FastMode", "TargetValue"};

    SmoothedGainer();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    /** Gain, time, and for 2 the current smoothed gain; -1 otherwise. */
    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

private:
    OnePoleSmoother smoother;
    float gain = 1.0f;
    bool fastMode = true;
};

} // namespace ScriptingDsp
} // namespace runa

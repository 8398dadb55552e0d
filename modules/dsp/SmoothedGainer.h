#pragma once

#include "modules/dsp/NamedParameterDspObject.h"
#include "modules/dsp/OnePoleSmoother.h"

namespace runa
{
namespace ScriptingDsp
{

/** A gain on one or two channels, smoothed per sample: in fast mode by a
    fixed leaky step from its own state, otherwise by the one-pole smoother
    of SmoothingTime, whose output starts at 1. */
class SmoothedGainer : public NamedParameterDspObject<SmoothedGainer>
{
public:
    enum Parameters
    {
        Gain = 0,
        SmoothingTime, ///< ms
        FastMode,
        TargetValue, ///< the one-pole smoother's output jumps to this value
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"Gain", "SmoothingTime", "FastMode", "TargetValue"};

    SmoothedGainer();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    /** Gain, time, fast mode as 1 or 0, and for 3 the one-pole smoother's
        last output; -1 otherwise. */
    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

    /** Both the fast state and the one-pole smoother's output jump to the
        value (for owners that reset the gain to its target). */
    void setState(float value) noexcept;

private:
    OnePoleSmoother smoother;
    // the fast mode's own state: a new module fades in from 0
    float fastGain = 0.0f;
    float gain = 1.0f;
    bool fastMode = true;
};

} // namespace ScriptingDsp
} // namespace runa

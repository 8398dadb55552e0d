#pragma once

#include "modules/dsp/NamedParameterDspObject.h"

#include <vector>

namespace runa
{
namespace ScriptingDsp
{

/** A test module that now and then writes huge, infinite or NaN samples
    into its input, so that the code around it can be checked for how it
    copes. Setting "SlowParameter" does a deliberately long computation.
    Only one or two channels are touched. */
class GlitchCreator : public NamedParameterDspObject<GlitchCreator>
{
public:
    enum Parameters
    {
        EnableGlitches = 0,
        SlowParameter,
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"EnableGlitches", "SlowParameter"};

    static constexpr float Threshold = 0.992f;
    static constexpr float LargeValue = 3.4028235e38f;

    GlitchCreator();

    void prepareToPlay(double, int) override {}
    void processBlock(float** data, int numChannels, int numSamples) override;

    float getParameter(int) const override { return -1.0f; }
    void setParameter(int index, float newValue) override;

private:
    static void glitchChannel(float* data, int numSamples);

    std::vector<float> table;
    bool enabled = true;
};

} // namespace ScriptingDsp
} // namespace runa

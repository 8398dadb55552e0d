#pragma once

#include "modules/dsp/NamedParameterDspObject.h"

namespace runa
{
namespace ScriptingDsp
{

/** Scales the side signal of a stereo pair: width 1 leaves it, 0 makes it
    mono, 2 doubles the side. Other channel counts are left alone. */
class MidSideEncoder : public NamedParameterDspObject<MidSideEncoder>
{
public:
    enum Parameters
    {
        Width = 0,
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"Width"};

    void prepareToPlay(double, int) override {}
    void processBlock(float** data, int numChannels, int numSamples) override;

    float getParameter(int index) const override { return index == Width ? width : 0.0f; }

    void setParameter(int index, float newValue) override
    {
        if (index == Width)
            width = newValue;
    }

private:
    float width = 1.0f;
};

} // namespace ScriptingDsp
} // namespace runa

#pragma once

#include "modules/dsp/Allpass.h"
#include "modules/dsp/MidSideEncoder.h"

namespace runa
{
namespace ScriptingDsp
{

/** Pseudo-stereo from three slowly modulated all-pass pairs, then a
    mid-side width stage. Works on two channels only; a channel holding NaN
    is cleared first. */
class StereoWidener : public NamedParameterDspObject<StereoWidener>
{
public:
    enum Parameters
    {
        Width = 0,
        PseudoStereoAmount,
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"Width", "PseudoStereoAmount"};

    StereoWidener();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

private:
    Allpass allpasses[3];
    MidSideEncoder encoder;
    float width = 0.5f;
    float amount = 0.0f;
    float bases[6] = {};
    float depth = 0.0f;
    double sampleRate = 44100.0;
    double time = 0.0;
};

} // namespace ScriptingDsp
} // namespace runa

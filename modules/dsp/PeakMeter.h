#pragma once

#include "modules/dsp/NamedParameterDspObject.h"

namespace runa
{
namespace ScriptingDsp
{

/** Peak and RMS levels of one or two channels with a per-block decay; the
    audio passes unchanged. The levels are read as parameters 5 to 8. */
class PeakMeter : public NamedParameterDspObject<PeakMeter>
{
public:
    enum Parameters
    {
        EnablePeak = 0,
        EnableRMS,
        StereoMode,
        PeakDecayFactor,
        RMSDecayFactor,
        PeakLevelLeft,
        PeakLevelRight,
        RMSLevelLeft,
        RMSLevelRight,
        numParameters
    };

    static constexpr const char* parameterNames[numParameters] = {"EnablePeak",      "EnableRMS",      "StereoMode",
                                                                  "PeakDecayFactor", "RMSDecayFactor", "PeakLevelLeft",
                                                                  "PeakLevelRight",  "RMSLevelLeft",   "RMSLevelRight"};

    /** The block duration the decay factors are given for: 512 samples at 44.1 kHz. */
    static constexpr double ReferenceBlockDuration = 0.011609977324263039;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(float** data, int numChannels, int numSamples) override;

    float getParameter(int index) const override;
    void setParameter(int index, float newValue) override;

private:
    void updateCoefficients();
    static float decay(float v, float old, float coefficient) noexcept;

    bool peakEnabled = true, rmsEnabled = false, stereo = true;
    float peakDecayFactor = 0.3f, rmsDecayFactor = 0.5f;
    // 0 until a preparation gives the block duration
    float peakCoefficient = 0.0f, rmsCoefficient = 0.0f;
    float levels[4] = {};
    double blockDuration = 0.0;
};

} // namespace ScriptingDsp
} // namespace runa

/*
 * Declares a filter sub-type for MultiChannelFilter that keeps its history in double precision,
 * per stage and channel. Coefficients and history are separate: reset() clears only the history,
 * and an update changes only the coefficients, so a retune carries on from the running signal.
 */
#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** Four cascaded one-pole stages with resonance feedback. The mode is
    stored, but every mode runs all four stages. */
class MoogFilterSubType
{
public:
    MoogFilterSubType();

    static int getFilterType() noexcept { return 0; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"One Pole", "Two Poles", "Four Poles"}; }
    // Drawing shapes in the order of the mode names: LowPass, ResonantLowPass and FourPoleLowPass.
    // Both lists must keep the same order and length.
    juce::Array<int> getModeCodes() const { return {0, 1, 8}; }

    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

private:
    float processSample(int channel, float x) noexcept;

    // The previous input and output of each stage; processSample() reads them before replacing
    // them.
    double in1[FilterLimits::MaxChannels] = {}, in2[FilterLimits::MaxChannels] = {};
    double in3[FilterLimits::MaxChannels] = {}, in4[FilterLimits::MaxChannels] = {};
    double out1[FilterLimits::MaxChannels] = {}, out2[FilterLimits::MaxChannels] = {};
    double out3[FilterLimits::MaxChannels] = {}, out4[FilterLimits::MaxChannels] = {};
    // feedback and g4 both depend on g, so the three are only valid when computed together.
    double g = 0.0, feedback = 0.0, g4 = 0.0;

    int mode = 0;
};

} // namespace runa

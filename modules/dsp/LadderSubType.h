/*
 * Declares a filter sub-type that MultiChannelFilter drives: it passes in limited values, then has
 * samples processed in place with state held here per channel.
 */
#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** A four-stage ladder low-pass with resonance feedback from the last stage. */
class LadderSubType
{
public:
    static int getFilterType() noexcept { return 1; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"LP24"}; }
    // Position 0 matches the single mode name; 8 selects the FourPoleLowPass shape for drawing.
    juce::Array<int> getModeCodes() const { return {8}; }

    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

    // 0 before the first update, at most 0.8 after it.
    float getCutoffCoefficient() const noexcept { return g; }

private:
    float processSample(int channel, float x) noexcept;

    // One value per stage and channel, carried from block to block until reset() clears it.
    float s1[FilterLimits::MaxChannels] = {}, s2[FilterLimits::MaxChannels] = {};
    float s3[FilterLimits::MaxChannels] = {}, s4[FilterLimits::MaxChannels] = {};
    float g = 0.0f, k = 0.3f;

    int mode = 0;
};

} // namespace runa

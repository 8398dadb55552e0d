#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** Ring modulation by a sine of the filter frequency; Q sets the mix from
    dry (0.3) to fully modulated. One phase serves all channels. */
class RingmodFilterSubType
{
public:
    static int getFilterType() noexcept { return 7; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"RingMod"}; }
    juce::Array<int> getModeCodes() const { return {7}; }

    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

private:
    double phase = 0.0;
    double phaseStep = 0.0;
    float mix = 0.0f;

    int mode = 0;
};

} // namespace runa

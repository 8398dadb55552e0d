#pragma once

#include "modules/dsp/MultiChannelFilter.h"
#include "modules/dsp/SimpleOnePoleSubType.h"

namespace runa
{

/** A per-voice one-pole filter: a low-pass, or the input minus the low-pass
    as high-pass, of up to 16 channels. The cutoff glides to a new value at
    the control rate of the multi-channel filter it runs on; no allocation
    and no lock, so the owner keeps its setters on the processing thread or
    serialises them with it. */
class FilterInstance
{
public:
    enum Type
    {
        LowPass = 0,
        HighPass = 1
    };

    FilterInstance();

    /** Limited to 20..20000 Hz. */
    void setFrequency(double hz);
    void setSampleRate(double sampleRate);
    /** 0 low-pass, 1 high-pass; other values keep the type. */
    void setType(int newType);
    /** At most 16. */
    void setNumChannels(int numChannels);
    void reset();

    /** Filters the range of every channel of the buffer in place. */
    void renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples);

    double getFrequency() const noexcept { return frequency; }
    int getType() const noexcept { return type; }

private:
    MultiChannelFilter<SimpleOnePoleSubType> filter;
    double frequency = 1000.0;
    int type = LowPass;
};

} // namespace runa

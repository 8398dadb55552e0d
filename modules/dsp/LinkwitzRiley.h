#pragma once

#include "modules/dsp/MultiChannelFilter.h"

namespace runa
{

/** A fourth-order Linkwitz-Riley crossover: low-pass, high-pass, or both
    summed (a flat all-pass). Q and gain are not used. Coefficient updates
    and processing share a spin lock, so another thread may retune it. */
class LinkwitzRiley
{
public:
    enum Mode
    {
        LP = 0,
        HP,
        AP
    };

    LinkwitzRiley();

    static int getFilterType() noexcept { return 8; }
    static juce::Identifier getStaticId();
    juce::StringArray getModes() const { return {"LP", "HP", "AP"}; }
    juce::Array<int> getModeCodes() const { return {0, 2, 7}; }

    void setType(int newMode) noexcept { mode = newMode; }
    void reset(int numChannels) noexcept;
    void updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

private:
    struct Section
    {
        double x[4] = {}, y[4] = {};
    };

    struct Coefficients
    {
        double lp[5] = {}, hp[5] = {}, b[4] = {};
    };

    static double run(Section& s, const double* c, const double* b, double x) noexcept;
    float processSample(int channel, float x) noexcept;

    juce::SpinLock lock;
    Coefficients coefficients;
    Section lowSections[FilterLimits::MaxChannels];
    Section highSections[FilterLimits::MaxChannels];
    int mode = LP;
};

} // namespace runa

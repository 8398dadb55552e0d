#include "modules/dsp/StaticBiquadSubType.h"

namespace runa
{

juce::Identifier StaticBiquadSubType::getStaticId()
{
    static const juce::Identifier id("biquad");
    return id;
}

void StaticBiquadSubType::setType(int newMode) noexcept
{
    mode = newMode;

    for (auto& f : filters)
        f.reset();
}

void StaticBiquadSubType::reset(int numChannels) noexcept
{
    numChannelsInUse = FilterLimits::limitChannels(numChannels);

    for (int c = 0; c < numChannelsInUse; ++c)
        filters[c].reset();
}

void StaticBiquadSubType::updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept
{
    juce::IIRCoefficients c;

    // a gain of 0 divides by zero in the peak formula; -100 dB is silent enough
    gain = juce::jmax(gain, 1.0e-5);

    switch (mode)
    {
    case 0:
        c = juce::IIRCoefficients::makeLowPass(sampleRate, frequency);
        break;
    case 1:
        c = juce::IIRCoefficients::makeHighPass(sampleRate, frequency);
        break;
    case 2:
        c = juce::IIRCoefficients::makeLowShelf(sampleRate, frequency, q, static_cast<float>(gain));
        break;
    case 3:
        c = juce::IIRCoefficients::makeHighShelf(sampleRate, frequency, q, static_cast<float>(gain));
        break;
    case 4:
        c = juce::IIRCoefficients::makePeakFilter(sampleRate, frequency, q, static_cast<float>(gain));
        break;
    case 5:
        c = juce::IIRCoefficients::makeLowPass(sampleRate, frequency, q);
        break;
    default:
        return;
    }

    for (auto& f : filters)
        f.setCoefficients(c);
}

void StaticBiquadSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    for (int c = 0; c < juce::jmin(buffer.getNumChannels(), FilterLimits::MaxChannels); ++c)
        filters[c].processSamples(buffer.getWritePointer(c, startSample), numSamples);
}

void StaticBiquadSubType::processFrame(float* frame, int numChannels) noexcept
{
    FilterLimits::forEachChannel(frame, numChannels,
                                 [this](int c, float x) { return filters[c].processSingleSampleRaw(x); });
}

} // namespace runa

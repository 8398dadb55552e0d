/*
 * Filters each channel with its own JUCE filter, all fed from one shared set of coefficients.
 * updateCoefficients computes the set and restarts the count of filters that hold it; the
 * processing calls hand it to further channels before they filter. A block may thus have more
 * channels than reset was told of.
 */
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

    // Clears the filters' history but not their coefficients, so the old response stays until
    // updateCoefficients runs for the new mode.
    for (auto& f : filters)
        f.reset();
}

void StaticBiquadSubType::reset(int numChannels) noexcept
{
    numChannelsInUse = FilterLimits::limitChannels(numChannels);

    for (int c = 0; c < numChannelsInUse; ++c)
        filters[c].reset();
}

juce::IIRCoefficients StaticBiquadSubType::makeCoefficients(int mode, double sampleRate, double frequency, double q,
                                                            double gain) noexcept
{
    // a gain of 0 divides by zero in the peak formula; -100 dB is silent enough
    const auto g = static_cast<float>(juce::jmax(gain, 1.0e-5));

    switch (mode)
    {
    case 0:
        return juce::IIRCoefficients::makeLowPass(sampleRate, frequency);
    case 1:
        return juce::IIRCoefficients::makeHighPass(sampleRate, frequency);
    case 2:
        return juce::IIRCoefficients::makeLowShelf(sampleRate, frequency, q, g);
    case 3:
        return juce::IIRCoefficients::makeHighShelf(sampleRate, frequency, q, g);
    case 4:
        return juce::IIRCoefficients::makePeakFilter(sampleRate, frequency, q, g);
    case 5:
        return juce::IIRCoefficients::makeLowPass(sampleRate, frequency, q);
    default:
        // Reached only by direct calls, since updateCoefficients returns earlier for such a mode.
        return {};
    }
}

void StaticBiquadSubType::updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept
{
    // A mode outside 0 to 5 leaves the last coefficients in force.
    if (!juce::isPositiveAndBelow(mode, 6))
        return;

    coefficients = makeCoefficients(mode, sampleRate, frequency, q, gain);
    hasCoefficients = true;
    // Marks the set in the filters as outdated; without this the call below would skip those
    // already counted.
    numWithCoefficients = 0;
    // At least one, so the first filter is set even before reset has given a channel count.
    applyCoefficientsUpTo(juce::jmax(1, numChannelsInUse));
}

void StaticBiquadSubType::applyCoefficientsUpTo(int numChannels) noexcept
{
    if (!hasCoefficients)
        return;

    // The count lasts between calls: with 2 filters set, a call for 4 sets filters 2 and 3, and a
    // repeat does nothing.
    for (; numWithCoefficients < numChannels; ++numWithCoefficients)
        filters[numWithCoefficients].setCoefficients(coefficients);
}

void StaticBiquadSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int n = juce::jmin(buffer.getNumChannels(), FilterLimits::MaxChannels);
    applyCoefficientsUpTo(n);

    for (int c = 0; c < n; ++c)
        filters[c].processSamples(buffer.getWritePointer(c, startSample), numSamples);
}

void StaticBiquadSubType::processFrame(float* frame, int numChannels) noexcept
{
    applyCoefficientsUpTo(FilterLimits::limitChannels(numChannels));
    FilterLimits::forEachChannel(frame, numChannels,
                                 [this](int c, float x) { return filters[c].processSingleSampleRaw(x); });
}

} // namespace runa

/*
 * Filters each channel with two integrators and mixes the input, band and low outputs into the
 * chosen response. updateCoefficients turns the mode and values into targets; the processing calls
 * move the smoothed set towards them and filter with that set. A mode from setType is therefore
 * heard only after updateCoefficients. reset clears the channel states but not the coefficients,
 * so it does not repeat the fade-in.
 */
#include "modules/dsp/StateVariableEqSubType.h"

#include <cmath>

namespace runa
{

juce::Identifier StateVariableEqSubType::getStaticId()
{
    static const juce::Identifier id("svf_eq");
    return id;
}

void StateVariableEqSubType::reset(int numChannels) noexcept
{
    for (int c = 0; c < FilterLimits::limitChannels(numChannels); ++c)
        channels[c] = {};
}

void StateVariableEqSubType::updateCoefficients(double sampleRate, double frequency, double q, double gain) noexcept
{
    if (sampleRate <= 0.0)
        return;

    // A is the square root of the gain: a factor of 4 is 12.04 dB and gives A = 2. A gain of 0 or
    // below takes the floor directly, as it has no finite logarithm.
    const double dB = gain > 0.0 ? juce::jmax(-100.0, 20.0 * std::log10(gain)) : -100.0;
    A = std::pow(10.0, dB / 40.0);
    sqrtA = std::sqrt(A);

    double g = std::tan(juce::MathConstants<double>::pi * frequency / sampleRate);
    double k = 1.0 / q;

    switch (mode)
    {
    case LowPass:
        target.m0 = 0.0;
        target.m1 = 0.0;
        target.m2 = 1.0;
        break;
    case HighPass:
        target.m0 = 1.0;
        target.m1 = -k;
        target.m2 = -1.0;
        break;
    case LowShelf:
        // At 0 Hz the gain is m0 + m2 = A * A; far above the shelf only m0 = 1 remains.
        target.m0 = 1.0;
        target.m1 = k * (A - 1.0);
        target.m2 = A * A - 1.0;
        g /= sqrtA;
        break;
    case HighShelf:
        target.m0 = A * A;
        target.m1 = k * (1.0 - A) * A;
        target.m2 = 1.0 - A * A;
        g *= sqrtA;
        break;
    case Peak:
        // At the centre the band output is x / k, so the total is 1 + (A * A - 1) = A * A. k must
        // change here, before a1 is derived from it.
        k = 1.0 / (q * A);
        target.m0 = 1.0;
        target.m1 = k * (A * A - 1.0);
        target.m2 = 0.0;
        break;
    default:
        break;
    }

    target.a1 = 1.0 / (1.0 + g * (g + k));
    target.a2 = g * target.a1;
    target.a3 = g * target.a2;
}

void StateVariableEqSubType::smoothCoefficients() noexcept
{
    // The glide counts samples, not seconds: after 100 of them about 37 percent of the distance is
    // left.
    constexpr double keep = 0.99, take = 1.0 - 0.99;
    smoothed.m0 = keep * smoothed.m0 + take * target.m0;
    smoothed.m1 = keep * smoothed.m1 + take * target.m1;
    smoothed.m2 = keep * smoothed.m2 + take * target.m2;
    smoothed.a1 = keep * smoothed.a1 + take * target.a1;
    smoothed.a2 = keep * smoothed.a2 + take * target.a2;
    smoothed.a3 = keep * smoothed.a3 + take * target.a3;
}

float StateVariableEqSubType::processSample(int c, float xf) noexcept
{
    auto& s = channels[c];
    const double x = xf;
    s.input = x;
    s.difference = x - s.ic2eq;
    s.band = smoothed.a1 * s.ic1eq + smoothed.a2 * s.difference;
    s.low = s.ic2eq + smoothed.a2 * s.ic1eq + smoothed.a3 * s.difference;
    // Trapezoidal integration: each state becomes twice the new output minus the old state. Both
    // outputs above need the old states, so the updates come last.
    s.ic1eq = 2.0 * s.band - s.ic1eq;
    s.ic2eq = 2.0 * s.low - s.ic2eq;
    return static_cast<float>(smoothed.m0 * x + smoothed.m1 * s.band + smoothed.m2 * s.low);
}

void StateVariableEqSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int numChannels = juce::jmin(buffer.getNumChannels(), FilterLimits::MaxChannels);
    float* data[FilterLimits::MaxChannels] = {};

    for (int c = 0; c < numChannels; ++c)
        data[c] = buffer.getWritePointer(c, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        // Samples form the outer loop so that the channels share one coefficient step per frame;
        // with the loops swapped, the glide would advance again for each channel.
        smoothCoefficients();

        for (int c = 0; c < numChannels; ++c)
            data[c][i] = processSample(c, data[c][i]);
    }
}

void StateVariableEqSubType::processFrame(float* frame, int numChannels) noexcept
{
    smoothCoefficients();
    FilterLimits::forEachChannel(frame, numChannels, [this](int c, float x) { return processSample(c, x); });
}

} // namespace runa

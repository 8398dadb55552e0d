/*
 * Multiplies the signal by a sine and blends the product with the dry input. updateCoefficients()
 * sets the phase step and mix that both processing methods read. Block and frame calls advance the
 * same phase, so either continues where the other stopped.
 */
#include "modules/dsp/RingmodFilterSubType.h"

#include <cmath>

namespace runa
{

juce::Identifier RingmodFilterSubType::getStaticId()
{
    static const juce::Identifier id("ring_mod");
    return id;
}

void RingmodFilterSubType::reset(int) noexcept
{
    phase = 0.0;
}

void RingmodFilterSubType::updateCoefficients(double sampleRate, double frequency, double q, double) noexcept
{
    // Without a usable rate the previous step and mix stay in force.
    if (sampleRate <= 0.0)
        return;

    phaseStep = frequency / sampleRate * juce::MathConstants<double>::twoPi;
    // Q 0.3 gives 0, 5.1 about one half, and 9.899999 or more gives 1.
    mix = juce::jlimit(0.0f, 1.0f, static_cast<float>((q - 0.3) / 9.599999));
}

void RingmodFilterSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int numChannels = juce::jmin(buffer.getNumChannels(), FilterLimits::MaxChannels);
    float* channels[FilterLimits::MaxChannels] = {};

    for (int c = 0; c < numChannels; ++c)
        channels[c] = buffer.getWritePointer(c, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        const float m = static_cast<float>(std::sin(phase)) * mix;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = channels[c][i] * m + channels[c][i] * (1.0f - mix);

        phase += phaseStep;
    }

    // Removing whole turns keeps the phase small between blocks without a jump in the sine.
    phase = std::fmod(phase, juce::MathConstants<double>::twoPi);
}

void RingmodFilterSubType::processFrame(float* frame, int numChannels) noexcept
{
    const float m = static_cast<float>(std::sin(phase)) * mix;
    FilterLimits::forEachChannel(frame, numChannels, [&](int, float x) { return x * m + x * (1.0f - mix); });
    phase += phaseStep;
}

} // namespace runa

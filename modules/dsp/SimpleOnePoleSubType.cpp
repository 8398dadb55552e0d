/*
 * Runs a first-order low-pass on each channel and gives either its output or the input minus it.
 * Until updateCoefficients has run, a0 is 1 and b1 is 0, so the low-pass hands its input through.
 * The two response functions work from the cutoff and mode and never touch the channel state.
 */
#include "modules/dsp/SimpleOnePoleSubType.h"

#include "ui/data/FilterDataObject.h"

#include <cmath>

namespace runa
{

juce::Identifier SimpleOnePoleSubType::getStaticId()
{
    static const juce::Identifier id("one_pole");
    return id;
}

void SimpleOnePoleSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    FilterLimits::forEachSample(buffer, startSample, numSamples,
                                [this](int c, float x) { return processSample(c, x); });
}

void SimpleOnePoleSubType::processFrame(float* frame, int numChannels) noexcept
{
    FilterLimits::forEachChannel(frame, numChannels, [this](int c, float x) { return processSample(c, x); });
}

void SimpleOnePoleSubType::reset(int numChannels) noexcept
{
    for (int c = 0; c < FilterLimits::limitChannels(numChannels); ++c)
        state[c] = 0.0f;
}

void SimpleOnePoleSubType::updateCoefficients(double sampleRate, double frequency, double, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    cutoff = frequency;
    // The pole c nears 1 as the frequency falls: 1000 Hz at 48000 gives about 0.877, so a0 is
    // 0.123. Both add up to 1, which keeps the low-pass gain at 0 Hz at 1.
    const auto c = static_cast<float>(std::exp(-juce::MathConstants<double>::twoPi * frequency / sampleRate));
    a0 = 1.0f - c;
    b1 = -c;
}

float SimpleOnePoleSubType::processSample(int c, float x) noexcept
{
    // b1 is negative, so the subtraction adds the old output back.
    state[c] = a0 * x - b1 * state[c];
    return mode == 1 ? x - state[c] : state[c];
}

double SimpleOnePoleSubType::getMagnitude(double f) const noexcept
{
    const double lowPass = cutoff / std::sqrt(cutoff * cutoff + f * f);
    return mode == 1 ? 1.0 - lowPass : lowPass;
}

double SimpleOnePoleSubType::getDisplayResponse(void* record, bool magnitude, double normalisedFrequency)
{
    const auto* r = static_cast<const FilterDataObject::CoefficientData*>(record);

    if (r == nullptr)
        return 0.0;

    const double c = r->obj.coefficients[0];
    const bool highPass = r->obj.coefficients[1] == 1.0f;

    if (!magnitude)
    {
        // At a frequency equal to c the low-pass gives -45 degrees and the high-pass +45, a fixed
        // quarter turn apart.
        const double lowPhase = -std::atan2(normalisedFrequency, c);
        return highPass ? juce::MathConstants<double>::halfPi + lowPhase : lowPhase;
    }

    const double denominator = std::sqrt(c * c + normalisedFrequency * normalisedFrequency);
    // With c and the frequency both 0 this avoids 0 / 0.
    const double lowPass = denominator > 0.0 ? c / denominator : 0.0;
    return highPass ? 1.0 - lowPass : lowPass;
}

} // namespace runa

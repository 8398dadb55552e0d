/*
 * Runs each sample through six all-pass stages in series and adds the result to the dry input,
 * with the chain's last output fed back into its start. updateCoefficients gives every channel the
 * same settings, while the filter history stays separate per channel. Block and frame processing
 * share processSample, so both continue the same history.
 */
#include "modules/dsp/PhaseAllpassSubType.h"

namespace runa
{

juce::Identifier PhaseAllpassSubType::getStaticId()
{
    static const juce::Identifier id("allpass");
    return id;
}

void PhaseAllpassSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    FilterLimits::forEachSample(buffer, startSample, numSamples,
                                [this](int c, float x) { return processSample(c, x); });
}

void PhaseAllpassSubType::processFrame(float* frame, int numChannels) noexcept
{
    FilterLimits::forEachChannel(frame, numChannels, [this](int c, float x) { return processSample(c, x); });
}

void PhaseAllpassSubType::reset(int numChannels) noexcept
{
    for (int c = 0; c < FilterLimits::limitChannels(numChannels); ++c)
    {
        auto& ch = channels[c];
        // Only the history is cleared; frequency, delay and feedback survive a reset.
        std::fill(std::begin(ch.z), std::end(ch.z), 0.0f);
        ch.lastOutput = 0.0f;
    }
}

void PhaseAllpassSubType::updateCoefficients(double sampleRate, double frequency, double q, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    for (auto& ch : channels)
    {
        ch.frequency = static_cast<float>(frequency);
        ch.delay = static_cast<float>(frequency / (sampleRate * 0.5));
        // The feedback is 0 at a q of 0.3 and reaches 0.99 at 9.9.
        ch.feedback = static_cast<float>((q - 0.3) * 0.99 / 9.6);
    }
}

float PhaseAllpassSubType::processSample(int c, float x) noexcept
{
    auto& ch = channels[c];
    // At a quarter of the sample rate delay is 0.5, which gives a = 0.5 / 1.5, about 0.333.
    const float a = (1.0f - ch.delay) / (1.0f + ch.delay);
    float in = x + ch.feedback * ch.lastOutput;

    for (int s = 0; s < 6; ++s)
    {
        ch.a[s] = a;
        const float y = ch.z[s] - a * in;
        // The new state needs this stage's output, so y is computed from the old state first.
        ch.z[s] = a * y + in;
        in = y;
    }

    ch.lastOutput = in;
    return x + in;
}

} // namespace runa

/*
 * Runs four one-pole low-passes in series for each channel and subtracts part of the last stage's
 * output from the next input. Block and frame processing share processSample(), so both advance
 * the same state. updateCoefficients() must have run first: until then g is 0 and the stages do
 * not move.
 */
#include "modules/dsp/LadderSubType.h"

namespace runa
{

juce::Identifier LadderSubType::getStaticId()
{
    static const juce::Identifier id("ladder");
    return id;
}

void LadderSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    FilterLimits::forEachSample(buffer, startSample, numSamples,
                                [this](int c, float x) { return processSample(c, x); });
}

void LadderSubType::processFrame(float* frame, int numChannels) noexcept
{
    FilterLimits::forEachChannel(frame, numChannels, [this](int c, float x) { return processSample(c, x); });
}

void LadderSubType::reset(int numChannels) noexcept
{
    for (int c = 0; c < FilterLimits::limitChannels(numChannels); ++c)
        s1[c] = s2[c] = s3[c] = s4[c] = 0.0f;
}

void LadderSubType::updateCoefficients(double sampleRate, double frequency, double q, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    const auto cutoff = static_cast<float>(FilterLimits::limitFrequency(frequency));
    // At 44100 Hz a cutoff of 1000 Hz gives about 0.142; the cap of 0.8 takes over from about 5.6
    // kHz.
    g = juce::jlimit(0.0f, 0.8f, juce::MathConstants<float>::twoPi * cutoff / static_cast<float>(sampleRate));
    k = juce::jlimit(0.3f, 4.0f, static_cast<float>(q) * 0.5f);
}

float LadderSubType::processSample(int c, float x) noexcept
{
    // s4 still holds the previous sample's result here, which closes the loop with one sample of
    // delay. The stages below must keep their order, since each reads the value just written
    // before it.
    x -= k * s4[c];
    s1[c] += g * (x - s1[c]);
    s2[c] += g * (s1[c] - s2[c]);
    s3[c] += g * (s2[c] - s3[c]);
    s4[c] += g * (s3[c] - s4[c]);
    return 2.0f * s4[c];
}

} // namespace runa

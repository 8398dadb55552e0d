/*
 * Feeds each sample, less a share of the fourth stage's last output, through four identical
 * recursive stages. updateCoefficients() derives the three factors that processSample() reads, and
 * both processing entry points advance the same per-channel state.
 */
#include "modules/dsp/MoogFilterSubType.h"

namespace runa
{

MoogFilterSubType::MoogFilterSubType()
{
    // Gives the filter working factors from the start; with all of them at 0 it would output
    // silence.
    updateCoefficients(44100.0, 20000.0, 1.0, 1.0);
}

juce::Identifier MoogFilterSubType::getStaticId()
{
    static const juce::Identifier id("moog");
    return id;
}

void MoogFilterSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    FilterLimits::forEachSample(buffer, startSample, numSamples,
                                [this](int c, float x) { return processSample(c, x); });
}

void MoogFilterSubType::processFrame(float* frame, int numChannels) noexcept
{
    FilterLimits::forEachChannel(frame, numChannels, [this](int c, float x) { return processSample(c, x); });
}

void MoogFilterSubType::reset(int numChannels) noexcept
{
    for (int c = 0; c < FilterLimits::limitChannels(numChannels); ++c)
        in1[c] = in2[c] = in3[c] = in4[c] = out1[c] = out2[c] = out3[c] = out4[c] = 0.0;
}

void MoogFilterSubType::updateCoefficients(double sampleRate, double frequency, double q, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    const double r = juce::jmin(q * 0.5, 4.0);
    // The cutoff as a fraction of half the rate: 1000 Hz at 44100 Hz gives about 0.045, and g
    // about 0.053.
    const double fc = FilterLimits::limitFrequency(frequency) / (sampleRate * 0.5);
    g = 1.16 * fc;
    feedback = r * (1.0 - 0.15 * g * g);
    // Offsets the gain of the stages: each passes a constant at 1.3 / g, and 1.3 to the fourth
    // times 0.35013 is about 1.
    g4 = 0.35013 * g * g * g * g;
}

float MoogFilterSubType::processSample(int c, float x) noexcept
{
    const double leak = 1.0 - g;
    const double u = g4 * (static_cast<double>(x) - feedback * out4[c]);

    // Each stage needs its previous input here, so in1 is overwritten only afterwards; the later
    // stages follow the same order.
    out1[c] = u + 0.3 * in1[c] + leak * out1[c];
    in1[c] = u;
    out2[c] = out1[c] + 0.3 * in2[c] + leak * out2[c];
    in2[c] = out1[c];
    out3[c] = out2[c] + 0.3 * in3[c] + leak * out3[c];
    in3[c] = out2[c];
    out4[c] = out3[c] + 0.3 * in4[c] + leak * out4[c];
    in4[c] = out3[c];

    return static_cast<float>(2.0 * out4[c]);
}

} // namespace runa

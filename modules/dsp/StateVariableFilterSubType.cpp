/*
 * Gives five responses from two filter structures that share the states s1 and s2: one for
 * Allpass, another for the other modes. updateCoefficients fills only the coefficients of the
 * structure in use, so setType has to come before it, and a switch to or from Allpass needs a new
 * update.
 */
#include "modules/dsp/StateVariableFilterSubType.h"

#include <cmath>

namespace runa
{

juce::Identifier StateVariableFilterSubType::getStaticId()
{
    static const juce::Identifier id("svf");
    return id;
}

void StateVariableFilterSubType::reset(int numChannels) noexcept
{
    for (int c = 0; c < FilterLimits::limitChannels(numChannels); ++c)
        z[c] = s1[c] = s2[c] = 0.0f;
}

void StateVariableFilterSubType::updateCoefficients(double sampleRate, double frequency, double q, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    if (mode == Allpass)
    {
        g = static_cast<float>(std::tan(juce::MathConstants<double>::pi * frequency / sampleRate));
        const auto qf = static_cast<float>(q);
        R = 1.0f / (2.0f * qf);
        const float k = 1.0f / qf;
        kPlusG = k + g;
        d = 1.0f / (1.0f + k * g + g * g);
        return;
    }

    const double gd = std::tan(juce::MathConstants<double>::pi * frequency / sampleRate);
    const double e = juce::jlimit(0.0, 9.999, q * 0.1);
    // The damping falls as q rises: q 1 gives 0.901, q 5 gives 0.505.
    const double hd = 1.0 - 0.99 * e;
    const double Ad = gd / ((hd + gd) * gd + 1.0);

    h = static_cast<float>(hd);
    A = static_cast<float>(Ad);
    B = static_cast<float>(2.0 * (hd + gd) * Ad);
    C1 = static_cast<float>(Ad * gd);
    C2 = static_cast<float>(2.0 * Ad);
}

float StateVariableFilterSubType::processSample(int c, float x) noexcept
{
    if (mode == Allpass)
    {
        // Solves the feedback loop for the high-pass output at once, so the loop needs no extra
        // sample of delay.
        const float hp = (x - kPlusG * s1[c] - s2[c]) * d;
        const float u = g * hp;
        const float bp = s1[c] + u;
        s1[c] = bp + u;
        s2[c] += 2.0f * g * bp;
        // 4 * R equals 2 / q. The input is the sum of high-pass, low-pass and bp / q, so taking bp
        // / q away twice leaves the all-pass.
        return x - 4.0f * R * bp;
    }

    // Uses the current input plus the previous one, so z may be overwritten only after this.
    const float v = x + z[c] - 2.0f * s2[c];
    const float oldS1 = s1[c];
    s1[c] = oldS1 + A * v - B * oldS1;
    // Needs the band state from before this sample, hence oldS1.
    s2[c] = s2[c] + C2 * oldS1 + C1 * v;
    z[c] = x;

    switch (mode)
    {
    case LP:
        return s2[c];
    case HP:
        return x - h * s1[c] - s2[c];
    case BP:
        return s1[c];
    case Notch:
        // The high-pass plus the low-pass, in which s2 cancels out.
        return x - h * s1[c];
    default:
        return x;
    }
}

void StateVariableFilterSubType::processSamples(juce::AudioBuffer<float>& buffer, int startSample,
                                                int numSamples) noexcept
{
    FilterLimits::forEachSample(buffer, startSample, numSamples,
                                [this](int c, float x) { return processSample(c, x); });
}

void StateVariableFilterSubType::processFrame(float* frame, int numChannels) noexcept
{
    FilterLimits::forEachChannel(frame, numChannels, [this](int c, float x) { return processSample(c, x); });
}

} // namespace runa

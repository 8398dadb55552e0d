/*
 * Splits each channel into a low and a high band with two fourth-order recursive sections that
 * share their feedback coefficients. updateCoefficients() computes a whole set and swaps it in
 * under the lock; the processing calls hold the same lock while they read it and advance the
 * histories. The mode only selects which band, or their sum, is returned.
 */
#include "modules/dsp/LinkwitzRiley.h"

#include <cmath>

namespace runa
{

LinkwitzRiley::LinkwitzRiley()
{
    updateCoefficients(44100.0, 1000.0, 1.0, 1.0);
}

juce::Identifier LinkwitzRiley::getStaticId()
{
    static const juce::Identifier id("linkwitzriley");
    return id;
}

void LinkwitzRiley::reset(int numChannels) noexcept
{
    // Clearing histories in the middle of a block would disturb a running section, so this waits
    // for the lock too.
    const juce::SpinLock::ScopedLockType sl(lock);

    for (int c = 0; c < juce::jlimit(0, FilterLimits::MaxChannels, numChannels); ++c)
    {
        lowSections[c] = {};
        highSections[c] = {};
    }
}

void LinkwitzRiley::updateCoefficients(double sampleRate, double frequency, double, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    constexpr double sqrt2 = 1.4142135623730951;
    const double w = juce::MathConstants<double>::twoPi * frequency;
    // The tangent makes up for the frequency warping of the digital design. It needs a frequency
    // above 0 and below half the rate, where the tangent is positive and finite.
    const double k = w / std::tan(juce::MathConstants<double>::pi * frequency / sampleRate);
    const double w2 = w * w, w4 = w2 * w2, k2 = k * k, k4 = k2 * k2;
    const double t1 = sqrt2 * w2 * w * k;
    const double t2 = sqrt2 * w * k2 * k;
    // Common divisor that scales the leading feedback coefficient to 1. At 11025 Hz and a rate of
    // 44100 Hz the tangent is 1, so k equals w, a is about 11.657 * w4, and lp[0] and hp[0] are
    // both about 0.086.
    const double a = 4.0 * w2 * k2 + 2.0 * t1 + k4 + 2.0 * t2 + w4;

    Coefficients c;
    c.b[0] = 4.0 * (w4 + t1 - k4 - t2) / a;
    c.b[1] = (6.0 * w4 - 8.0 * w2 * k2 + 6.0 * k4) / a;
    c.b[2] = 4.0 * (w4 - t1 + t2 - k4) / a;
    c.b[3] = (k4 - 2.0 * t1 + w4 - 2.0 * t2 + 4.0 * w2 * k2) / a;

    // Fourth-power binomial weights: the alternating signs of the high-pass sum to 0, so it blocks
    // a constant input, while the low-pass passes one at gain 1.
    const double lpScale[5] = {1.0, 4.0, 6.0, 4.0, 1.0};
    const double hpScale[5] = {1.0, -4.0, 6.0, -4.0, 1.0};

    for (int i = 0; i < 5; ++i)
    {
        c.lp[i] = lpScale[i] * w4 / a;
        c.hp[i] = hpScale[i] * k4 / a;
    }

    // Taken only for the copy, so processing never waits for the tangent and never sees a
    // half-written set.
    const juce::SpinLock::ScopedLockType sl(lock);
    coefficients = c;
}

double LinkwitzRiley::run(Section& s, const double* c, const double* b, double x) noexcept
{
    const double y = c[0] * x + c[1] * s.x[0] + c[2] * s.x[1] + c[3] * s.x[2] + c[4] * s.x[3] - b[0] * s.y[0] -
                     b[1] * s.y[1] - b[2] * s.y[2] - b[3] * s.y[3];

    // Shifts from the oldest entry down; the other order would spread the newest value over the
    // whole history.
    s.x[3] = s.x[2];
    s.x[2] = s.x[1];
    s.x[1] = s.x[0];
    s.x[0] = x;
    s.y[3] = s.y[2];
    s.y[2] = s.y[1];
    s.y[1] = s.y[0];
    s.y[0] = y;
    return y;
}

float LinkwitzRiley::processSample(int channel, float x) noexcept
{
    // Both sections run in every mode, so a change of mode finds both histories up to date.
    const double low = run(lowSections[channel], coefficients.lp, coefficients.b, x);
    const double high = run(highSections[channel], coefficients.hp, coefficients.b, x);

    switch (mode)
    {
    case LP:
        return static_cast<float>(low);
    case HP:
        return static_cast<float>(high);
    case AP:
        return static_cast<float>(low + high);
    default:
        return 0.0f;
    }
}

void LinkwitzRiley::processSamples(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // one lock per block: a retune lands between blocks, never inside a sample
    const juce::SpinLock::ScopedLockType sl(lock);
    const int numChannels = juce::jmin(buffer.getNumChannels(), FilterLimits::MaxChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* d = buffer.getWritePointer(c, startSample);

        for (int i = 0; i < numSamples; ++i)
            d[i] = processSample(c, d[i]);
    }
}

void LinkwitzRiley::processFrame(float* frame, int numChannels) noexcept
{
    const juce::SpinLock::ScopedLockType sl(lock);

    for (int c = 0; c < juce::jmin(numChannels, FilterLimits::MaxChannels); ++c)
        frame[c] = processSample(c, frame[c]);
}

} // namespace runa

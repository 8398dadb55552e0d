/*
 * Filters up to two channels in place with one shared set of coefficients and a separate history
 * for each channel. Setting a known parameter recomputes the coefficients from all stored values
 * and hands them to both filters. prepareToPlay() stores the rate and clears the histories, so a
 * new rate reaches the coefficients with the next setParameter().
 */
#include "modules/dsp/Biquad.h"

namespace runa
{
namespace ScriptingDsp
{

// This low-pass is kept in the member and not given to the filters, which is why they start out
// passing their input through.
Biquad::Biquad() : coefficients(juce::IIRCoefficients::makeLowPass(44100.0, 20000.0)) {}

void Biquad::prepareToPlay(double newSampleRate, int)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    left.reset();
    right.reset();
}

void Biquad::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr)
        return;

    left.processSamples(data[0], numSamples);

    if (numChannels == 2 && data[1] != nullptr)
        right.processSamples(data[1], numSamples);
}

float Biquad::getParameter(int index) const
{
    switch (index)
    {
    case Frequency:
        return frequency;
    case Q:
        return q;
    case Gain:
        return gain;
    case Mode:
        return static_cast<float>(mode);
    default:
        return -1.0f;
    }
}

void Biquad::setParameter(int index, float newValue)
{
    switch (index)
    {
    case Frequency:
        frequency = newValue;
        break;
    case Q:
        q = newValue;
        break;
    case Gain:
        gain = newValue;
        break;
    // The limit comes before the cast because converting a float outside the range of int is
    // undefined; 2.9 selects mode 2.
    case Mode:
        // truncated toward zero; NaN is mode 0
        mode = newValue == newValue ? static_cast<int>(juce::jlimit(-1.0e6f, 1.0e6f, newValue)) : 0;
        break;
    default:
        return;
    }

    updateCoefficients();
}

void Biquad::updateCoefficients()
{
    // outside values would give non-finite coefficients
    const double f = juce::jlimit(1.0, sampleRate * 0.5 - 1.0, static_cast<double>(frequency));
    const double quality = juce::jmax(0.001, static_cast<double>(q));
    // The stored gain starts at 0, so a shelf or peak chosen before a gain is set works with
    // MinGain, a cut of 100 dB.
    const float g = juce::jmax(MinGain, gain);
    switch (mode)
    {
    case 0:
        // Both pass filters use the JUCE overload without a quality, so Q and Gain affect modes 2
        // to 4 alone.
        coefficients = juce::IIRCoefficients::makeLowPass(sampleRate, f);
        break;
    case 1:
        coefficients = juce::IIRCoefficients::makeHighPass(sampleRate, f);
        break;
    case 2:
        coefficients = juce::IIRCoefficients::makeLowShelf(sampleRate, f, quality, g);
        break;
    case 3:
        coefficients = juce::IIRCoefficients::makeHighShelf(sampleRate, f, quality, g);
        break;
    case 4:
        coefficients = juce::IIRCoefficients::makePeakFilter(sampleRate, f, quality, g);
        break;
    default:
        // an unknown mode keeps the last coefficients
        break;
    }

    left.setCoefficients(coefficients);
    right.setCoefficients(coefficients);
}

} // namespace ScriptingDsp
} // namespace runa

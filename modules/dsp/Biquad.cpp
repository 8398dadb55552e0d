#include "modules/dsp/Biquad.h"

namespace runa
{
namespace ScriptingDsp
{

Biquad::Biquad()
{
    const auto c = juce::IIRCoefficients::makeLowPass(44100.0, 20000.0);
    left.setCoefficients(c);
    right.setCoefficients(c);
}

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
        return mode;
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
    case Mode:
        mode = newValue;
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
    const float g = juce::jmax(MinGain, gain);
    juce::IIRCoefficients c;

    switch (static_cast<int>(mode))
    {
    case 0:
        c = juce::IIRCoefficients::makeLowPass(sampleRate, f);
        break;
    case 1:
        c = juce::IIRCoefficients::makeHighPass(sampleRate, f);
        break;
    case 2:
        c = juce::IIRCoefficients::makeLowShelf(sampleRate, f, quality, g);
        break;
    case 3:
        c = juce::IIRCoefficients::makeHighShelf(sampleRate, f, quality, g);
        break;
    case 4:
        c = juce::IIRCoefficients::makePeakFilter(sampleRate, f, quality, g);
        break;
    default:
        return;
    }

    left.setCoefficients(c);
    right.setCoefficients(c);
}

} // namespace ScriptingDsp
} // namespace runa

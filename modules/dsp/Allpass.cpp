/*
 * Filters one or two channels in place, each with a state that carries over from block to block.
 * setParameter() stores the raw value and also makes it the smoother's target; processBlock()
 * takes the raw value for mono, where a change applies at once, and the smoothed one for stereo.
 */
#include "modules/dsp/Allpass.h"

namespace runa
{
namespace ScriptingDsp
{

void Allpass::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    if (sampleRate <= 0.0 || samplesPerBlock <= 0)
        return;

    // one step per processed block
    const double blockRate = sampleRate / samplesPerBlock;
    // At 44100 Hz with blocks of 512 the block rate is about 86.1, so a ramp takes 25 blocks.
    smoothedCoefficient0.reset(blockRate, 0.3);
    smoothedCoefficient1.reset(blockRate, 0.3);
}

void Allpass::processChannel(float* samples, int numSamples, float coefficient, float& state) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        // The state holds the last input plus coefficient times the last output: with 0.5, an
        // input of 1 gives -0.5 and leaves 0.75, which comes out next if silence follows.
        const float y = state - coefficient * x;
        state = coefficient * y + x;
        samples[i] = y;
    }
}

void Allpass::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numSamples <= 0)
        return;

    if (numChannels == 1 && data[0] != nullptr)
    {
        // At a coefficient of 1 the pole would sit on the unit circle and the state would stop
        // decaying.
        coefficient0 = juce::jmin(rawValue0, MaxCoefficient);
        processChannel(data[0], numSamples, coefficient0, state0);
    }
    else if (numChannels == 2 && data[0] != nullptr && data[1] != nullptr)
    {
        coefficient0 = juce::jmin(smoothedCoefficient0.getNextValue(), MaxCoefficient);
        coefficient1 = juce::jmin(smoothedCoefficient1.getNextValue(), MaxCoefficient);
        processChannel(data[0], numSamples, coefficient0, state0);
        processChannel(data[1], numSamples, coefficient1, state1);
    }
}

float Allpass::getParameter(int index) const
{
    switch (index)
    {
    case DelayLeft:
        return rawValue0;
    case DelayRight:
        return rawValue1;
    default:
        return -1.0f;
    }
}

void Allpass::setParameter(int index, float newValue)
{
    switch (index)
    {
    case DelayLeft:
        smoothedCoefficient0.setTargetValue(newValue);
        rawValue0 = newValue;
        break;
    case DelayRight:
        smoothedCoefficient1.setTargetValue(newValue);
        rawValue1 = newValue;
        break;
    case SmoothingTime:
        smoothingTime = newValue;
        break;
    default:
        break;
    }
}

} // namespace ScriptingDsp
} // namespace runa

/*
 * Produces white noise scaled by a ramped gain. setParameter moves the ramp's target, and
 * processBlock advances the ramp one step per sample while drawing fresh random values.
 * prepareToPlay fits the ramp length to the real sample rate.
 */
#include "modules/dsp/NoiseGenerator.h"

namespace runa
{
namespace ScriptingDsp
{

NoiseGenerator::NoiseGenerator() : gain(0.0f)
{
    // single-precision ramp lengths, as the other modules use them
    gain.reset(44100.0, 0.02f);
    // The target must be set after reset, because reset jumps to the current target and would
    // leave no ramp.
    gain.setTargetValue(1.0f);
}

void NoiseGenerator::prepareToPlay(double sampleRate, int)
{
    if (sampleRate <= 0.0)
        return;

    gain.reset(sampleRate, 0.2f);
}

void NoiseGenerator::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr)
        return;

    if (numChannels == 2 && data[1] != nullptr)
    {
        float* l = data[0];
        float* r = data[1];

        for (int i = 0; i < numSamples; ++i)
        {
            const float g = gain.getNextValue();
            // nextFloat returns 0 up to but not including 1, so a draw of 0.25 becomes -0.5 before
            // the gain.
            const float noise = (2.0f * random.nextFloat() - 1.0f) * g;
            l[i] += noise;
            r[i] += noise;
        }

        return;
    }

    float* out = data[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gain.getNextValue();
        out[i] = (2.0f * random.nextFloat() - 1.0f) * g;
    }
}

float NoiseGenerator::getParameter(int) const
{
    return gain.getTargetValue();
}

void NoiseGenerator::setParameter(int, float newValue)
{
    gain.setTargetValue(newValue);
}

} // namespace ScriptingDsp
} // namespace runa

/*
 * Sums six sine harmonics of one running phase into the first channel and mirrors the result to a
 * second. setParameter() moves a target, and processBlock() lets the gain in use glide towards it,
 * so getParameter() returns the target even while the sound is still changing.
 */
#include "modules/dsp/AdditiveSynthesiser.h"

#include <cmath>
#include <cstring>

#include <juce_core/juce_core.h>

namespace runa
{
namespace ScriptingDsp
{

void AdditiveSynthesiser::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr || numSamples <= 0)
        return;

    float* out = data[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = static_cast<float>(phase);
        float sum = 0.0f;

        for (int k = 0; k < NumHarmonics; ++k)
        {
            // Each sample closes a thousandth of the gap: from 0 towards 1 the gain reaches about
            // 0.63 after 1000 samples.
            gains[k] = 0.999f * gains[k] + 0.001f * targets[k];
            sum += std::sin(static_cast<float>(k + 1) * p) * gains[k];
        }

        out[i] = sum;
        phase += 0.03;
    }

    if (numChannels == 2 && data[1] != nullptr)
        std::memcpy(data[1], out, sizeof(float) * static_cast<size_t>(numSamples));
}

float AdditiveSynthesiser::getParameter(int index) const
{
    return juce::isPositiveAndBelow(index, NumHarmonics) ? targets[index] : 0.0f;
}

void AdditiveSynthesiser::setParameter(int index, float newValue)
{
    if (juce::isPositiveAndBelow(index, NumHarmonics))
        targets[index] = newValue;
}

} // namespace ScriptingDsp
} // namespace runa

/*
 * Rescales the difference between two channels around their unchanged mean, in place.
 */
#include "modules/dsp/MidSideEncoder.h"

namespace runa
{
namespace ScriptingDsp
{

void MidSideEncoder::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels != 2 || data[0] == nullptr || data[1] == nullptr)
        return;

    float* l = data[0];
    float* r = data[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const float halfL = l[i] * 0.5f;
        const float halfR = r[i] * 0.5f;
        // For l = 1, r = 0 and width 2, side is -1, giving l = 1.5 and r = -0.5; the sum stays 1.
        const float side = (halfR - halfL) * width;
        l[i] = (halfL + halfR) - side;
        r[i] = (halfL + halfR) + side;
    }
}

} // namespace ScriptingDsp
} // namespace runa

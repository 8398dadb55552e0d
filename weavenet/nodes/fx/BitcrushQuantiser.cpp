/*
 * Rounds a sample to steps of 2^-bitDepth: at 2 bits, 0.3 becomes 0.25 in bipolar mode and 0.375
 * otherwise.
 */
#include "weavenet/nodes/fx/BitcrushQuantiser.h"

#include <cmath>

namespace weavenet
{
namespace fx
{

float BitcrushQuantiser::quantise(float sample, float bitDepth, bool bipolar) noexcept
{
    const float b = std::pow(2.0f, bitDepth);
    const float c = 1.0f / b;

    if (bipolar)
        return sample > 0.0f ? std::floor(sample * b) * c : std::ceil(sample * b) * c;

    // Subtracting half a step turns the upper edge into the centre.
    return static_cast<float>(static_cast<double>(std::ceil(b * sample) * c) - 0.5 * static_cast<double>(c));
}

} // namespace fx
} // namespace weavenet

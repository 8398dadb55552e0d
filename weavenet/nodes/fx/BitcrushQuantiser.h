#pragma once

#include <array>
#include <cstddef>

namespace weavenet
{
namespace fx
{

/** The quantiser of the bit crusher's frames: 2^bitDepth steps, toward zero
    for bipolar signals, or centred in the steps above ("DC"). */
struct BitcrushQuantiser
{
    static float quantise(float sample, float bitDepth, bool bipolar) noexcept;

    template <size_t C>
    static void process(std::array<float, C>& frame, float bitDepth, bool bipolar) noexcept
    {
        for (auto& s : frame)
            s = quantise(s, bitDepth, bipolar);
    }
};

} // namespace fx
} // namespace weavenet

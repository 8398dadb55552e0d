#pragma once

#include <cstdint>

namespace weavenet
{

/** One sample of each of numChannels channels, processed in place: what a
    node's frame operation receives. A plain view owned by the caller. */
struct FrameData
{
    float* data = nullptr;
    std::int32_t numChannels = 0;

    float& operator[](int channel) const noexcept { return data[channel]; }
    float* begin() const noexcept { return data; }
    float* end() const noexcept { return data + numChannels; }
};

} // namespace weavenet

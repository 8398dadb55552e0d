#pragma once

#include <cstdint>

namespace runa
{
class PolyHandler;
}

namespace weavenet
{

/** What a host hands a node's prepare function: sample rate, the largest
    block size, the channel count and the host's voice handler. A plain value
    owned by the caller for the duration of the call. */
struct PrepareSpecs
{
    double sampleRate = 0.0;
    std::int32_t blockSize = 0;
    std::int32_t numChannels = 0;
    runa::PolyHandler* polyHandler = nullptr;
};

static_assert(sizeof(PrepareSpecs) == 8 + 4 + 4 + sizeof(void*), "PrepareSpecs layout is fixed");

} // namespace weavenet

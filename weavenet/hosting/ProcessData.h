#pragma once

#include <cstdint>

namespace runa
{
class RunaEvent;
}

namespace weavenet
{

/** What a host hands a node's process function: one pointer per channel (each
    already at the first sample of the block), the block's events (null when
    there are none) and the counts. The node processes the channels in place.
    A plain value owned by the caller for the duration of the call. */
struct ProcessData
{
    float** data = nullptr;
    runa::RunaEvent* events = nullptr;
    std::int32_t numSamples = 0;
    std::int32_t numEvents = 0;
    std::int32_t numChannels = 0;
};

} // namespace weavenet

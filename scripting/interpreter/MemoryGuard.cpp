#include "scripting/interpreter/MemoryGuard.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <limits>

namespace runa
{

bool MemoryGuard::canAllocate(std::uint64_t numBytes) noexcept
{
    // Below this the allocator is not asked: a failure would mean the process
    // is out of memory anyway.
    constexpr std::uint64_t askedFrom = 16u << 20;

    if (numBytes < askedFrom)
        return true;

    static const std::uint64_t physicalBytes =
        static_cast<std::uint64_t>(juce::jmax(0, juce::SystemStats::getMemorySizeInMegabytes())) << 20;

    if (physicalBytes != 0 && numBytes > physicalBytes)
        return false;

    if (numBytes > std::numeric_limits<std::size_t>::max())
        return false;

    // A block this large is mapped on demand: asking costs no more than the mapping.
    void* block = std::malloc(static_cast<std::size_t>(numBytes));

    if (block == nullptr)
        return false;

    std::free(block);
    return true;
}

bool MemoryGuard::canHoldArray(std::int64_t numElements, std::size_t elementSize) noexcept
{
    if (numElements <= 0)
        return true;

    // The toolkit grows an array to n + n / 2 + 8 elements, counted in an int.
    const auto grown = numElements + numElements / 2 + 8;

    if (grown > std::numeric_limits<int>::max())
        return false;

    return canAllocate(static_cast<std::uint64_t>(grown) * elementSize);
}

bool MemoryGuard::canHoldText(std::uint64_t numBytes) noexcept
{
    return numBytes <= maximumTextBytes && canAllocate(numBytes + 1);
}

} // namespace runa

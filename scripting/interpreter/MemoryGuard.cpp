#include "scripting/interpreter/MemoryGuard.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace runa
{

namespace memory_guard_helpers
{
// Below this canAllocate() does not ask the allocator: a failure would mean
// the process is out of memory anyway.
constexpr std::uint64_t askedFrom = 16u << 20;
} // namespace memory_guard_helpers

bool MemoryGuard::canAllocate(std::uint64_t numBytes) noexcept
{
    if (numBytes < memory_guard_helpers::askedFrom)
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

    if (numElements > std::numeric_limits<int>::max())
        return false;

    // The toolkit grows an array to n + n / 2 + 8 elements, counted in an int.
    const auto grown = numElements + numElements / 2 + 8;

    if (grown > std::numeric_limits<int>::max())
        return false;

    return canAllocate(static_cast<std::uint64_t>(grown) * elementSize);
}

bool MemoryGuard::checkArrayLayout() noexcept
{
    if (sizeof(juce::Array<juce::var>) != sizeof(ArrayLayout) ||
        sizeof(juce::Array<juce::NamedValueSet::NamedValue>) != sizeof(ArrayLayout))
        return false;

    auto layoutOf = [](const void* array)
    {
        ArrayLayout layout;
        std::memcpy(&layout, array, sizeof(layout));
        return layout;
    };

    // 5 elements asked for make 8 by the toolkit's rule, 100 make 152
    juce::Array<juce::var> a;
    a.ensureStorageAllocated(5);
    a.add(1);
    a.add(2);
    const auto small = layoutOf(&a);

    juce::Array<juce::NamedValueSet::NamedValue> b;
    b.ensureStorageAllocated(100);
    b.add({"a", 1});
    const auto large = layoutOf(&b);

    return small.elements == a.getRawDataPointer() && small.numAllocated == 8 && small.numUsed == 2 &&
           large.elements == b.getRawDataPointer() && large.numAllocated == 152 && large.numUsed == 1;
}

const bool MemoryGuard::arrayLayoutKnown = MemoryGuard::checkArrayLayout();

bool MemoryGuard::canReserve(std::uint64_t numBytes) noexcept
{
    // large blocks are asked for there, with the machine's memory in mind
    if (numBytes >= memory_guard_helpers::askedFrom)
        return canAllocate(numBytes);

    void* block = std::malloc(static_cast<std::size_t>(juce::jmax(static_cast<std::uint64_t>(1), numBytes)));

    if (block == nullptr)
        return false;

    std::free(block);
    return true;
}

bool MemoryGuard::hasRoom(int capacity, int size, std::int64_t numMore, std::size_t elementSize) noexcept
{
    if (numMore <= 0)
        return true;

    // an int counts the elements (and the sums below stay in range)
    if (numMore > std::numeric_limits<int>::max() - static_cast<std::int64_t>(size))
        return false;

    const auto needed = static_cast<std::int64_t>(size) + numMore;

    if (capacity >= 0 && needed <= capacity)
        return true;

    // Without the layout only the large blocks are asked for.
    if (capacity < 0)
        return canHoldArray(needed, elementSize);

    // The toolkit grows an array to n + n / 2 + 8 elements rounded down to
    // eights, counted in an int; a block of that very size is asked for, so
    // the one given back is the one the array gets.
    const auto grown = (needed + needed / 2 + 8) & ~static_cast<std::int64_t>(7);

    if (grown > std::numeric_limits<int>::max())
        return false;

    return canReserve(static_cast<std::uint64_t>(grown) * elementSize);
}

bool MemoryGuard::canHoldText(std::uint64_t numBytes) noexcept
{
    return numBytes <= maximumTextBytes && canAllocate(numBytes + 1);
}

} // namespace runa

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace runa
{

/** The room of a toolkit array (a juce::Array, a tree's children, an owned
    array) that a reader of outside data fills one element at a time.

    The toolkit grows its arrays by half again and goes on with a null block
    when the allocator refuses, so a large array crashes where memory is
    short. A reader reserves nothing for a count it has not read the
    elements of; it keeps an ArrayRoom beside a new array and calls
    beforeAdd() before each add. When the add makes the array grow, the block
    the toolkit grows it to is asked for first, and std::bad_alloc is thrown
    when it cannot be had. Nothing else may grow the array meanwhile. */
class ArrayRoom
{
public:
    explicit ArrayRoom(std::size_t elementSize) noexcept : elementSize(elementSize) {}

    /** Call before the array of numHeld elements takes one more; true when
        the add makes it grow (and the block was had). */
    bool beforeAdd(int numHeld)
    {
        if (numHeld < capacity)
            return false;

        const auto grown = grownCapacity(static_cast<std::int64_t>(numHeld) + 1);

        if (grown > std::numeric_limits<int>::max() || !canReserve(static_cast<std::uint64_t>(grown) * elementSize))
            throw std::bad_alloc();

        capacity = static_cast<int>(grown);
        return true;
    }

    /** The elements a toolkit array grows to when it must hold numNeeded. */
    static constexpr std::int64_t grownCapacity(std::int64_t numNeeded) noexcept
    {
        return (numNeeded + numNeeded / 2 + 8) & ~static_cast<std::int64_t>(7);
    }

    /** True when a block of that many bytes can be had now: it is asked for
        and given back, and is the one the next request of its size gets. */
    static bool canReserve(std::uint64_t numBytes) noexcept
    {
        if (numBytes > std::numeric_limits<std::size_t>::max())
            return false;

        void* block = std::malloc(numBytes == 0 ? 1 : static_cast<std::size_t>(numBytes));

        if (block == nullptr)
            return false;

        std::free(block);
        return true;
    }

private:
    std::size_t elementSize;
    int capacity = 0;
};

} // namespace runa

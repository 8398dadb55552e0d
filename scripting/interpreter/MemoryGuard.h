#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace runa
{

/** Tells whether a script's request for a large block of memory can be met,
    so that it ends in an error instead of a crash: the toolkit's containers
    do not report a failed allocation (they go on with a null block), and a
    block larger than the machine's memory would be taken by the system's
    out-of-memory killer once it is filled.

    canAllocate() takes small requests on trust; a large one must fit the
    machine's physical memory and be granted by the allocator. The growth of
    a toolkit container asks the allocator whatever its size (makeRoomIn()),
    since once memory runs out even a small block is refused.
*/
class MemoryGuard
{
public:
    /** True when a block of that many bytes can be allocated now. */
    static bool canAllocate(std::uint64_t numBytes) noexcept;

    /** True when a toolkit array can grow to that many elements of the size:
        the count (with the array's growth rule applied) stays in its int
        range and the block can be allocated. */
    static bool canHoldArray(std::int64_t numElements, std::size_t elementSize) noexcept;

    /** True when a block of that many bytes can be allocated now, asking the
        allocator whatever the size (canAllocate() takes small blocks on
        trust): for the growth of a toolkit container, which goes on with a
        null block when the allocator refuses. The block asked for is given
        back at once and is the one the next request of its size gets. */
    static bool canReserve(std::uint64_t numBytes) noexcept;

    /** Throws std::bad_alloc unless the toolkit array (a juce::Array without
        a lock, a NamedValueSet's values) can take that many more elements:
        when they make it grow, the block it grows to is asked for first
        (canReserve()). An array with room left costs a comparison. */
    template <typename ArrayType>
    static void makeRoomIn(const ArrayType& array, std::int64_t numMore = 1)
    {
        const int capacity = capacityOf(&array, sizeof(ArrayType));
        const int size = array.size();

        if (capacity >= 0 && numMore <= capacity - size)
            return;

        if (!hasRoom(capacity, size, numMore, sizeof(*array.begin())))
            throw std::bad_alloc();
    }

    /** Takes the elements past the first newSize out of the toolkit array,
        the last first, and then moves what is left into a smaller block when
        more than twice that is allocated, as the toolkit's removals do, but
        only when that block can be had: the toolkit goes on with a null
        block when the allocator refuses. */
    template <typename ArrayType>
    static void truncate(ArrayType& array, int newSize) noexcept
    {
        const int size = array.size();

        if (newSize < 0 || newSize >= size)
            return;

        const int capacity = capacityOf(&array, sizeof(ArrayType));

        if (capacity < 0)
        {
            array.removeRange(newSize, size - newSize);
            return;
        }

        using Element = std::remove_reference_t<decltype(*array.begin())>;
        auto* elements = array.begin();

        for (int i = size; --i >= newSize;)
            elements[i].~Element();

        ArrayLayout layout;
        std::memcpy(&layout, static_cast<const void*>(&array), sizeof(layout));
        layout.numUsed = newSize;
        std::memcpy(static_cast<void*>(&array), &layout, sizeof(layout));

        if (capacity > 2 * newSize && canReserve(static_cast<std::uint64_t>(newSize) * sizeof(Element)))
            array.minimiseStorageOverheads();
    }

    /** Throws std::bad_alloc unless a new toolkit array of that many
        elements of the size can be made (a copy of one). */
    static void makeRoomFor(std::int64_t numElements, std::size_t elementSize)
    {
        if (!hasRoom(0, 0, numElements, elementSize))
            throw std::bad_alloc();
    }

    /** The most bytes a text may hold: every count of its characters and
        bytes stays in the toolkit's int range. */
    static constexpr std::uint64_t maximumTextBytes = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

    /** True when a text of that many bytes (the end mark aside) may be made:
        it is no longer than maximumTextBytes and the block can be allocated.
        Every operation that makes a text asks this before it does. */
    static bool canHoldText(std::uint64_t numBytes) noexcept;

    /** The most elements a store past an array's end may make it hold when
        that fills a gap of undefined values: one statement such as
        a[200000000] = 1 would otherwise take gigabytes (a GB here, half as
        much again for the array's growth). Arrays grown by the script's own
        appends are not bound by it. */
    static constexpr int maximumElementsAfterAGap = 1 << 26;

    /** The text of the error raised when a request cannot be met. */
    static constexpr const char* errorMessage = "Out of memory";

private:
    /** What a juce::Array holds: its block, the elements allocated, the
        elements used. */
    struct ArrayLayout
    {
        const void* elements;
        int numAllocated;
        int numUsed;
    };

    /** True when the toolkit's arrays are laid out as ArrayLayout says
        (checked at start on arrays of its own). */
    static const bool arrayLayoutKnown;
    static bool checkArrayLayout() noexcept;

    /** The elements a toolkit array has room for, read from its layout (the
        toolkit offers no access to it), or -1 when the layout is not the
        expected one. */
    static int capacityOf(const void* array, std::size_t arraySize) noexcept
    {
        if (arraySize != sizeof(ArrayLayout) || !arrayLayoutKnown)
            return -1;

        ArrayLayout layout;
        std::memcpy(&layout, array, sizeof(layout));
        return layout.numAllocated;
    }

    static bool hasRoom(int capacity, int size, std::int64_t numMore, std::size_t elementSize) noexcept;
};

} // namespace runa

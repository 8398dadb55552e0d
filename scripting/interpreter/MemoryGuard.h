#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace runa
{

/** Tells whether a script's request for a large block of memory can be met,
    so that it ends in an error instead of a crash: the toolkit's containers
    do not report a failed allocation (they go on with a null block), and a
    block larger than the machine's memory would be taken by the system's
    out-of-memory killer once it is filled.

    Small requests are always allowed; a large one must fit the machine's
    physical memory and be granted by the allocator.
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

    /** The most bytes a text may hold: every count of its characters and
        bytes stays in the toolkit's int range. */
    static constexpr std::uint64_t maximumTextBytes = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

    /** True when a text of that many bytes (the end mark aside) may be made:
        it is no longer than maximumTextBytes and the block can be allocated.
        Every operation that makes a text asks this before it does. */
    static bool canHoldText(std::uint64_t numBytes) noexcept;

    /** The text of the error raised when a request cannot be met. */
    static constexpr const char* errorMessage = "Out of memory";
};

} // namespace runa

/*
 * Hands out zeroed, aligned blocks and keeps each in an owned array until the allocator goes;
 * failures are thrown as juce::String texts.
 */
#include "core/objects/Allocator.h"

#include <limits>

namespace runa::fixobj
{

bool Allocator::AlignedBlock::contains(const void* address) const noexcept
{
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(getStart());
    // The first test keeps the unsigned difference from wrapping, and comparing the difference
    // avoids computing start + size. A block of size 0 contains no address.
    return a >= start && a - start < size;
}

Allocator::~Allocator() = default;

int Allocator::checkedByteCount(std::int64_t totalBytes)
{
    if (totalBytes < 0)
        throw juce::String("Can't allocate a negative number of bytes");

    if (totalBytes > std::numeric_limits<int>::max())
        throw juce::String("Can't allocate " + juce::String(totalBytes) + " bytes: the limit is " +
                           juce::String(std::numeric_limits<int>::max()));

    return static_cast<int>(totalBytes);
}

std::uint8_t* Allocator::allocate(int numBytes)
{
    const auto size = static_cast<std::uint64_t>(checkedByteCount(numBytes));

    auto block = std::make_unique<AlignedBlock>();
    block->storage.reset(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size) + 16, 1)));

    if (block->storage == nullptr)
        throw juce::String("Can't allocate " + juce::String(numBytes) + " bytes");

    block->size = size;
    // An address 8 past a boundary gives an offset of 8, and an aligned one gives 16 rather than
    // 0, so the 16 extra bytes cover every case.
    block->alignmentOffset = 16 - reinterpret_cast<std::uintptr_t>(block->storage.get()) % 16;

    auto* start = block->getStart();
    blocks.add(block.release());
    return start;
}

bool Allocator::contains(const void* address) const noexcept
{
    for (const auto* b : blocks)
        if (b->contains(address))
            return true;

    return false;
}

} // namespace runa::fixobj

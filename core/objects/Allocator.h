#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace runa::fixobj
{

/** The memory of fixed-layout records: every allocation is its own zeroed
    block, 16-byte aligned, that never moves and lives until the allocator
    dies. The layout objects and records of one factory share the allocator
    by reference count, so a record's bytes stay valid while any of them
    exists. Not locked: one thread allocates at a time. */
class Allocator : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Allocator>;

    /** One block: the requested bytes plus 16, zeroed; the usable range
        starts 1 to 16 bytes in, on a 16-byte boundary. */
    struct AlignedBlock
    {
        struct FreeStorage
        {
            void operator()(std::uint8_t* p) const noexcept { std::free(p); }
        };

        std::unique_ptr<std::uint8_t, FreeStorage> storage;
        std::uint64_t size = 0;
        std::uint64_t alignmentOffset = 16;

        std::uint8_t* getStart() const noexcept { return storage.get() + alignmentOffset; }

        /** start <= address < start + size. */
        bool contains(const void* address) const noexcept;
    };

    Allocator() = default;
    ~Allocator() override;

    /** A new block of numBytes usable zero bytes (0 still makes a block).
        Throws the error text for a negative count or storage the system
        refuses; never hands out a block shorter than asked. */
    std::uint8_t* allocate(int numBytes);

    /** The byte count of a computed total (count x record size), thrown as
        an error text when it is negative or above the 32-bit limit. */
    static int checkedByteCount(std::int64_t totalBytes);

    /** True when the address lies in the usable range of a block. */
    bool contains(const void* address) const noexcept;

    int getNumBlocks() const noexcept { return blocks.size(); }

private:
    juce::OwnedArray<AlignedBlock> blocks;

    JUCE_DECLARE_NON_COPYABLE(Allocator)
};

} // namespace runa::fixobj

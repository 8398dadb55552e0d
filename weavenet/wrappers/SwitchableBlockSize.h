#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/wrappers/BlockSplitter.h"
#include "weavenet/wrappers/FrameProcessor.h"

#include <atomic>

namespace weavenet
{
namespace wrap
{

/** Runs the inner object in chunks of a size that may change while audio
    runs: 1 is one frame per sample (1 to 8 channels), 8 ... 512 chunks of
    that size. A block that finds the size being changed passes untouched. */
template <class T>
struct switchable_block_size
{
    void prepare(PrepareSpecs ps) { detail::prepareInner(obj, ps); }
    void reset() { obj.reset(); }
    void processFrame(FrameData& d) { obj.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) { obj.handleRunaEvent(e); }

    void process(ProcessData& d)
    {
        runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

        if (!sl.isLocked())
            return;

        const int size = blockSize.load(std::memory_order_relaxed);

        if (size == 1)
            processFrames(obj, d);
        else
            splitBlock(size, obj, d);
    }

    /** Stores a new size under the write lock; false when it was the size. */
    bool setBlockSize(int newSize)
    {
        if (newSize == blockSize.load(std::memory_order_relaxed))
            return false;

        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        blockSize.store(newSize, std::memory_order_relaxed);
        return true;
    }

    int getBlockSize() const noexcept { return blockSize.load(std::memory_order_relaxed); }

    std::atomic<int> blockSize{64};
    T obj;
    runa::ReadWriteSpinLock lock;
};

} // namespace wrap
} // namespace weavenet

#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace weavenet
{
namespace data
{

/** Holds back the calls of nodes that lock a data object's update bus while
    a host links them under the object's write lock.

    A delivery on the bus locks the bus first and its listeners then take the
    write lock, so a thread holding the write lock must not wait for the bus.
    A host opens a scope before it takes the write lock; nodes queue their bus
    calls with defer() while it is open, and the outermost scope of the thread
    runs them in order when it ends, after the lock was released. */
class DeferredBusCalls
{
public:
    DeferredBusCalls() noexcept : previous(getCurrent()) { getCurrent() = this; }

    ~DeferredBusCalls()
    {
        getCurrent() = previous;
        auto toRun = std::move(calls);

        if (previous != nullptr)
        {
            for (auto& f : toRun)
                previous->calls.push_back(std::move(f));

            return;
        }

        for (auto& f : toRun)
            f();
    }

    /** Whether a scope is open on the calling thread. */
    static bool isOpen() noexcept { return getCurrent() != nullptr; }

    /** Queues f in the calling thread's open scope; calls it at once when
        there is none. */
    static void defer(std::function<void()> f)
    {
        if (auto* s = getCurrent())
            s->calls.push_back(std::move(f));
        else
            f();
    }

private:
    static DeferredBusCalls*& getCurrent() noexcept
    {
        static thread_local DeferredBusCalls* current = nullptr;
        return current;
    }

    DeferredBusCalls* const previous;
    std::vector<std::function<void()>> calls;

    DeferredBusCalls(const DeferredBusCalls&) = delete;
    DeferredBusCalls& operator=(const DeferredBusCalls&) = delete;
};

} // namespace data
} // namespace weavenet

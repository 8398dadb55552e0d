#pragma once

// The test programs that check code for heap allocations link
// tests/AllocationCounting.cpp, which replaces the global allocation
// functions. They count or fail only on a thread that holds one of the scopes
// below, so other tests and threads are not affected.

namespace runa
{
namespace test
{

/** Counts the heap allocations and releases of the thread that makes it,
    while it lives. Read the counts on that thread (or after joining it). */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    long getNumAllocations() const noexcept { return numAllocations; }
    long getNumDeallocations() const noexcept { return numDeallocations; }

    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

private:
    friend struct AllocationCounting;

    ScopedAllocationCounter* previous;
    long numAllocations = 0;
    long numDeallocations = 0;
};

/** Makes every heap allocation of the calling thread throw std::bad_alloc
    (or return null for the nothrow forms) while it lives. */
class ScopedAllocationFailure
{
public:
    ScopedAllocationFailure() noexcept;
    ~ScopedAllocationFailure();

    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

private:
    bool wasFailing;
};

} // namespace test
} // namespace runa

#pragma once

// The product test program's global allocation functions (defined in
// EngineAllocationTest.cpp) count and fail allocations per thread on request.

namespace quarnorvel
{
namespace test
{

/** Counts the heap allocations of the calling thread while it lives. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    long count() const;

    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;
};

/** Makes every heap allocation of the calling thread throw std::bad_alloc
    (or return null for the nothrow forms) while it lives. */
class ScopedAllocationFailure
{
public:
    ScopedAllocationFailure();
    ~ScopedAllocationFailure();

    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

} // namespace test
} // namespace quarnorvel

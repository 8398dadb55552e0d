#pragma once

// The test programs that check code for heap allocations link
// tests/AllocationCounting.cpp, which replaces the global allocation
// functions. They count or fail only on a thread that holds one of the scopes
// below, so other tests and threads are not affected.
//
// Outside sanitizer builds the C allocation functions (malloc, calloc, a
// growing realloc, aligned_alloc, posix_memalign, memalign) are counted too,
// since juce::HeapBlock and juce::Array allocate through them. Sanitizers
// replace malloc themselves, so there only operator new is counted. The same
// programs count blocking locks (ScopedLockCounter) outside sanitizer builds.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUNA_TEST_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RUNA_TEST_COUNTS_MALLOC 0
#endif
#endif

#ifndef RUNA_TEST_COUNTS_MALLOC
#define RUNA_TEST_COUNTS_MALLOC 1
#endif

namespace runa
{
namespace test
{

/** Counts the heap allocations and releases of the thread that makes it,
    while it lives. Read the counts on that thread (or after joining it).
    Releases are counted for operator delete only, not for free(). */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    // Out of line: the compiler takes malloc for a call that changes no
    // memory of ours, and would otherwise reuse a count read before it.
    long getNumAllocations() const noexcept;
    long getNumDeallocations() const noexcept;

    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

private:
    friend struct AllocationCounting;

    ScopedAllocationCounter* previous;
    long numAllocations = 0;
    long numDeallocations = 0;
};

/** Counts the blocking lock calls of the thread that makes it, while it
    lives: pthread mutexes (std::mutex, juce::CriticalSection, the standard
    library's lock of atomic shared pointers) and read-write locks. Try-locks
    and spin locks are not counted. Outside sanitizer builds only (the
    sanitizers intercept these functions themselves); isActive() says
    whether locks are counted in this build. */
class ScopedLockCounter
{
public:
    ScopedLockCounter() noexcept;
    ~ScopedLockCounter();

    long getNumLocks() const noexcept;

    /** Of those, the ones that found the lock taken and had to wait. */
    long getNumWaits() const noexcept;

    static constexpr bool isActive() noexcept { return RUNA_TEST_COUNTS_MALLOC != 0; }

    ScopedLockCounter(const ScopedLockCounter&) = delete;
    ScopedLockCounter& operator=(const ScopedLockCounter&) = delete;

private:
    friend struct AllocationCounting;

    ScopedLockCounter* previous;
    long numLocks = 0;
    long numWaits = 0;
};

/** Makes every operator new of the calling thread throw std::bad_alloc
    (or return null for the nothrow forms) while it lives. The C allocation
    functions keep working. */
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

#pragma once

// Test programs that check a thread for blocking lock calls link
// tests/LockProbe.cpp, which puts itself in front of the C library's mutex,
// read-write lock, condition and semaphore waits. Only the thread that holds
// a probe is counted; try-locks are not counted. Sanitizers intercept the
// same functions, so their builds count nothing.

#include "tests/AllocationCounting.h"

namespace runa
{
namespace test
{

/** Counts the blocking lock and wait calls of the thread that makes it, and
    how many of them had to wait for another thread. */
class ScopedLockProbe
{
public:
    ScopedLockProbe() noexcept;
    ~ScopedLockProbe();

    /** Calls that may block: mutex locks, read and write locks, condition and
        semaphore waits. */
    long getNumBlockingCalls() const noexcept;

    /** Of those, the ones that found the lock taken. */
    long getNumWaits() const noexcept;

    /** Whether this build counts at all. */
    static bool isActive() noexcept { return RUNA_TEST_COUNTS_MALLOC != 0; }

    ScopedLockProbe(const ScopedLockProbe&) = delete;
    ScopedLockProbe& operator=(const ScopedLockProbe&) = delete;

private:
    friend struct LockProbing;

    ScopedLockProbe* previous;
    long numBlockingCalls = 0;
    long numWaits = 0;
};

} // namespace test
} // namespace runa

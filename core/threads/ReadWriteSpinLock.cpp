/*
 * Lets many readers or one writer in by spinning on three atomics. A reader holds flag just long
 * enough to raise numReaders, while a writer first claims writer with its thread number, then
 * takes flag and keeps it until exitWrite(), which shuts new readers out. The enter methods return
 * whether something was taken, and the scoped classes release only in that case, so nested scopes
 * of the writing thread leave the outer lock alone.
 */
#include "core/threads/ReadWriteSpinLock.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace runa
{

namespace
{
inline void pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

inline void pause(int n) noexcept
{
    for (int i = 0; i < n; ++i)
        pause();
}

std::atomic<int> threadCounter{0};
} // namespace

int ReadWriteSpinLock::getCurrentThreadNumber() noexcept
{
    // small, non-zero and never reused while the process runs
    thread_local const int number = ++threadCounter;
    return number;
}

bool ReadWriteSpinLock::holdsWriteLock() const noexcept
{
    // Only the calling thread ever stores its own number here, so the answer cannot change under
    // it.
    return writer.load() == getCurrentThreadNumber();
}

void ReadWriteSpinLock::takeFlag() noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        if (flag.exchange(1, std::memory_order_acquire) == 0)
            return;
    }

    for (int i = 0; i < 10; ++i)
    {
        if (flag.exchange(1, std::memory_order_acquire) == 0)
            return;

        pause();
    }

    while (flag.exchange(1, std::memory_order_acquire) != 0)
        pause(10);
}

// Makes 15 checks with growing pauses; if readers remain, a bounded call then gives up with false,
// while an unbounded one spins on.
bool ReadWriteSpinLock::waitForReaders(bool bounded) noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        if (numReaders.load(std::memory_order_acquire) == 0)
            return true;
    }

    for (int i = 0; i < 10; ++i)
    {
        if (numReaders.load(std::memory_order_acquire) == 0)
            return true;

        pause();
    }

    if (bounded)
        return false;

    while (numReaders.load(std::memory_order_acquire) != 0)
        pause(10);

    return true;
}

bool ReadWriteSpinLock::enterRead() noexcept
{
    if (!enabled || holdsWriteLock())
        return false;

    takeFlag();
    // Relaxed is enough, since releasing the flag publishes the count to the writer that takes it
    // next.
    numReaders.fetch_add(1, std::memory_order_relaxed);
    flag.store(0, std::memory_order_release);
    return true;
}

void ReadWriteSpinLock::exitRead() noexcept
{
    // The release pairs with the acquire loads in waitForReaders(), so the reader's accesses are
    // finished before the writer goes on.
    numReaders.fetch_sub(1, std::memory_order_release);
}

bool ReadWriteSpinLock::tryEnterRead() noexcept
{
    if (flag.exchange(1, std::memory_order_acquire) != 0)
        return false;

    numReaders.fetch_add(1, std::memory_order_relaxed);
    flag.store(0, std::memory_order_release);
    return true;
}

bool ReadWriteSpinLock::enterWrite() noexcept
{
    if (!enabled)
        return false;

    const int me = getCurrentThreadNumber();

    if (writer.load() == me)
        return false;

    for (int tries = 0;; ++tries)
    {
        // Set afresh on each try, because a failed exchange overwrites it with the value found.
        int expected = 0;

        if (writer.compare_exchange_weak(expected, me))
            break;

        if (tries < 16)
            pause();
        else
            std::this_thread::yield();
    }

    // Give the readers inside a moment to leave, then close the door: with
    // readers streaming in, an unbounded wait here could starve the writer.
    waitForReaders(true);
    takeFlag();
    // With the flag held the count can only fall, so this wait ends once the readers already
    // inside have left.
    waitForReaders(false);
    return true;
}

void ReadWriteSpinLock::exitWrite() noexcept
{
    flag.store(0, std::memory_order_release);
    writer.store(0);
}

ReadWriteSpinLock::ScopedTryReadLock::ScopedTryReadLock(ReadWriteSpinLock& l) noexcept : lock(l)
{
    if (!lock.enabled)
    {
        mayRead = true;
        return;
    }

    tookSlot = lock.tryEnterRead();
    // The writing thread fails the attempt on its own flag, yet may still read.
    mayRead = tookSlot || lock.holdsWriteLock();
}

ReadWriteSpinLock::ScopedWriteLock::ScopedWriteLock(ReadWriteSpinLock& l, bool shouldLock) noexcept : lock(l)
{
    if (shouldLock)
    {
        locked = lock.enterWrite();
    }
    else
    {
        markedUnguarded = true;
        lock.unguardedWrite = true;
    }
}

ReadWriteSpinLock::ScopedWriteLock::~ScopedWriteLock()
{
    if (locked)
        lock.exitWrite();

    if (markedUnguarded)
        lock.unguardedWrite = false;
}

} // namespace runa

#pragma once

#include <atomic>

namespace runa
{

/** A re-entrant spin read-write lock for data that the audio thread reads
    while other threads write it.

    Readers count themselves while holding the spin flag for a moment; a
    writer records its thread, waits until no reader is inside and keeps the
    flag until it leaves, so no new reader can enter. The writing thread may
    open further write scopes and may read without counting.

    Two nestings deadlock and must be avoided: a reader that asks for the
    write side, and a reader that reads again while a writer of another
    thread waits.

    A disabled lock takes nothing; switch it only while nobody holds it.
*/
class ReadWriteSpinLock
{
public:
    ReadWriteSpinLock() = default;

    /** Blocks until a reader slot is taken and answers true; answers false and
        takes nothing when the lock is disabled or the calling thread is the
        writer (it may then read without the lock). */
    bool enterRead() noexcept;

    /** Releases a reader slot taken by enterRead() or tryEnterRead(). */
    void exitRead() noexcept;

    /** One attempt at a reader slot that never waits; true when taken. */
    bool tryEnterRead() noexcept;

    /** Blocks until the calling thread is the writer and no reader is inside;
        answers false and takes nothing when the lock is disabled or the
        calling thread already is the writer. */
    bool enterWrite() noexcept;

    /** Releases the write side taken by enterWrite(). */
    void exitWrite() noexcept;

    /** Whether the calling thread holds the write side. */
    bool holdsWriteLock() const noexcept;

    void setEnabled(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    /** A reader slot for the scope, waiting as long as it takes. */
    class ScopedReadLock
    {
    public:
        explicit ScopedReadLock(ReadWriteSpinLock& l) noexcept : lock(l), locked(l.enterRead()) {}

        ~ScopedReadLock()
        {
            if (locked)
                lock.exitRead();
        }

    private:
        ReadWriteSpinLock& lock;
        const bool locked;

        ScopedReadLock(const ScopedReadLock&) = delete;
        ScopedReadLock& operator=(const ScopedReadLock&) = delete;
    };

    /** One attempt at a reader slot. isLocked() tells whether the guarded read
        may run: the slot was taken, the lock is disabled or the calling thread
        is the writer. */
    class ScopedTryReadLock
    {
    public:
        explicit ScopedTryReadLock(ReadWriteSpinLock& l) noexcept;

        ~ScopedTryReadLock()
        {
            if (tookSlot)
                lock.exitRead();
        }

        bool isLocked() const noexcept { return mayRead; }

    private:
        ReadWriteSpinLock& lock;
        bool tookSlot = false;
        bool mayRead = false;

        ScopedTryReadLock(const ScopedTryReadLock&) = delete;
        ScopedTryReadLock& operator=(const ScopedTryReadLock&) = delete;
    };

    /** The write side for the scope. With shouldLock false nothing is taken
        and the write only counts as unguarded while the scope lives. */
    class ScopedWriteLock
    {
    public:
        explicit ScopedWriteLock(ReadWriteSpinLock& l, bool shouldLock = true) noexcept;
        ~ScopedWriteLock();

    private:
        ReadWriteSpinLock& lock;
        bool locked = false;
        bool markedUnguarded = false;

        ScopedWriteLock(const ScopedWriteLock&) = delete;
        ScopedWriteLock& operator=(const ScopedWriteLock&) = delete;
    };

private:
    static int getCurrentThreadNumber() noexcept;

    void takeFlag() noexcept;
    bool waitForReaders(bool bounded) noexcept;

    std::atomic<int> flag{0};
    std::atomic<int> numReaders{0};
    std::atomic<int> writer{0};
    bool enabled = true;
    std::atomic<bool> unguardedWrite{false};

    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;
};

} // namespace runa

/*
 * Checks that the lock lets its writer re-enter, lets readers share, keeps writers apart and takes
 * nothing when disabled. The tests with helper threads order their steps through atomic flags: a
 * thread raises one when it has reached a known point, and the test thread probes the lock before
 * letting it go on. The last two tests instead put load on plain integers, which come out wrong if
 * the exclusion fails.
 */
#include "core/threads/ReadWriteSpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using namespace std::chrono_literals;

// Spins until flag is set; the waits in these tests never decide a result by
// their length.
void waitFor(const std::atomic<bool>& flag)
{
    // Yielding lets the awaited thread run even on a single core. A flag that stays unset hangs
    // the test instead of failing it.
    while (!flag.load())
        std::this_thread::yield();
}

TEST(ReadWriteSpinLock, WriterMayWriteAndReadAgain)
{
    ReadWriteSpinLock lock;
    EXPECT_FALSE(lock.holdsWriteLock());

    {
        ReadWriteSpinLock::ScopedWriteLock outer(lock);
        EXPECT_TRUE(lock.holdsWriteLock());

        {
            ReadWriteSpinLock::ScopedWriteLock inner(lock);
            EXPECT_TRUE(lock.holdsWriteLock());

            // the writer reads without counting
            EXPECT_FALSE(lock.enterRead());

            // isLocked() says that reading is allowed, not that a reader was counted: it is true
            // here although enterRead() has just returned false.
            ReadWriteSpinLock::ScopedTryReadLock tryRead(lock);
            EXPECT_TRUE(tryRead.isLocked());

            // This would hang if a blocking read waited for the writer to leave, since the writer
            // is this same thread.
            ReadWriteSpinLock::ScopedReadLock read(lock);
        }

        // leaving the inner scope keeps the outer one
        EXPECT_TRUE(lock.holdsWriteLock());
    }

    EXPECT_FALSE(lock.holdsWriteLock());

    ReadWriteSpinLock::ScopedTryReadLock afterwards(lock);
    EXPECT_TRUE(afterwards.isLocked());
}

TEST(ReadWriteSpinLock, ReadersShareTheLock)
{
    ReadWriteSpinLock lock;
    std::atomic<bool> firstIn{false}, secondIn{false}, release{false};

    std::thread first(
        [&]
        {
            ReadWriteSpinLock::ScopedReadLock sl(lock);
            firstIn = true;
            waitFor(release);
        });

    // The first reader must be inside before the second starts. If readers excluded each other,
    // the wait for secondIn would not end.
    waitFor(firstIn);

    std::thread second(
        [&]
        {
            ReadWriteSpinLock::ScopedReadLock sl(lock);
            secondIn = true;
            waitFor(release);
        });

    waitFor(secondIn);

    ReadWriteSpinLock::ScopedTryReadLock third(lock);
    EXPECT_TRUE(third.isLocked());

    // Both readers stay in their scopes until this is set, so it has to come before the joins.
    release = true;
    first.join();
    second.join();
}

TEST(ReadWriteSpinLock, TryReadGivesUpAtOnceWhileAnotherThreadWrites)
{
    ReadWriteSpinLock lock;
    std::atomic<bool> writing{false}, release{false};

    std::thread writer(
        [&]
        {
            ReadWriteSpinLock::ScopedWriteLock sl(lock);
            writing = true;
            waitFor(release);
        });

    waitFor(writing);

    for (int i = 0; i < 100; ++i)
    {
        ReadWriteSpinLock::ScopedTryReadLock sl(lock);
        EXPECT_FALSE(sl.isLocked());
        EXPECT_FALSE(lock.tryEnterRead());
    }

    // The answer concerns the calling thread: another thread is writing at this moment, yet it is
    // false here.
    EXPECT_FALSE(lock.holdsWriteLock());

    release = true;
    writer.join();

    ReadWriteSpinLock::ScopedTryReadLock sl(lock);
    EXPECT_TRUE(sl.isLocked());
}

TEST(ReadWriteSpinLock, WriterWaitsForReadersToLeave)
{
    ReadWriteSpinLock lock;
    std::atomic<bool> writerStarted{false}, writerIn{false};

    // On a free lock this counts a reader, which the exitRead() below has to balance.
    lock.enterRead();

    std::thread writer(
        [&]
        {
            writerStarted = true;
            ReadWriteSpinLock::ScopedWriteLock sl(lock);
            writerIn = true;
        });

    waitFor(writerStarted);
    // writerStarted is raised before the lock is tried, so the pause gives the writer time to
    // reach it. A slow machine can make this check miss a fault, but not fail wrongly.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(writerIn.load());

    // Joining first would deadlock, as the writer waits for this reader to leave.
    lock.exitRead();
    writer.join();
    EXPECT_TRUE(writerIn.load());
}

TEST(ReadWriteSpinLock, DisabledLockAndUnconditionalScopesTakeNothing)
{
    ReadWriteSpinLock lock;

    {
        // With false the scope leaves the lock free even while it lives; otherwise the other
        // thread could not get in and the join would hang.
        ReadWriteSpinLock::ScopedWriteLock notTaken(lock, false);
        EXPECT_FALSE(lock.holdsWriteLock());

        std::atomic<bool> otherWrote{false};
        std::thread other(
            [&]
            {
                ReadWriteSpinLock::ScopedWriteLock sl(lock);
                otherWrote = true;
            });
        other.join();
        EXPECT_TRUE(otherWrote.load());
    }

    lock.setEnabled(false);
    EXPECT_FALSE(lock.isEnabled());

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        EXPECT_FALSE(lock.holdsWriteLock());
        // A disabled lock answers as it does to its own writer: enterRead() is false because
        // nothing was counted, and a try-read still reports success.
        EXPECT_FALSE(lock.enterRead());

        ReadWriteSpinLock::ScopedTryReadLock tryRead(lock);
        EXPECT_TRUE(tryRead.isLocked());
    }
}

// Writers exclude each other: a plain counter under the write side ends at
// the sum of all increments.
TEST(ReadWriteSpinLock, WritersAreExclusive)
{
    ReadWriteSpinLock lock;
    // Not atomic on purpose of the check: overlapping increments would lose some and end below 4 *
    // 20000 = 80000.
    int counter = 0;
    constexpr int numThreads = 4;
    constexpr int perThread = 20000;

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    ReadWriteSpinLock::ScopedWriteLock sl(lock);
                    ++counter;
                }
            });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(counter, numThreads * perThread);
}

// Many readers (blocking and try-readers) and one writer that keeps two plain
// values equal: no reader may see them differ.
TEST(ReadWriteSpinLock, StressManyReadersOneWriter)
{
    ReadWriteSpinLock lock;
    long long a = 0, b = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> tornReads{0};
    std::atomic<long long> reads{0}, skipped{0};

    constexpr int numReaders = 8;
    std::vector<std::thread> readers;

    for (int r = 0; r < numReaders; ++r)
    {
        // Even r block and odd r only try, which gives four readers of each kind. r is copied
        // because the loop variable moves on while the threads run.
        readers.emplace_back(
            [&, r]
            {
                while (!stop.load())
                {
                    if (r % 2 == 0)
                    {
                        ReadWriteSpinLock::ScopedReadLock sl(lock);

                        if (a != b)
                            ++tornReads;

                        ++reads;
                    }
                    else
                    {
                        ReadWriteSpinLock::ScopedTryReadLock sl(lock);

                        if (!sl.isLocked())
                        {
                            ++skipped;
                            continue;
                        }

                        if (a != b)
                            ++tornReads;

                        ++reads;
                    }
                }
            });
    }

    constexpr int numWrites = 20000;

    for (int i = 0; i < numWrites; ++i)
    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        ++a;

        // Here a is one ahead of b. Yielding at every hundredth write, 200 times in all, gives
        // readers a longer chance to catch the pair unequal.
        if (i % 100 == 0)
            std::this_thread::yield();

        ++b;
    }

    // on a loaded machine the readers may not have run yet
    while (reads.load() == 0)
        std::this_thread::yield();

    stop = true;

    for (auto& t : readers)
        t.join();

    EXPECT_EQ(tornReads.load(), 0);
    // Plain reads are fine now: this thread was the writer and the readers have been joined.
    EXPECT_EQ(a, numWrites);
    EXPECT_EQ(b, numWrites);
    EXPECT_GT(reads.load(), 0);
}

} // namespace
} // namespace runa

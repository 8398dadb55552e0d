// The lock functions the probe sees first (see LockProbe.h).

#include "tests/LockProbe.h"

#include <pthread.h>
#include <semaphore.h>

#include <cstring>

#if RUNA_TEST_COUNTS_MALLOC
#include <dlfcn.h>

namespace
{
/** The C library's function of the name (the dynamic loader locks with its
    own primitives, so looking it up does not come back here). */
template <typename F>
F next(const char* name)
{
    // The memcpy below copies sizeof(f) bytes out of a void pointer, so both kinds of pointer must
    // have the same size.
    static_assert(sizeof(F) == sizeof(void*), "a function pointer");
    F f;
    // RTLD_NEXT starts the search after the object this code is in. A plain lookup could find the
    // replacements defined below, which would then call themselves without end.
    void* p = dlsym(RTLD_NEXT, name);
    std::memcpy(&f, &p, sizeof(f));
    return f;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);

// These pointers are filled in during dynamic initialisation and are null until then. Other static
// constructors may lock earlier, which is why each helper below tests its pointer first.
const MutexFn realMutexLock = next<MutexFn>("pthread_mutex_lock");
const MutexFn realMutexTryLock = next<MutexFn>("pthread_mutex_trylock");
const RwFn realReadLock = next<RwFn>("pthread_rwlock_rdlock");
const RwFn realWriteLock = next<RwFn>("pthread_rwlock_wrlock");
const RwFn realTryReadLock = next<RwFn>("pthread_rwlock_tryrdlock");
const RwFn realTryWriteLock = next<RwFn>("pthread_rwlock_trywrlock");
/** Before static initialisation has run, the function is looked up at each call. */
int lockMutex(pthread_mutex_t* m)
{
    return (realMutexLock != nullptr ? realMutexLock : next<MutexFn>("pthread_mutex_lock"))(m);
}

int tryMutex(pthread_mutex_t* m)
{
    return (realMutexTryLock != nullptr ? realMutexTryLock : next<MutexFn>("pthread_mutex_trylock"))(m);
}

int lockRead(pthread_rwlock_t* l)
{
    return (realReadLock != nullptr ? realReadLock : next<RwFn>("pthread_rwlock_rdlock"))(l);
}

int lockWrite(pthread_rwlock_t* l)
{
    return (realWriteLock != nullptr ? realWriteLock : next<RwFn>("pthread_rwlock_wrlock"))(l);
}

int tryRead(pthread_rwlock_t* l)
{
    return (realTryReadLock != nullptr ? realTryReadLock : next<RwFn>("pthread_rwlock_tryrdlock"))(l);
}

int tryWrite(pthread_rwlock_t* l)
{
    return (realTryWriteLock != nullptr ? realTryWriteLock : next<RwFn>("pthread_rwlock_trywrlock"))(l);
}
} // namespace
#endif

namespace runa
{
namespace test
{

struct LockProbing
{
    // The innermost live probe of the current thread, or null when the thread holds none.
    static thread_local ScopedLockProbe* probe;

    static void count(bool waited) noexcept
    {
        // Only the innermost probe is counted up; a nested probe's calls are not added to the
        // outer one when it ends.
        if (auto* p = probe)
        {
            ++p->numBlockingCalls;

            if (waited)
                ++p->numWaits;
        }
    }
};

thread_local ScopedLockProbe* LockProbing::probe = nullptr;

// Probes form a stack for each thread through previous, so they must be destroyed on the thread
// that made them, in reverse order.
ScopedLockProbe::ScopedLockProbe() noexcept : previous(LockProbing::probe)
{
    LockProbing::probe = this;
}

ScopedLockProbe::~ScopedLockProbe()
{
    LockProbing::probe = previous;
}

long ScopedLockProbe::getNumBlockingCalls() const noexcept
{
    return numBlockingCalls;
}

long ScopedLockProbe::getNumWaits() const noexcept
{
    return numWaits;
}

} // namespace test
} // namespace runa

#if RUNA_TEST_COUNTS_MALLOC
using runa::test::LockProbing;

extern "C"
{
    // the allocation counter's lock count (tests/AllocationCounting.cpp)
    void runa_test_count_lock() noexcept;

    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        // Told before the probe is looked at, so the allocation counter hears of the call whether
        // or not this thread has a probe.
        runa_test_count_lock();

        if (LockProbing::probe == nullptr)
            return lockMutex(m);

        // A successful try already holds the mutex, so 0 is returned without locking again. Any
        // other result counts as a wait, and the real lock then blocks or reports the error.
        const bool free = tryMutex(m) == 0;
        LockProbing::count(!free);
        return free ? 0 : lockMutex(m);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        runa_test_count_lock();

        if (LockProbing::probe == nullptr)
            return lockRead(l);

        // A lock that other readers share can still be taken by the try, and then it counts as a
        // call but not as a wait.
        const bool free = tryRead(l) == 0;
        LockProbing::count(!free);
        return free ? 0 : lockRead(l);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        runa_test_count_lock();

        if (LockProbing::probe == nullptr)
            return lockWrite(l);

        // Here a holder of either kind, reader or writer, makes the try fail and the call count as
        // a wait.
        const bool free = tryWrite(l) == 0;
        LockProbing::count(!free);
        return free ? 0 : lockWrite(l);
    }

} // extern "C"
#endif

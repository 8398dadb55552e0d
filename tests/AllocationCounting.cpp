// The replaced global allocation functions of the test programs that check
// for heap allocations (see AllocationCounting.h).

#include "tests/AllocationCounting.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if RUNA_TEST_COUNTS_MALLOC
#include <malloc.h>
#include <pthread.h>

// glibc's own allocator, which the C allocation functions below forward to.
extern "C"
{
    // Calling these names instead of malloc and its family keeps the replacements below from
    // calling themselves without end.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);

    // glibc's lock functions under their old internal names, which the
    // counting replacements below forward to
    int runa_libc_mutex_lock(pthread_mutex_t*);
    int runa_libc_mutex_trylock(pthread_mutex_t*);
    int runa_libc_rwlock_rdlock(pthread_rwlock_t*);
    int runa_libc_rwlock_tryrdlock(pthread_rwlock_t*);
    int runa_libc_rwlock_wrlock(pthread_rwlock_t*);
    int runa_libc_rwlock_trywrlock(pthread_rwlock_t*);
}

// Each directive ties a local name to a versioned glibc symbol. The plain pthread names are
// defined by this program further down, so forwarding to those would recurse.
__asm__(".symver runa_libc_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver runa_libc_mutex_trylock, __pthread_mutex_trylock@GLIBC_2.2.5");
__asm__(".symver runa_libc_rwlock_rdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver runa_libc_rwlock_tryrdlock, __pthread_rwlock_tryrdlock@GLIBC_2.2.5");
__asm__(".symver runa_libc_rwlock_wrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");
__asm__(".symver runa_libc_rwlock_trywrlock, __pthread_rwlock_trywrlock@GLIBC_2.2.5");
#endif

namespace runa
{
namespace test
{

// Holds the per-thread state and the shared steps behind the replaced functions. The scoped
// classes set the pointers and flags; the replacements read them on each call, and a null pointer
// means that nothing is counted.
struct AllocationCounting
{
    // Being thread-local, a counter sees only the calls of the thread that created it; work done
    // on other threads meanwhile leaves it unchanged.
    static thread_local ScopedAllocationCounter* counter;
    static thread_local ScopedLockCounter* lockCounter;
    static thread_local bool failing;

    /** Takes a lock; on a counting thread it tries first, so that the
        counter knows whether the call had to wait. */
    template <typename Lock, typename Try, typename L>
    static int countLock(Lock lock, Try tryLock, L* l) noexcept
    {
        auto* c = lockCounter;

        if (c == nullptr)
            return lock(l);

        // A free lock adds one lock and no wait. If another thread holds it, the try fails, so the
        // same call adds one lock and one wait and then blocks in the real function.
        ++c->numLocks;

        if (tryLock(l) == 0)
            return 0;

        ++c->numWaits;
        // A try that fails for a reason other than contention also lands here, and the caller gets
        // the real function's own result.
        return lock(l);
    }

    // Set while one of the C allocation functions runs, so that whatever it
    // calls back into is not counted twice.
    static thread_local bool inCAllocation;

    // Goes straight to glibc when malloc is replaced too; through the replacement, one operator
    // new would be counted twice, once in allocate and once in countC.
    static void* systemMalloc(std::size_t n) noexcept
    {
#if RUNA_TEST_COUNTS_MALLOC
        return __libc_malloc(n);
#else
        return std::malloc(n);
#endif
    }

    static void* systemAlignedAlloc(std::size_t alignment, std::size_t n) noexcept
    {
#if RUNA_TEST_COUNTS_MALLOC
        return __libc_memalign(alignment, n);
#else
        return std::aligned_alloc(alignment, n);
#endif
    }

    /** Counts one C allocation (unless nested in another) and runs it. */
    template <typename F>
    static void* countC(F&& f) noexcept
    {
        // A nested call returns here without touching the flag, so only the outermost call clears
        // it and the nested ones stay uncounted.
        if (inCAllocation)
            return f();

        inCAllocation = true;

        // Counting comes before the call, so a request that the allocator refuses is counted as
        // well.
        if (counter != nullptr)
            ++counter->numAllocations;

        auto* p = f();
        inCAllocation = false;
        return p;
    }

    // Backs the plain forms of operator new. The attempt is counted before the forced failure is
    // checked, so a refused request still shows in the counter.
    static void* allocate(std::size_t n)
    {
        if (counter != nullptr)
            ++counter->numAllocations;

        if (failing)
            throw std::bad_alloc();

        // Zero bytes are asked for as one, because malloc may answer zero with null, which would
        // be taken for a failure, while operator new has to return a non-null pointer.
        if (auto* p = systemMalloc(n == 0 ? 1 : n))
            return p;

        throw std::bad_alloc();
    }

    static void* allocateAligned(std::size_t n, std::align_val_t a)
    {
        if (counter != nullptr)
            ++counter->numAllocations;

        if (failing)
            throw std::bad_alloc();

        const auto alignment = static_cast<std::size_t>(a);
        // Rounds the size up to a multiple of the alignment, as aligned_alloc expects. With
        // alignment 16, 20 bytes give (20 + 15) / 16 * 16 = 32, 64 stay 64, and 0 is first raised
        // to 1 and gives 16.
        const std::size_t size = ((n == 0 ? 1 : n) + alignment - 1) / alignment * alignment;

        if (auto* p = systemAlignedAlloc(alignment, size))
            return p;

        throw std::bad_alloc();
    }

    // Serves plain and aligned blocks alike, since free accepts both. Deleting null is not
    // counted, and neither is a direct call of free, so with malloc counting on, the two totals of
    // a counter need not match.
    static void release(void* p) noexcept
    {
        if (p != nullptr && counter != nullptr)
            ++counter->numDeallocations;

        std::free(p);
    }

    // Turns the exception of the throwing forms into the null result that the nothrow forms
    // promise; a forced failure therefore reaches their callers as null.
    template <typename F>
    static void* orNull(F&& f) noexcept
    {
        try
        {
            return f();
        }
        catch (...)
        {
            return nullptr;
        }
    }
};

// Constant initial values mean that no initialiser has to run on first use, which matters because
// malloc itself reads these variables.
thread_local ScopedAllocationCounter* AllocationCounting::counter = nullptr;
thread_local ScopedLockCounter* AllocationCounting::lockCounter = nullptr;
thread_local bool AllocationCounting::failing = false;
thread_local bool AllocationCounting::inCAllocation = false;

// Remembers the counter that was active before, so that scopes can nest. They must end in reverse
// order on the thread that created them.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : previous(AllocationCounting::counter)
{
    AllocationCounting::counter = this;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // The outer counter resumes with its own total; what the inner one counted is not added to it.
    AllocationCounting::counter = previous;
}

long ScopedAllocationCounter::getNumAllocations() const noexcept
{
    return numAllocations;
}

long ScopedAllocationCounter::getNumDeallocations() const noexcept
{
    return numDeallocations;
}

// Nests in the same way as the allocation counter. Its numbers rise only in builds with
// RUNA_TEST_COUNTS_MALLOC, as the lock replacements that feed it are compiled only there.
ScopedLockCounter::ScopedLockCounter() noexcept : previous(AllocationCounting::lockCounter)
{
    AllocationCounting::lockCounter = this;
}

ScopedLockCounter::~ScopedLockCounter()
{
    AllocationCounting::lockCounter = previous;
}

long ScopedLockCounter::getNumLocks() const noexcept
{
    return numLocks;
}

long ScopedLockCounter::getNumWaits() const noexcept
{
    return numWaits;
}

// Makes the operator new forms fail on this thread. The C functions do not look at the flag, so
// malloc still succeeds meanwhile.
ScopedAllocationFailure::ScopedAllocationFailure() noexcept : wasFailing(AllocationCounting::failing)
{
    AllocationCounting::failing = true;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    // Restoring the earlier value instead of clearing the flag keeps an enclosing failure scope in
    // force.
    AllocationCounting::failing = wasFailing;
}

} // namespace test
} // namespace runa

using runa::test::AllocationCounting;

#if RUNA_TEST_COUNTS_MALLOC
// visible to the shared libraries, whose calls (libstdc++'s lock of atomic
// shared pointers) come here through the program's exported symbols
extern "C"
{
    // Only the blocking lock calls are replaced, so a direct pthread_mutex_trylock by the program
    // is not counted.
    __attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m) noexcept
    {
        return AllocationCounting::countLock(runa_libc_mutex_lock, runa_libc_mutex_trylock, m);
    }

    __attribute__((visibility("default"))) int pthread_rwlock_rdlock(pthread_rwlock_t* l) noexcept
    {
        return AllocationCounting::countLock(runa_libc_rwlock_rdlock, runa_libc_rwlock_tryrdlock, l);
    }

    __attribute__((visibility("default"))) int pthread_rwlock_wrlock(pthread_rwlock_t* l) noexcept
    {
        return AllocationCounting::countLock(runa_libc_rwlock_wrlock, runa_libc_rwlock_trywrlock, l);
    }

    void* malloc(std::size_t n) noexcept
    {
        return AllocationCounting::countC([n] { return __libc_malloc(n); });
    }

    void* calloc(std::size_t count, std::size_t n) noexcept
    {
        // Both factors are handed on unmultiplied, which leaves the overflow check of the product
        // and the zeroing to glibc.
        return AllocationCounting::countC([count, n] { return __libc_calloc(count, n); });
    }

    // Counts when p is null or n exceeds the block's usable size, even if glibc then manages to
    // extend the block in place. With 24 usable bytes, a request for 24 is not counted and one for
    // 25 is.
    void* realloc(void* p, std::size_t n) noexcept
    {
        // Shrinking, or growing within the block, never takes new memory.
        if (p != nullptr && n <= malloc_usable_size(p))
            return __libc_realloc(p, n);

        return AllocationCounting::countC([p, n] { return __libc_realloc(p, n); });
    }

    void* memalign(std::size_t alignment, std::size_t n) noexcept
    {
        return AllocationCounting::countC([alignment, n] { return __libc_memalign(alignment, n); });
    }

    void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept
    {
        return AllocationCounting::countC([alignment, n] { return __libc_memalign(alignment, n); });
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t n) noexcept
    {
        // Rejects an alignment that is not a multiple of the pointer size or not a power of two,
        // before anything is counted. With 8-byte pointers, 24 passes the first test but 24 & 23
        // is 16, so it gives EINVAL; 16 & 15 is 0 and passes.
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* p = AllocationCounting::countC([alignment, n] { return __libc_memalign(alignment, n); });

        // Failure is reported through the return value, and *result keeps its old content.
        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }
}
#endif

// From here on, the global operators are replaced for the whole program; each form only picks the
// matching helper, so counting and forced failure stay the same for all of them.
void* operator new(std::size_t n)
{
    return AllocationCounting::allocate(n);
}
void* operator new[](std::size_t n)
{
    return AllocationCounting::allocate(n);
}
// The compiler picks the aligned forms for types whose alignment exceeds the default of operator
// new.
void* operator new(std::size_t n, std::align_val_t a)
{
    return AllocationCounting::allocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return AllocationCounting::allocateAligned(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return AllocationCounting::orNull([n] { return AllocationCounting::allocate(n); });
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return AllocationCounting::orNull([n] { return AllocationCounting::allocate(n); });
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocationCounting::orNull([n, a] { return AllocationCounting::allocateAligned(n, a); });
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocationCounting::orNull([n, a] { return AllocationCounting::allocateAligned(n, a); });
}
void operator delete(void* p) noexcept
{
    AllocationCounting::release(p);
}
void operator delete[](void* p) noexcept
{
    AllocationCounting::release(p);
}
// The size is not needed, as free finds it from the block; the sized and unsized forms thus behave
// the same.
void operator delete(void* p, std::size_t) noexcept
{
    AllocationCounting::release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    AllocationCounting::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    AllocationCounting::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    AllocationCounting::release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    AllocationCounting::release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    AllocationCounting::release(p);
}
// The language calls the nothrow forms of delete when a constructor throws after a nothrow new, so
// that release is counted too.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    AllocationCounting::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    AllocationCounting::release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    AllocationCounting::release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    AllocationCounting::release(p);
}

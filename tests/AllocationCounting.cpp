// The replaced global allocation functions of the test programs that check
// for heap allocations (see AllocationCounting.h).

#include "tests/AllocationCounting.h"

#include <cstdlib>
#include <new>

namespace runa
{
namespace test
{

struct AllocationCounting
{
    static thread_local ScopedAllocationCounter* counter;
    static thread_local bool failing;

    static void* allocate(std::size_t n)
    {
        if (counter != nullptr)
            ++counter->numAllocations;

        if (failing)
            throw std::bad_alloc();

        if (auto* p = std::malloc(n == 0 ? 1 : n))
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
        const std::size_t size = ((n == 0 ? 1 : n) + alignment - 1) / alignment * alignment;

        if (auto* p = std::aligned_alloc(alignment, size))
            return p;

        throw std::bad_alloc();
    }

    static void release(void* p) noexcept
    {
        if (p != nullptr && counter != nullptr)
            ++counter->numDeallocations;

        std::free(p);
    }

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

thread_local ScopedAllocationCounter* AllocationCounting::counter = nullptr;
thread_local bool AllocationCounting::failing = false;

ScopedAllocationCounter::ScopedAllocationCounter() noexcept : previous(AllocationCounting::counter)
{
    AllocationCounting::counter = this;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    AllocationCounting::counter = previous;
}

ScopedAllocationFailure::ScopedAllocationFailure() noexcept : wasFailing(AllocationCounting::failing)
{
    AllocationCounting::failing = true;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    AllocationCounting::failing = wasFailing;
}

} // namespace test
} // namespace runa

using runa::test::AllocationCounting;

void* operator new(std::size_t n)
{
    return AllocationCounting::allocate(n);
}
void* operator new[](std::size_t n)
{
    return AllocationCounting::allocate(n);
}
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

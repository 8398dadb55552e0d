#include "scripting/interpreter/StackGuard.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace runa
{

namespace stack_guard_helpers
{
/** The lowest address of the main thread's stack, measured without reading
    the process's memory map (which glibc's pthread_getattr_np does for the
    main thread): the kernel puts the program's path at the very top of that
    stack, and the stack may grow down to its limit below the top. 0 when
    that does not apply (another thread, no limit or one above 128 MB, a
    frame outside). */
static std::uintptr_t mainThreadStackBottom(std::uintptr_t here) noexcept
{
    if (static_cast<pid_t>(syscall(SYS_gettid)) != getpid())
        return 0;

    const auto* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    rlimit limit{};

    if (path == nullptr || getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > (rlim_t(1) << 27))
        return 0;

    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));

    if (page == 0 || (page & (page - 1)) != 0)
        return 0;

    // the path, its zero and the end marker, rounded up to the stack's end
    const auto pathEnd = reinterpret_cast<std::uintptr_t>(path) + std::strlen(path) + 1 + sizeof(void*);
    const auto top = (pathEnd + page - 1) & ~(page - 1);
    const auto size = static_cast<std::uintptr_t>(limit.rlim_cur) & ~(page - 1);

    if (size >= top || here >= top || here <= top - size)
        return 0;

    return top - size;
}

/** The lowest address of the calling thread's stack, or 0 when it is not
    known. */
static std::uintptr_t stackBottom(std::uintptr_t here) noexcept
{
    if (const auto bottom = mainThreadStackBottom(here); bottom != 0)
        return bottom;

    pthread_attr_t attributes;

    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;

    void* address = nullptr;
    std::size_t size = 0;
    const bool ok = pthread_attr_getstack(&attributes, &address, &size) == 0;
    pthread_attr_destroy(&attributes);

    return ok ? reinterpret_cast<std::uintptr_t>(address) : 0;
}
} // namespace stack_guard_helpers

bool StackGuard::initialiseAndCompare(std::uintptr_t here) noexcept
{
    if (!measured)
    {
        measured = true;

        const auto bottom = stack_guard_helpers::stackBottom(here);
        limit = bottom != 0 ? bottom + safetyMargin : 0;
    }

    return here > limit;
}

std::size_t StackGuard::getRemainingBytes() noexcept
{
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    hasRoom();
    const auto bottom = limit >= safetyMargin ? limit - safetyMargin : 0;
    return here > bottom ? static_cast<std::size_t>(here - bottom) : 0;
}

} // namespace runa

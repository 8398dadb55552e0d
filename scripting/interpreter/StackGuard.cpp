#include "scripting/interpreter/StackGuard.h"

#include <pthread.h>

namespace runa
{

namespace stack_guard_helpers
{
/** The lowest address of the calling thread's stack, or 0 when it is not
    known. */
static std::uintptr_t stackBottom() noexcept
{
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

        const auto bottom = stack_guard_helpers::stackBottom();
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

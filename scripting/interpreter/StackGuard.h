#pragma once

#include <cstddef>
#include <cstdint>

namespace runa
{

/** Watches the stack of the calling thread, so that deep recursion of the
    interpreter ends in an error instead of a crash.

    The lowest usable address of each thread's stack is read once per thread
    (pthread_getattr_np); a check compares the current frame against that
    address plus a safety margin, which leaves room for whatever runs
    between two checks and for raising the error itself.
*/
class StackGuard
{
public:
    /** What the checks keep free. Sanitizer builds use larger frames. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr std::size_t safetyMargin = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    static constexpr std::size_t safetyMargin = 256 * 1024;
#else
    static constexpr std::size_t safetyMargin = 96 * 1024;
#endif
#else
    static constexpr std::size_t safetyMargin = 96 * 1024;
#endif

    /** True while more than the margin is left below the caller's frame. */
    static inline bool hasRoom() noexcept
    {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        return here > limit || initialiseAndCompare(here);
    }

    /** Bytes left between the caller's frame and the end of the stack. */
    static std::size_t getRemainingBytes() noexcept;

    /** The text of the error raised when the stack runs low. */
    static constexpr const char* errorMessage = "Stack overflow";

private:
    static bool initialiseAndCompare(std::uintptr_t here) noexcept;

    /** Lowest address a check lets the stack reach; the thread's first check
        measures it (0 when the stack cannot be measured: no check fails). */
    static inline thread_local std::uintptr_t limit = UINTPTR_MAX;
    static inline thread_local bool measured = false;
};

} // namespace runa

#pragma once

// Runs a reader in a child process whose address space is limited, as a host
// short of memory or under a ulimit would be: the toolkit's containers go on
// with a null block when the allocator refuses, so a reader that asks for
// more than the limit leaves crashes there. Use it inside EXPECT_EXIT with
// the "fast" death test style (a fork, no new program).

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace runa::test
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizersReserveAddressSpace = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool sanitizersReserveAddressSpace = true;
#else
constexpr bool sanitizersReserveAddressSpace = false;
#endif
#else
constexpr bool sanitizersReserveAddressSpace = false;
#endif

/** The address space the process has mapped now. */
inline std::uint64_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

/** Limits the process to the given address space and ends it with status 3
    when it cannot, so that a test never passes unlimited; a child that runs
    longer than two minutes is ended too. */
inline void limitAddressSpace(std::uint64_t numBytes)
{
    const rlimit r{numBytes, numBytes};

    if (::setrlimit(RLIMIT_AS, &r) != 0)
        std::_Exit(3);

    ::alarm(120);
}

/** A thread's arena of the C allocator reserves 64 MB at a time: a limit of
    much less room than a few of them makes every block a system call. */
constexpr std::uint64_t spareAddressSpace = 256u << 20;

} // namespace runa::test

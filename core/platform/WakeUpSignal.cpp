/*
 * Builds the wake-up on an unnamed POSIX semaphore constructed in the object's own byte storage:
 * signal() posts it, and wait() takes it or gives up at a monotonic deadline.
 */
#include "core/platform/WakeUpSignal.h"

#include <cerrno>
#include <ctime>
#include <new>

#include <semaphore.h>

namespace runa
{

static_assert(sizeof(sem_t) <= 64, "the semaphore fits its storage");

namespace
{
sem_t* semaphoreOf(unsigned char* storage)
{
    return std::launder(reinterpret_cast<sem_t*>(storage));
}
} // namespace

WakeUpSignal::WakeUpSignal()
{
    sem_init(new (storage) sem_t, 0, 0);
}

WakeUpSignal::~WakeUpSignal()
{
    sem_destroy(semaphoreOf(storage));
}

void WakeUpSignal::signal() noexcept
{
    // posting is a futex operation; the count stays at one so that many
    // signals wake one wait
    int value = 0;

    if (sem_getvalue(semaphoreOf(storage), &value) == 0 && value > 0)
        return;

    sem_post(semaphoreOf(storage));
}

bool WakeUpSignal::wait(int timeoutMilliseconds) noexcept
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long ns =
        static_cast<long long>(deadline.tv_nsec) + static_cast<long long>(timeoutMilliseconds) * 1000000LL;
    // Carries whole seconds over, as tv_nsec must stay below 1000000000: 900000000 ns plus 250 ms
    // becomes one more second and 150000000 ns.
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);

    for (;;)
    {
        if (sem_clockwait(semaphoreOf(storage), CLOCK_MONOTONIC, &deadline) == 0)
            return true;

        // An interrupted wait resumes with the same absolute deadline, so retries don't lengthen
        // the timeout.
        if (errno != EINTR)
            return false;
    }
}

} // namespace runa

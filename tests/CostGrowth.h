#pragma once

// How a piece of work's cost grows with its size, for tests of code that
// must stay linear: the processor time of the calling thread (not the wall
// time, which other processes share) at a size and at four times that size.
// About 4 means linear growth, 16 the square of the size.

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

namespace runa
{
namespace test
{

/** The calling thread's processor time in the work, the least of three runs. */
inline double threadSecondsIn(const std::function<void()>& work)
{
    auto now = []
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };

    double least = std::numeric_limits<double>::max();

    for (int i = 0; i < 3; ++i)
    {
        const auto start = now();
        work();
        least = std::min(least, now() - start);
    }

    return least;
}

/** A ratio below this is linear growth with room for noise; the square of
    the size gives about 16. */
constexpr double linearGrowthBound = 8.0;

/** The cost of the work at four times the size over its cost at the size.
    A ratio at or above the linear bound is measured again, up to three
    times, and the least is given: on a loaded machine one slow large run
    can look quadratic, a square cost stays above the bound every time. */
inline double costGrowthAtFourTimes(const std::function<void(int)>& work, int size)
{
    double least = std::numeric_limits<double>::max();

    for (int attempt = 0; attempt < 3 && least >= linearGrowthBound; ++attempt)
    {
        const auto small = threadSecondsIn([&] { work(size); });
        const auto large = threadSecondsIn([&] { work(4 * size); });
        least = std::min(least, large / std::max(small, 1e-9));
    }

    return least;
}

} // namespace test
} // namespace runa

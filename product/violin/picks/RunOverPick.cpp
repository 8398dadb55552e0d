/*
 * Counts a run in watch, hands its length to carried in pick, and lets carry extend it until an
 * estimate fails.
 */
#include "product/violin/picks/RunOverPick.h"

#include <cmath>

namespace quarnorvel
{

void RunOverPick::watch(double p, bool counts) noexcept
{
    if (!counts)
    {
        before = 0;
        return;
    }

    // beforeEstimate stays the run's first, so a glide restarts it: 60.0, 60.3, 60.6 begins anew
    // at 60.6.
    if (before > 0 && std::abs(p - beforeEstimate) < 0.5)
    {
        ++before;
        return;
    }

    before = 1;
    beforeEstimate = p;
}

void RunOverPick::pick(bool carries) noexcept
{
    carried = carries && before <= longestBefore ? before : 0;
    carriedEstimate = beforeEstimate;
    before = 0;
}

int RunOverPick::carry(double p, bool counts) noexcept
{
    if (carried > 0 && counts && std::abs(p - carriedEstimate) < 0.5)
        return ++carried;

    carried = 0;
    return 0;
}

} // namespace quarnorvel

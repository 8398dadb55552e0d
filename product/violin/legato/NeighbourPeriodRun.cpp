/*
 * Counts qualifying estimates on one side of the held note and gives the step on the fourth in a
 * row, then starts over from zero.
 */
#include "product/violin/legato/NeighbourPeriodRun.h"

#include <cmath>

namespace quarnorvel
{

bool NeighbourPeriodRun::counts(double at, double c, double readPeriod) noexcept
{
    return std::abs(std::abs(at) - 1.0) < onSemitone && c >= leastConfidence && readPeriod < heldDifference;
}

int NeighbourPeriodRun::add(double at, double c, double readPeriod) noexcept
{
    if (!counts(at, c, readPeriod))
    {
        reset();
        return 0;
    }

    const int s = at > 0.0 ? 1 : -1;
    // A qualifying estimate on the other side starts a run of one.
    count = s == step ? count + 1 : 1;
    step = s;

    if (count < estimates)
        return 0;

    reset();
    return s;
}

} // namespace quarnorvel

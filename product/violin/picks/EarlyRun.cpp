/*
 * Keeps a run of early estimates as its length, extremes and last step: add extends, restarts or
 * clears it, and take hands its length on once.
 */
#include "product/violin/picks/EarlyRun.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void EarlyRun::add(double p, double c, bool away) noexcept
{
    if (p <= 0.0 || !away || c < leastConfidence)
    {
        count = 0;
    }
    else if (count > 0 && c > lastConfidence && continues(p))
    {
        ++count;
        lastStep = p - last;
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
    else
    {
        count = 1;
        lowest = p;
        highest = p;
        firstConfidence = c;
        lastStep = 0.0;
    }

    last = p;
    lastConfidence = c;
}

int EarlyRun::take(double p, double c, int most) noexcept
{
    const bool joins = c > lastConfidence && c - firstConfidence >= leastRise && continues(p);
    const int lead = count > 0 && joins ? std::min(count, most) : 0;
    reset();
    return lead;
}

bool EarlyRun::continues(double p) const noexcept
{
    if (std::max(highest, p) - std::min(lowest, p) <= spread)
        return true;

    // The second estimate must lie within spread, as lastStep is still 0. After 60.0 and 60.2,
    // 60.35 continues by its smaller step of 0.15, though the run then spans 0.35.
    const double step = p - last;
    return lastStep != 0.0 && step * lastStep > 0.0 && std::abs(step) <= std::abs(lastStep);
}

} // namespace quarnorvel

/*
 * Counts a run of estimates that stay within spread of each other while their confidence climbs,
 * and hands its length over once a surer estimate joins.
 */
#include "product/violin/EarlyRun.h"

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
    else if (count > 0 && c > lastConfidence && std::max(highest, p) - std::min(lowest, p) <= spread)
    {
        ++count;
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
    else
    {
        // An estimate that breaks the run starts the next one: confidences 0.5, 0.6, 0.55, all
        // high enough, leave 1.
        count = 1;
        lowest = p;
        highest = p;
        firstConfidence = c;
    }

    last = p;
    lastConfidence = c;
}

int EarlyRun::take(double p, double c, int most) noexcept
{
    const bool joins =
        c > lastConfidence && c - firstConfidence >= leastRise && std::max(highest, p) - std::min(lowest, p) <= spread;
    const int lead = count > 0 && joins ? std::min(count, most) : 0;
    reset();
    return lead;
}

} // namespace quarnorvel

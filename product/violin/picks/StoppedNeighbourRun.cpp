/*
 * Picks the confidence floor for an estimate; the overload given the vector looks up the
 * difference at the sounding period and hands it to the other.
 */
#include "product/violin/picks/StoppedNeighbourRun.h"

#include "product/violin/legato/PeriodGoneBelow.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

double StoppedNeighbourRun::least(double fromSounding, double soundingDifference, double usual) noexcept
{
    if (std::abs(fromSounding) >= widest || soundingDifference <= goneDifference)
        return usual;

    // A usual already under 0.3 stays, so the floor is only ever lowered.
    return std::min(usual, leastConfidence);
}

double StoppedNeighbourRun::least(double fromSounding, const std::vector<double>& d, double soundingPeriod,
                                  double usual) noexcept
{
    if (std::abs(fromSounding) >= widest)
        return usual;

    return least(fromSounding, PeriodGoneBelow::differenceAt(d, soundingPeriod), usual);
}

} // namespace quarnorvel

/*
 * Gathers close estimates until the mean of four becomes the reading, which then holds until the
 * next start; later estimates are measured against it for a fall of one or two octaves.
 */
#include "product/violin/picks/PickRun.h"

#include <cmath>

namespace quarnorvel
{

void PickRun::add(double p, bool early) noexcept
{
    if (complete())
        return;

    const double fall = last - p;
    // With last at 60.0, an early second estimate of 59.2 joins though 0.8 exceeds step; a third
    // must again lie within 0.5.
    const bool settles = count == 1 && early && fall > 0.0 && fall < settle;
    const bool close = count > 0 && (std::abs(p - last) < step || settles);
    count = close ? count + 1 : 1;
    sum = close ? sum + p : p;
    last = p;

    if (count >= length)
        reading = sum / count;
}

double PickRun::octavesBelow(double p, double c, bool ownFundamental) const noexcept
{
    if (!complete() || (c >= sureStart && ownFundamental))
        return 0.0;

    const double under = reading - p;

    for (const double octaves : {12.0, 24.0})
        if (std::abs(under - octaves) < octaveTolerance)
            return octaves;

    return 0.0;
}

} // namespace quarnorvel

/*
 * Tells an octave reading that is the estimate's own note struck again, when every condition holds
 * together.
 */
#include "product/violin/tops/OctaveStruckAgain.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

bool OctaveStruckAgain::reads(double p, double n, double ownChange, double difference, double jump) noexcept
{
    return p >= 0.0 && n >= 0.0 && std::abs(n - p - 12.0) < span && ownChange >= ownChangeShare &&
           difference >= unrepeated && jump < settledJump;
}

double OctaveStruckAgain::differenceNear(const std::vector<double>& d, double lag) noexcept
{
    const int centre = static_cast<int>(std::lround(lag));
    double least = 1e9;

    // A lag of 100.4 looks at 99 to 101. With none in range the large start value stays, which
    // reads counts as not repeating.
    for (int k = std::max(1, centre - 1); k <= centre + 1 && k < static_cast<int>(d.size()); ++k)
        least = std::min(least, d[static_cast<std::size_t>(k)]);

    return least;
}

} // namespace quarnorvel

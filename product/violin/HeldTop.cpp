/*
 * Remembers the top a waiting pick was answered with, to tell weaker estimates under it apart.
 */
#include "product/violin/HeldTop.h"

#include <cmath>

namespace quarnorvel
{

bool HeldTop::take(double from, double to, bool pickWaiting) noexcept
{
    // Cleared first, so a refused move also drops the top held before.
    top = -1.0;

    if (!pickWaiting || from < 0.0 || to < from + topStep)
        return false;

    top = to;
    return true;
}

bool HeldTop::holds(double p, double c, double played) const noexcept
{
    return top >= 0.0 && p >= 0.0 && std::abs(played - top) <= 0.5 && p <= played - topStep && c < ringingConfidence;
}

} // namespace quarnorvel

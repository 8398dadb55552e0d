/*
 * Compares fractional notes in semitones and keeps no state between calls.
 */
#include "product/violin/RingingPull.h"

#include <cmath>

namespace quarnorvel
{

bool RingingPull::between(double p, double played, double ringing) noexcept
{
    if (ringing < 0.0 || p <= 0.0)
        return false;

    const double pull = p - played;
    const double interval = ringing - played;
    // A positive product means p moved towards the ringing note: with played 60 and ringing 63, p
    // passes from 60.2 to just under 62.5.
    return std::abs(pull) >= leastPull && pull * interval > 0.0 &&
           std::abs(pull) < std::abs(interval) - shortOfRinging && std::abs(interval) <= widestInterval;
}

bool RingingPull::readsPlayed(double without, double confidence, double played) noexcept
{
    return without >= 0.0 && confidence >= leastConfidence && std::abs(without - played) < 0.5;
}

} // namespace quarnorvel

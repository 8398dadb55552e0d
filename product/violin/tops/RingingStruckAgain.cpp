/*
 * Tests by fixed spans in semitones whether a reading belongs to a note that already rang; a
 * negative note means none and fails both tests, which keep no state between calls.
 */
#include "product/violin/tops/RingingStruckAgain.h"

#include <cmath>

namespace quarnorvel
{

bool RingingStruckAgain::octaveOver(double n, double heard, double ringing, double played) noexcept
{
    return n >= 0.0 && heard >= 0.0 && ringing >= 0.0 && played >= 0.0 && std::abs(ringing - played) >= leastStep &&
           std::abs(n - ringing - 12.0) < octaveSpan && std::abs(heard - ringing) < nearRinging;
}

bool RingingStruckAgain::namesAgain(double named, double share, double from) noexcept
{
    return named >= 0.0 && from >= 0.0 && std::abs(named - from) < namedWithin && share >= anewShare;
}

} // namespace quarnorvel

/*
 * Holds a glide only when every test passes; a negative ringing fails at once, and equal
 * differences still hold it.
 */
#include "product/violin/legato/RingingGlide.h"

#include <cmath>

namespace quarnorvel
{

bool RingingGlide::holds(double target, double played, double ringing, double targetDifference,
                         double playedDifference) noexcept
{
    return ringing >= 0.0 && std::abs(target - ringing) < onRinging && std::abs(target - played) < within &&
           targetDifference >= playedDifference;
}

} // namespace quarnorvel

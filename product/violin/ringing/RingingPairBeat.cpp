/*
 * Tests by semitone distances alone, keeping no state, whether a reading is the ringing half of a
 * beating pair.
 */
#include "product/violin/ringing/RingingPairBeat.h"

#include <cmath>

namespace quarnorvel
{

bool RingingPairBeat::beats(double p, double played, double ringing, double risen, bool readBefore,
                            bool heldThrough) noexcept
{
    if (ringing < 0.0 || risen < 0.0 || !readBefore || !heldThrough)
        return false;

    // With played at 60, p at 64 fits the interval; p at 72 is too wide.
    const double interval = std::abs(p - played);
    return std::abs(p - ringing) < within && interval >= leastInterval && interval < widestInterval &&
           std::abs(risen - played) < within;
}

} // namespace quarnorvel

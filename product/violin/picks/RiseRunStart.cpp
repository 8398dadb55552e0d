#include "product/violin/picks/RiseRunStart.h"

#include <cmath>

namespace quarnorvel
{

bool RiseRunStart::startsAtOnce(double p, double before, double held, int estimates, double sinceRise,
                                double hop) noexcept
{
    const double step = std::abs(p - held);
    // The rise is timed within the hop of the estimate it came with.
    const bool riseFirst = sinceRise >= (estimates - 1) * hop - hop / 4.0;
    return held >= 0.0 && step >= leastStep && step <= widestStep && std::abs(p - before) < settled && riseFirst;
}

} // namespace quarnorvel

/*
 * Folds each estimate's difference into latched state, which reports a period lost only after it
 * held.
 */
#include "product/violin/PickedOverRelease.h"

#include <algorithm>

namespace quarnorvel
{

void PickedOverRelease::reset() noexcept
{
    heldCount = 0;
    held = false;
    least = 1.0;
    lost = false;
}

void PickedOverRelease::watch(double difference) noexcept
{
    heldCount = difference < heldDifference ? heldCount + 1 : 0;
    // Stays set when the run breaks, so a later rise can still count as a loss.
    held = held || heldCount >= heldEstimates;
    least = std::min(least, difference);
    lost = lost || (held && least < aloneDifference && difference > lostDifference);
}

} // namespace quarnorvel

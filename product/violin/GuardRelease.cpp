#include "product/violin/GuardRelease.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void GuardRelease::reset() noexcept
{
    heldCount = 0;
    held = false;
    least = 1.0;
    latest = 1.0;
    sinceHeld = 0;
    lost = false;
    lostQuickly = false;
}

void GuardRelease::watch(double difference) noexcept
{
    heldCount = difference < heldDifference ? heldCount + 1 : 0;
    sinceHeld = difference < heldDifference ? 0 : sinceHeld + 1;
    held = held || heldCount >= heldEstimates;
    least = std::min(least, difference);
    latest = difference;

    // A note picked in its place takes the frame over at once; partials
    // that grow in as the note rings take it over slowly.
    if (difference < heldDifference)
        lost = false;
    else if (held && difference > lostDifference && !lost)
    {
        lost = true;
        lostQuickly = sinceHeld <= quickLoss;
    }
}

bool GuardRelease::releases(double away, double c, double third, bool onRinging, double named, double estimate,
                            bool damped) const noexcept
{
    if (away == 0.0 || c < sureConfidence)
        return false;

    // What sounds after a damped note, read surely, was picked however
    // quietly.
    if (damped)
        return true;

    // Both readings of what rose since name the estimate's note: its
    // partials are new.
    if (named >= 0.0 && std::abs(named - estimate) < namedWithin)
        return true;

    // A note ringing on under the played one, or the sub-octave its body
    // grows, leaves the played note's period in the frame; a note a twelfth
    // over the estimate is read there as three times its period. The note
    // that sounded when the played one was picked was gone only if nothing
    // else was in the frame.
    return (away == -12.0 || away == -24.0) && lost && lostQuickly && latest > lostDifference &&
           third > lostDifference && (!onRinging || heldAlone());
}

} // namespace quarnorvel

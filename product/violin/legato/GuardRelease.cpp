#include "product/violin/legato/GuardRelease.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void GuardRelease::reset() noexcept
{
    period = {};
    pickNote = -1.0;
}

void GuardRelease::suspend(double note) noexcept
{
    if (pickNote < 0.0 && note >= 0.0)
    {
        atPick = period;
        pickNote = note;
    }

    period = {};
}

void GuardRelease::resume(double note) noexcept
{
    if (pickNote >= 0.0 && note == pickNote)
        period = atPick;

    pickNote = -1.0;
}

void GuardRelease::watch(double difference) noexcept
{
    auto& s = period;
    pickNote = -1.0;
    s.heldCount = difference < heldDifference ? s.heldCount + 1 : 0;
    s.sinceHeld = difference < heldDifference ? 0 : s.sinceHeld + 1;
    s.held = s.held || s.heldCount >= heldEstimates;
    s.least = std::min(s.least, difference);
    s.latest = difference;

    // A note picked in its place takes the frame over at once; partials
    // that grow in as the note rings take it over slowly.
    if (difference < heldDifference)
        s.lost = false;
    else if (s.held && difference > lostDifference && !s.lost)
    {
        s.lost = true;
        s.lostQuickly = s.sinceHeld <= quickLoss;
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
    return (away == -12.0 || away == -24.0) && period.lost && period.lostQuickly && period.latest > lostDifference &&
           third > lostDifference && (!onRinging || heldAlone());
}

} // namespace quarnorvel

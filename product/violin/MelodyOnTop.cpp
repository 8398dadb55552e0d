/*
 * Tests whether the played note sits an octave over a clearly read newest note.
 */
#include "product/violin/MelodyOnTop.h"

#include "product/violin/NewPartials.h"

#include <cmath>

namespace quarnorvel
{

bool MelodyOnTop::readsOctaveUnderPlayed(const NewPartials& partials, double p, double played) noexcept
{
    const double newest = partials.getNewest();

    if (p < 0.0 || played < 0.0 || !partials.isNewestFresh() || !partials.isNewestConfirmed() ||
        partials.getNewestShare() < shareFloor || partials.getNewestLead() < leadFloor)
        return false;

    // With newest at 50, p 50.3 and played 62 match; played 62.6 misses the octave by 0.6.
    return std::abs(p - newest) <= 0.5 && std::abs(played - 12.0 - newest) <= 0.5 && played <= NewPartials::highestNote;
}

} // namespace quarnorvel

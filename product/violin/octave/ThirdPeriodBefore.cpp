/*
 * A ring of the last 16 estimates is searched for a note, and startWithout arms a wait that
 * readAfterStart settles from it.
 */
#include "product/violin/octave/ThirdPeriodBefore.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void ThirdPeriodBefore::watch(double p, double c) noexcept
{
    notes[static_cast<std::size_t>(next)] = p;
    confidences[static_cast<std::size_t>(next)] = c;
    next = (next + 1) % kept;
    count = std::min(kept, count + 1);
}

int ThirdPeriodBefore::readings(double note) const noexcept
{
    int readings = 0;

    // Slot order does not matter to a count, and stopping at count leaves out stale slots after a
    // reset.
    for (int i = 0; i < count; ++i)
    {
        const auto k = static_cast<std::size_t>(i);

        if (reads(notes[k], confidences[k], note))
            ++readings;
    }

    return readings;
}

bool ThirdPeriodBefore::readAfterStart(double p, double c) noexcept
{
    if (after < 0.0)
        return false;

    if (read(after))
    {
        after = -1.0;
        return true;
    }

    // Only the first call after startWithout can give up here; later misses leave the wait armed.
    if (!afterTaken && !reads(p, c, after))
        after = -1.0;

    afterTaken = true;
    return false;
}

} // namespace quarnorvel

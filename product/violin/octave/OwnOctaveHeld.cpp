/*
 * Counts consecutive kept estimates on one lower octave and hands that count over once, when
 * keeping stops.
 */
#include "product/violin/octave/OwnOctaveHeld.h"

namespace quarnorvel
{
int OwnOctaveHeld::add(long long estimate, double offset, bool kept) noexcept
{
    const bool onRun = estimate == last + 1 && count > 0 && offset == at;
    last = estimate;

    if (kept && (offset == -12.0 || offset == -24.0))
    {
        count = onRun ? count + 1 : 1;
        at = offset;
        return 0;
    }

    // Estimates 5 to 7 kept at -12, then 8 not kept at -12, gives 3.
    const int carried = onRun && !kept ? count : 0;
    reset();
    last = estimate;
    return carried;
}

void OwnOctaveHeld::reset() noexcept
{
    // From -1, estimate 0 would look consecutive.
    last = -2;
    count = 0;
    at = 0.0;
}
} // namespace quarnorvel

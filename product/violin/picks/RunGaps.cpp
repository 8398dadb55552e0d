/*
 * Decides which stray estimates a run skips, up to a limit that holds until reset, and whether a
 * new run inherits an older one's count.
 */
#include "product/violin/picks/RunGaps.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

bool RunGaps::passes(double p, double c, double run, int count, double least, bool named, bool alone) noexcept
{
    if (count <= 0 || passed >= most || p <= 0.0)
        return false;

    if (std::abs(p - run) < 0.5)
    {
        if (c >= least || !(named || alone))
            return false;

        ++passed;
        return true;
    }

    if (!named || !notes::onPeriodMultiple(run - p, 3))
        return false;

    ++passed;
    return true;
}

int RunGaps::takenFromBelow(double p, double run, int count, bool named) noexcept
{
    // The difference is the reverse of the one in passes: here the old run lies below p.
    return named && count > 0 && notes::onPeriodMultiple(p - run) ? count : 0;
}

} // namespace quarnorvel

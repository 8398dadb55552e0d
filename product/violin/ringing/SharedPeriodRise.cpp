/*
 * Counts successive analyses that name one note, then gives that note out once, when a sure
 * estimate has both it and the played note on its harmonics. The run is built by read and checked
 * by take.
 */
#include "product/violin/ringing/SharedPeriodRise.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

void SharedPeriodRise::reset() noexcept
{
    runNote = -1.0;
    runCount = 0;
    taken = false;
}

void SharedPeriodRise::read(double named, double share, double lead, double rise, bool nearPick) noexcept
{
    if (nearPick || named < 0.0 || share < shareFloor || lead < leadFloor || rise < riseFloor)
    {
        reset();
        return;
    }

    // Names are compared with the run's first one, which stays put, so a slow drift ends the run.
    if (runCount > 0 && std::abs(named - runNote) < runWithin)
    {
        ++runCount;
        return;
    }

    runNote = named;
    runCount = 1;
    taken = false;
}

double SharedPeriodRise::take(double heard, double confidence, double played, double ring) noexcept
{
    if (taken || runCount < runAnalyses || heard <= 0.0 || confidence < sureConfidence || played < 0.0)
        return -1.0;

    // Both on the estimate's 1st to 4th harmonics.
    if (std::abs(runNote - played) < leastStep || !notes::onPeriodMultiple(runNote - heard, 1, 4, namedOn) ||
        !notes::onPeriodMultiple(played - heard, 1, 4, playedOn) || ring >= ringShare)
        return -1.0;

    // The run goes on counting but stays silent until reset or another name starts a new one.
    taken = true;
    return runNote;
}

} // namespace quarnorvel

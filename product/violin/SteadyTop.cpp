#include "product/violin/SteadyTop.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void SteadyTop::reset() noexcept
{
    endRun();
    taken = -1.0;
    from = -1.0;
}

void SteadyTop::endRun() noexcept
{
    note = -1.0;
    run = 0;
    weak = false;
    skipped = 0;
    fresh = false;
}

void SteadyTop::read(const NewPartials& partials) noexcept
{
    const double n = partials.getNote();

    if (n < 0.0)
    {
        if (++skipped > skipLimit)
            endRun();

        return;
    }

    skipped = 0;

    // A reading that leads the frame less must name a note in tune.
    const bool weakReading = partials.getLead() < leadFloor;

    if (partials.getNewShare() < shareFloor || partials.getLead() < weakLeadFloor || partials.getRise() < riseFloor ||
        (weakReading && std::abs(n - std::round(n)) > inTune))
    {
        endRun();
        return;
    }

    const bool same = note >= 0.0 && std::abs(n - note) <= 0.5;
    run = same ? run + 1 : 1;
    weak = (same && weak) || weakReading;
    note = n;
    fresh = true;
}

double SteadyTop::take(double p, double c, double played) noexcept
{
    if (!fresh || run < (weak ? weakRunLength : runLength) || p < 0.0 || played < 0.0)
        return -1.0;

    fresh = false;

    // An estimate read fairly surely may be a note sounding alone, its own
    // partials the run: only a run off its period's multiples is another
    // string then.
    const bool sure = c >= sureConfidence || (c >= underMelodyConfidence && notes::onPeriodMultiple(note - p));

    if (sure || p > played + 0.5 || note < played + topStep || std::abs(note - std::round(note)) > inTune ||
        notes::fromOctaves(note - p) < 0.5)
        return -1.0;

    taken = note;
    from = played;
    return taken;
}

double SteadyTop::onRinging(double p, double played) const noexcept
{
    if (taken >= 0.0 && p >= 0.0 && std::abs(played - taken) <= 0.5 && p <= from + 0.5)
        return taken;

    return p;
}

} // namespace quarnorvel

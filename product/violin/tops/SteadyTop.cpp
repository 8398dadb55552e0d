#include "product/violin/tops/SteadyTop.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

void SteadyTop::reset() noexcept
{
    endRun();
    highNote = -1.0;
    highRun = 0;
    highFresh = false;
    highest = -1.0;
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

void SteadyTop::readHigh(double n, const NewPartials& partials) noexcept
{
    // A reading on the highest note searched may be partials of one above it.
    if (partials.getLead() < highLeadFloor || partials.getNewShare() < highShareFloor ||
        partials.getRise() < highRiseFloor || std::abs(n - std::round(n)) > inTune ||
        n > NewPartials::highestNote - 0.5)
    {
        highNote = -1.0;
        highRun = 0;
        return;
    }

    const bool same = highNote >= 0.0 && std::abs(n - highNote) <= 0.5;
    highRun = same ? highRun + 1 : 1;
    // Readings new enough for a run are taken on its lengths.
    highWeak = (same && highWeak) || (partials.getLead() < leadFloor && partials.getNewShare() >= shareFloor);
    highNote = n;
    highFresh = true;

    if (highRun >= (highWeak ? weakRunLength : highRunLength))
        highest = std::max(highest, n);
}

double SteadyTop::takeHighest(double p, double c, double played, bool playedAlone) noexcept
{
    if (!highFresh || highRun < (highWeak ? weakRunLength : highRunLength))
        return -1.0;

    highFresh = false;

    if (highNote < highest - 0.5 || highNote < played + topStep || p > played + 0.5 ||
        (playedAlone && notes::onPeriodMultiple(highNote - played)))
        return -1.0;

    // As for a run: under an estimate read fairly surely, the highest note
    // may be its own partials.
    const double overP = highNote - p;

    if (c >= sureConfidence || (c >= underMelodyConfidence && notes::onPeriodMultiple(overP)))
        return -1.0;

    // The estimate's note and its octave are the bass's strongest partials,
    // which a middle string on them raises too; and but for an estimate on
    // the period under the note played, a single note's partials (a
    // distorted one's lead on their own) are no other string. An estimate
    // pulled off its semitone (a note ringing under the next) reads that
    // semitone's partials.
    if ((overP < 12.5 && notes::fromOctaves(overP) < 0.5) ||
        (!notes::onSubharmonic(p - played) &&
         (notes::onPeriodMultiple(highNote - played) || notes::onPeriodMultiple(overP) ||
          notes::onPeriodMultiple(highNote - std::round(p)))))
        return -1.0;

    taken = std::round(highNote);
    from = played;
    return taken;
}

void SteadyTop::read(const NewPartials& partials) noexcept
{
    const double n = partials.getNote();

    if (n < 0.0)
    {
        if (++skipped > skipLimit)
        {
            endRun();
            highNote = -1.0;
            highRun = 0;
            highFresh = false;
        }

        return;
    }

    skipped = 0;
    readHigh(n, partials);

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

double SteadyTop::take(double p, double c, double played, bool playedAlone, bool newestPlayed) noexcept
{
    if (p < 0.0 || played < 0.0)
        return -1.0;

    if (!fresh || run < (weak ? weakRunLength : runLength))
        return takeHighest(p, c, played, playedAlone);

    fresh = false;

    // An estimate read fairly surely may be a note sounding alone, its own
    // partials the run: only a run off its period's multiples is another
    // string then.
    const bool sure = c >= sureConfidence || (c >= underMelodyConfidence && notes::onPeriodMultiple(note - p));

    if (sure || p > played + 0.5 || note < played + topStep || std::abs(note - std::round(note)) > inTune ||
        notes::fromOctaves(note - p) < 0.5 || (playedAlone && notes::onPeriodMultiple(note - played)) ||
        (newestPlayed && notes::onPeriodMultiple(note - played, newestPartialFrom) &&
         notes::fromOctaves(note - played) >= 0.5))
        return takeHighest(p, c, played, playedAlone);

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

/*
 * Judges whether the held note sounds alone, and so whether the next one may start on fewer
 * estimates than usual. watch and watchPeriod gather the evidence, start and startAfter clear it,
 * and needed turns it into a number of estimates. readsNeighbour uses the same evidence for
 * readings that sit between two notes.
 */
#include "product/violin/picks/SingleNoteRun.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

SingleNoteRun::End SingleNoteRun::endOf(bool released, double fallRatio) noexcept
{
    return released ? End::Released : fallRatio <= dampedLevel ? End::Damped : End::Ringing;
}

bool SingleNoteRun::inTuneAfterPick(double p, double before, End held) noexcept
{
    // After a damped note, p = 60.3 following 60.4 passes as it settles; after a ringing one it
    // fails, being 0.3 off.
    const double n = std::round(p);

    if (std::abs(p - n) < pickedInTune)
        return true;

    // A muted attack reads sharp and settles down towards its note.
    return held != End::Ringing && before > 0.0 && std::round(before) == n && p >= n && p - n < 0.5 && p <= before;
}

bool SingleNoteRun::startsOnFirst(double p, double c, double tracked, bool named, bool comingIn) noexcept
{
    return std::abs(p - tracked) >= leastStep &&
           (c >= sureFirstConfidence || named || (comingIn && c >= comingInConfidence));
}

bool SingleNoteRun::namedElsewhere(double p, double held, double risen, double risePeriod) noexcept
{
    const auto names = [p, held](double n)
    {
        // With held 59 and p 60.8, n = 62.1 counts: it is 0.1 off 62, while p rounds to 61.
        const double semitone = std::round(n);
        return n >= 0.0 && std::abs(n - semitone) < namedInTune && semitone != std::round(p) &&
               std::abs(n - held) >= 0.5 && std::abs(n - p) < namedNear;
    };
    return names(risen) || names(risePeriod);
}

bool SingleNoteRun::leansToNeighbour(double p, double before, double held, double ringing, double named) noexcept
{
    const double from = p - held;
    const double neighbour = held + (from > 0.0 ? 1.0 : -1.0);

    // With held 60 the neighbour above is 61, so p = 60.6 after 60.55 goes on to the next checks.
    if (std::abs(from) < pastMidway || std::abs(from) >= leastStep || std::abs(before - neighbour) >= pastMidway)
        return false;

    if (ringing >= 0.0 && (std::abs(ringing - held) < 0.5 || (ringing - held) * from > 0.0))
        return false;

    // The neighbour's own partials, or a note under it on whose harmonic it
    // lies, name it too.
    return named < 0.0 || notes::harmonicallyRelated(notes::noteToFrequency(named), notes::noteToFrequency(neighbour));
}

bool SingleNoteRun::readsNeighbour(double p, double held, double heldFor, double ringing, double named,
                                   bool afterPick) noexcept
{
    // After a pick the period evidence does not count, only sure readings.
    const bool alone = afterPick ? sure >= sureReadings : readAlone();
    const bool reads = alone && heldFor < longestNote && leansToNeighbour(p, before, held, ringing, named);
    // Stored whatever the outcome, so the next call compares against this estimate.
    before = p;
    return reads;
}

void SingleNoteRun::startAfter(double step, double beforeFor) noexcept
{
    // Worked out before start() clears the state readAlone depends on.
    const bool next =
        readAlone() && beforeFor < longestNote && std::abs(step) >= leastStep && std::abs(step) <= widestStep;
    start();
    runsNext = next;
}

void SingleNoteRun::watch(double p, double c, double held, double tracked) noexcept
{
    if ((std::abs(p - held) < 0.5 || std::abs(p - tracked) < 0.5) && c >= sureConfidence)
        ++sure;
}

int SingleNoteRun::needed(double step, double c, double heldFor, double heldDifference, End held, int usual,
                          bool comingIn) const noexcept
{
    const bool ringing = held == End::Ringing;
    // A released note has no age limit here; a ringing one has the shorter of the two.
    const bool young = held == End::Released || heldFor < (ringing ? longestNote : longestDampedNote);
    const bool alone = readAlone() && young && heldDifference > heldPeriodHolds;
    const bool nextStep = step >= leastStep && step <= (ringing ? widestStep : widestDampedStep);
    const double least = !ringing ? leastDampedConfidence : comingIn ? comingInConfidence : leastConfidence;
    return alone && nextStep && c >= least ? estimates : usual;
}

} // namespace quarnorvel

/*
 * Counts sure readings of the held note as estimates arrive, then uses that count to decide how
 * few estimates may start the next one.
 */
#include "product/violin/SingleNoteRun.h"

#include <cmath>

namespace quarnorvel
{

bool SingleNoteRun::inTuneAfterPick(double p) noexcept
{
    return std::abs(p - std::round(p)) < pickedInTune;
}

void SingleNoteRun::watch(double p, double c, double held) noexcept
{
    if (std::abs(p - held) < 0.5 && c >= sureConfidence)
        ++sure;
}

int SingleNoteRun::needed(bool nextStep, double c, double heldFor, double heldDifference, int usual) const noexcept
{
    // A difference of exactly 0.3 still counts as ringing, so usual is returned.
    const bool alone = sure >= sureReadings && heldFor < longestNote && heldDifference > heldPeriodHolds;
    return alone && nextStep && c >= leastConfidence ? estimates : usual;
}

} // namespace quarnorvel

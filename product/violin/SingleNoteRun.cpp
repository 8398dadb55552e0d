#include "product/violin/SingleNoteRun.h"

#include <cmath>

namespace quarnorvel
{

void SingleNoteRun::watch(double p, double c, double held) noexcept
{
    if (std::abs(p - held) < 0.5 && c >= sureConfidence)
        ++sure;
}

int SingleNoteRun::needed(bool nextStep, double c, double heldFor, double heldDifference, int usual) const noexcept
{
    const bool alone = sure >= sureReadings && heldFor < longestNote && heldDifference > heldPeriodHolds;
    return alone && nextStep && c >= leastConfidence ? estimates : usual;
}

} // namespace quarnorvel

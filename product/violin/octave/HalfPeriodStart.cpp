/*
 * Three stateless tests on the octave of a note near its start: one may raise the start by 12
 * semitones, one keeps a note against readings an octave below, and one lets it move up.
 */
#include "product/violin/octave/HalfPeriodStart.h"

#include <cmath>

namespace quarnorvel
{

double HalfPeriodStart::start(double m, double p, double c, double halfDifference, double sounding, bool repick,
                              bool soundingThisPick) noexcept
{
    // Only a start on the estimate as read: the checks that moved it read
    // the partials already.
    if (repick || c < sureConfidence || std::abs(m - p) >= 0.7 || halfDifference >= halfPeriodDip)
        return m;

    // With 64 sounding from before this pick, a start on 52 stays, as its octave is 64, and so
    // does one on 63.5.
    if (sounding >= 0.0 && !soundingThisPick &&
        (std::abs(m + 12.0 - sounding) < soundingNear || std::abs(m - sounding) < stepNear))
        return m;

    return m + 12.0;
}

bool HalfPeriodStart::keepsOverOctaveBelow(double away, double ownDifference, double secondsSinceNote) noexcept
{
    return away == -12.0 && ownDifference < halfPeriodDip && secondsSinceNote < attackWindow;
}

bool HalfPeriodStart::movesUpSooner(double away, double c, double ownDifference, double halfDifference,
                                    double secondsSinceNote) noexcept
{
    // Equal dips are enough for the move up.
    return away == 12.0 && c >= sureConfidence && halfDifference < halfPeriodDip && halfDifference <= ownDifference &&
           secondsSinceNote < attackWindow;
}

} // namespace quarnorvel

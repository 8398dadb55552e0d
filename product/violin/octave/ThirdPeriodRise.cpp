/*
 * Weighs an estimate or a start against the note read in what rose, by fixed limits and without
 * state.
 */
#include "product/violin/octave/ThirdPeriodRise.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

bool ThirdPeriodRise::confirms(double p, double c, double riseNote, double riseConfidence) noexcept
{
    if (riseNote < 0.0 || c < leastConfidence || riseConfidence < leastRiseConfidence)
        return false;

    // Distances count from the nearest whole semitone: a rise read at 69.4 confirms nothing, lying
    // 0.4 off 69.
    const double note = std::round(riseNote);
    return std::abs(riseNote - note) < riseOnNote && std::abs(p - note) < offNote;
}

bool ThirdPeriodRise::namedByPartials(double p, double note, double share, double lead, bool readAbove) noexcept
{
    return readAbove && note >= 0.0 && share >= namingShare && lead >= namingLead && std::abs(p - note) < offNote;
}

bool ThirdPeriodRise::namesAboveStart(double p, double start, double note, double share, double lead,
                                      bool readAbove) noexcept
{
    // The start raised a twelfth is tested, since p itself still reads the start.
    return std::abs(p - start) < onStart && namedByPartials(start + notes::twelfth, note, share, lead, readAbove);
}

} // namespace quarnorvel

#pragma once

#include "product/violin/NewPartials.h"

#include <vector>

namespace quarnorvel
{

/** A reading an octave over the estimate, away from a pick, that is the
    estimate's own note struck again, its second partial the brightest (an
    overdriven low string picked again softly): the note's other partials
    changed with the rise, the frame does not repeat at the reading's period
    (the note under it sounds on) and the spectrum moved little. */
class OctaveStruckAgain
{
public:
    /** Whether reading n over estimate p (notes) is p struck again, given
        the change of p's partials off n against n's rise (ownChange), the
        difference near n's period (difference) and the jump of the
        spectrum since the rise (jump). */
    static bool reads(double p, double n, double ownChange, double difference, double jump) noexcept;

    /** The smallest of the differences d around lag (samples at the
        analysis rate); large when there is no lag to look at. */
    static double differenceNear(const std::vector<double>& d, double lag) noexcept;

    /** Semitones off an octave over the estimate. */
    static constexpr double span = 0.35;
    /** The least change of the estimate's own partials, of n's rise. */
    static constexpr double ownChangeShare = 0.5;
    /** The least difference at the reading's period: the frame does not
        repeat there. */
    static constexpr double unrepeated = 0.5;
    /** The jump under which the spectrum moved little. */
    static constexpr double settledJump = NewPartials::overSettledJump;
};

} // namespace quarnorvel

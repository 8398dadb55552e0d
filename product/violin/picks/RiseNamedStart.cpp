/*
 * Replaces a start slightly off, or near the third partial, with the whole note both rise readings
 * agree on; a failed gate gives -1.
 */
#include "product/violin/picks/RiseNamedStart.h"

#include <cmath>

namespace quarnorvel
{

double RiseNamedStart::note(double start, double m, double riseNote, double riseConfidence, double newNote,
                            double share, double sounding) noexcept
{
    if (riseNote < 0.0 || riseConfidence < RiseNamedStart::riseConfidence || newNote < 0.0 || share < newShare ||
        std::abs(newNote - riseNote) >= agree)
        return -1.0;

    const double n = std::round(riseNote);

    // With n = 60, m = 62.4 is beside it and 62.5 is not.
    const bool beside = std::abs(n - m) < nearStart;
    const bool onThird = std::abs(m - n - thirdPartial) < onThirdPartial;

    if (std::abs(riseNote - n) >= riseOnNote || n == start || !(beside || onThird))
        return -1.0;

    // A negative sounding skips this gate.
    if (sounding >= 0.0 && (n == sounding || start == sounding || std::abs(n - sounding) > nearSounding))
        return -1.0;

    return n;
}

} // namespace quarnorvel

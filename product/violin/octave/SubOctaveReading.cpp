/*
 * Two stateless checks: the result of names can be kept and handed to under later as namedAtStart.
 */
#include "product/violin/octave/SubOctaveReading.h"

#include <cmath>

namespace quarnorvel
{

bool SubOctaveReading::names(double risen, double share, double lead, double played) noexcept
{
    return risen >= 0.0 && played >= 0.0 && std::abs(risen - played) < onNote && share >= namedShare &&
           lead >= namedLead;
}

bool SubOctaveReading::under(double q, double played, bool namedAtStart) noexcept
{
    // Signed, so a q above played never matches; played 52 and q 40.3 give 11.7, which passes.
    const double below = played - q;
    return namedAtStart && (std::abs(below - 12.0) < onNote || std::abs(below - 24.0) < onNote);
}

} // namespace quarnorvel

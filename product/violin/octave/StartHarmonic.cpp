#include "product/violin/octave/StartHarmonic.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

bool StartHarmonic::ownPartial(double n, double played, double p, double c, double confidenceBefore, double risen,
                               double periodConfidence, double sounding, bool strummed) noexcept
{
    const bool harmonic = played >= 0.0 && n > played && notes::onSubharmonic(played - n);
    const bool readsStart = std::abs(p - played) < onNote && c >= leastConfidence && c > confidenceBefore &&
                            risen >= 0.0 && std::abs(risen - played) < onNote &&
                            periodConfidence >= leastPeriodConfidence;
    const bool mayBePeriod = sounding >= 0.0 && played - sounding <= -farBelow && std::abs(n - sounding) >= onNote;
    return harmonic && readsStart && !mayBePeriod && !strummed;
}

} // namespace quarnorvel

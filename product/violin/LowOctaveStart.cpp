/*
 * Confirms that a note was started an octave too low, once enough sure estimates in a row read
 * twelve semitones over it.
 */
#include "product/violin/LowOctaveStart.h"

#include <cmath>

namespace quarnorvel
{

bool LowOctaveStart::confirms(double p, double c, double played, double seconds) noexcept
{
    if (from < 0.0)
        return false;

    if (played != from || seconds >= window)
    {
        from = -1.0;
        return false;
    }

    if (c < sureConfidence || std::abs(p - from - 12.0) >= offNote)
    {
        count = 0;
        return false;
    }

    if (++count < estimates)
        return false;

    // Disarmed, so one start is confirmed once.
    from = -1.0;
    return true;
}

} // namespace quarnorvel

/*
 * Follows a doubtful start until enough readings an octave above confirm it, the note changes or
 * the window runs out; each of these clears the start, so one start confirms at most once.
 */
#include "product/violin/octave/LowOctaveStart.h"

#include <cmath>

namespace quarnorvel
{

bool LowOctaveStart::namesAbove(double played, double newest, bool newestFresh, double note, double share,
                                double lead) noexcept
{
    if (played < 0.0)
        return false;

    auto above = [played](double n) { return std::abs(n - played - 12.0) < offNote; };
    // The newest reading is overruled when note names something other than the octave above; note
    // can also decide alone, given enough share and lead.
    return (newestFresh && above(newest) && (note < 0.0 || above(note))) ||
           (note >= 0.0 && above(note) && share >= namingShare && lead >= namingLead);
}

bool LowOctaveStart::confirms(double p, double c, double played, double seconds, bool named) noexcept
{
    if (from < 0.0)
        return false;

    if (played != from || seconds >= window)
    {
        from = -1.0;
        return false;
    }

    const bool above = std::abs(p - from - 12.0) < offNote;

    // What rose naming the octave above, the attack flips between the two
    // and reads the note less surely.
    if (named && (std::abs(p - from) < offNote || (above && c < namedConfidence)))
        return false;

    // Without named, any reading off the octave or under sureConfidence breaks the run.
    if (!above || c < (named ? namedConfidence : sureConfidence))
    {
        count = 0;
        return false;
    }

    if (++count < estimates)
        return false;

    from = -1.0;
    return true;
}

} // namespace quarnorvel

/*
 * Remembers a high note with the bass heard under it, and gives back the high note for later
 * estimates that sit on that bass's partials. Each call of follow first updates the pair and then
 * decides, so it must see the estimates in order.
 */
#include "product/violin/tops/TopOverBass.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

void TopOverBass::reset() noexcept
{
    melody = -1.0;
    bass = -1.0;
    lastHeard = -1.0;
    lastPlayed = -1.0;
}

double TopOverBass::follow(double heard, double playedBefore, double p, double c, double played,
                           const NewPartials& partials) noexcept
{
    // Moved by this estimate's readings, or by the tracking after the last.
    const bool now = std::abs(played - playedBefore) > 0.5;
    const double under = now ? heard : lastHeard;

    if (now || std::abs(playedBefore - lastPlayed) > 0.5)
    {
        melody = -1.0;

        if (under >= 0.0 && played >= 0.0 && played >= under + topStep)
        {
            melody = played;
            bass = under;
            bassHeard = 0;
        }
    }

    lastHeard = heard;
    lastPlayed = played;

    if (melody >= 0.0 && std::abs(heard - bass) <= 0.5)
        ++bassHeard;

    if (melody < 0.0)
        return p;

    if (std::abs(played - melody) > 0.5)
    {
        melody = -1.0;
        return p;
    }

    // With bass 40 and melody 64, an estimate of 59, a twelfth up, becomes 64, while 52, the
    // bass's octave, stays as read.
    if (bassHeard >= ringingCount && c < sureConfidence && p >= 0.0 && p < melody - 0.5 &&
        notes::onPeriodMultiple(p - bass) && notes::fromOctaves(p - bass) > 0.5 &&
        !(partials.isNewestFresh() && std::abs(partials.getNewest() - p) <= 0.5))
        return melody;

    return p;
}

} // namespace quarnorvel

/*
 * Judges by signed semitone distances whether a reading was drawn from one note towards another
 * still ringing. The static tests keep nothing, and pulledOffHeld and namedUnderPull rest on
 * between. Only watch carries state, a run of like readings across calls, which reset breaks.
 */
#include "product/violin/ringing/RingingPull.h"

#include "product/violin/NewPartials.h"

#include <cmath>

namespace quarnorvel
{

bool RingingPull::between(double p, double played, double ringing) noexcept
{
    if (ringing < 0.0 || p <= 0.0)
        return false;

    // The product is positive only when both offsets point the same way: with played 60 and
    // ringing 63, 61 passes, 59 and 62.6 do not.
    const double pull = p - played;
    const double interval = ringing - played;
    return std::abs(pull) >= leastPull && pull * interval > 0.0 &&
           std::abs(pull) < std::abs(interval) - shortOfRinging && std::abs(interval) <= widestInterval;
}

bool RingingPull::pulledOffHeld(double p, double held, double risen, double ringing) noexcept
{
    return risen >= 0.0 && std::abs(risen - held) < 0.5 && std::abs(p - held) < widestPullOffHeld &&
           between(p, held, ringing);
}

double RingingPull::namedUnderPull(double p, double named, double share, double lead, double ringing) noexcept
{
    if (named < 0.0 || share < namedShare || lead < namedLead || std::abs(named - std::round(named)) > inTune)
        return p;

    // With 60 named and 63 ringing, 61.4 becomes 60, while 60.4 already rounds to 60 and keeps its
    // bend.
    return std::abs(std::round(p) - std::round(named)) >= 1.0 && between(p, std::round(named), ringing)
               ? std::round(named)
               : p;
}

double RingingPull::namedUnderPull(double p, const NewPartials& partials, double ringing) noexcept
{
    // A note that is named but too weak returns p; the newest note is not tried then.
    if (partials.getNote() >= 0.0)
        return namedUnderPull(p, partials.getNote(), partials.getNewShare(), partials.getLead(), ringing);

    return partials.isNewestFresh()
               ? namedUnderPull(p, partials.getNewest(), partials.getNewestShare(), partials.getNewestLead(), ringing)
               : p;
}

bool RingingPull::readsPlayed(double without, double confidence, double played) noexcept
{
    return without >= 0.0 && confidence >= leastConfidence && std::abs(without - played) < 0.5;
}

bool RingingPull::mayPull(double p, double c, double played, double ringing) noexcept
{
    if (ringing < 0.0 || p <= 0.0 || c < leastPulledConfidence)
        return false;

    // Unlike between, this lets p lie exactly on played, so the product may be zero.
    const double pull = p - played;
    const double interval = ringing - played;
    return std::abs(interval) >= narrowestInterval && std::abs(interval) <= widestInterval && pull * interval >= 0.0 &&
           std::abs(pull) < std::abs(interval) - shortOfRinging;
}

double RingingPull::watch(double without, double confidence, double played, double ringing) noexcept
{
    const double n = std::round(without);
    // The negative product picks the far side: with played 60 and ringing 63, only 59 counts.
    const bool beside = without >= 0.0 && confidence >= leastConfidence && std::abs(without - n) < inTune &&
                        std::abs(n - played) == 1.0 && (n - played) * (ringing - played) < 0.0;

    if (!beside)
    {
        count = 0;
        return -1.0;
    }

    count = n == named ? count + 1 : 1;
    named = n;

    if (count < movesAfter)
        return -1.0;

    // Another move needs a full new run.
    count = 0;
    return n;
}

} // namespace quarnorvel

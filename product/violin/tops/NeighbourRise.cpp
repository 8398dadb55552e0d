/*
 * Corrects a note started a semitone off, using two readings of what rose. The strict limits are
 * tried first, then looser ones that bind the result to the estimate. A reading serves one call of
 * take, so another needs a new read.
 */
#include "product/violin/tops/NeighbourRise.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/RisePeriod.h"

#include <cmath>

namespace quarnorvel
{

void NeighbourRise::reset() noexcept
{
    reading = -1.0;
    fresh = false;
    onEstimateOnly = false;
}

void NeighbourRise::read(const NewPartials& partials, const RisePeriod& period) noexcept
{
    reading = clearReading(partials, period);
    onEstimateOnly = false;

    // Less firm, the two readings still name the neighbour when the harmonic
    // sum reads it clearly, in tune, on the estimate (see take).
    if (reading < 0.0)
    {
        reading = agreedReading(partials, period, looseConfidence, looseShare, looseLead, looseInTune);
        onEstimateOnly = reading >= 0.0;
    }

    fresh = reading >= 0.0;
}

double NeighbourRise::clearReading(const NewPartials& partials, const RisePeriod& period) noexcept
{
    return agreedReading(partials, period, periodConfidence, shareFloor, leadFloor, inTune);
}

double NeighbourRise::agreedReading(const NewPartials& partials, const RisePeriod& period, double confidence,
                                    double share, double lead, double tune) noexcept
{
    const double f = period.getFrequency();
    const double n = partials.getNote();

    // The limits passed in vary with the caller, but riseFloor holds for both strict and loose
    // readings.
    if (f <= 0.0 || n < 0.0 || period.getConfidence() < confidence || partials.getNewShare() < share ||
        partials.getLead() < lead || partials.getRise() < riseFloor)
        return -1.0;

    const double q = notes::frequencyToNote(f);

    // The period's note is the one tested for tune and returned; the harmonic sum only has to lie
    // near it. At 61.2 it passes inTune but not looseInTune.
    if (std::abs(q - n) > agreement || std::abs(q - std::round(q)) > tune)
        return -1.0;

    return q;
}

double NeighbourRise::take(double p, double played, double secondsSinceNote) noexcept
{
    if (!fresh)
        return -1.0;

    // Spent before the checks below, so a reading they refuse is not tried again on a later
    // estimate.
    fresh = false;

    if (p < 0.0 || played < 0.0 || secondsSinceNote >= window)
        return -1.0;

    const double step = std::round(reading) - std::round(played);

    // Multiplying by step lets one test serve both directions. With 60 played and 61.1 read, p
    // must lie from 60.3 to 61.6.
    if (std::abs(step) != 1.0 || (p - played) * step < lean || (reading - p) * step < -agreement ||
        (onEstimateOnly && std::abs(reading - p) >= agreement))
        return -1.0;

    return reading;
}

} // namespace quarnorvel

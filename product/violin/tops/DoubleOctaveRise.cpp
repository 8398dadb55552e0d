#include "product/violin/tops/DoubleOctaveRise.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/RisePeriod.h"

#include <cmath>

namespace quarnorvel
{

void DoubleOctaveRise::reset() noexcept
{
    reading = -1.0;
    fresh = false;
}

void DoubleOctaveRise::read(const RisePeriod& period) noexcept
{
    const double f = period.getFrequency();
    const double q = f > 0.0 ? notes::frequencyToNote(f) : -1.0;
    fresh = q >= 0.0 && period.getConfidence() >= periodConfidence && std::abs(q - std::round(q)) <= inTune;
    reading = fresh ? q : -1.0;
}

double DoubleOctaveRise::take(double p, double played, const NewPartials& partials) noexcept
{
    if (!fresh)
        return -1.0;

    fresh = false;

    // The spectra the change is measured on are those the period was read from.
    // The note played may be the octave between (the pick's start raised p
    // by one octave only).
    const bool onPlayed = std::abs(p - played) <= 0.5 || std::abs(p + 12.0 - played) <= 0.5;

    if (p < 0.0 || played < 0.0 || !onPlayed || std::abs(reading - p - 24.0) >= span || !partials.tookSpectra() ||
        partials.ringChange(p, reading, ringHarmonics) >= ringShare)
        return -1.0;

    return reading;
}

} // namespace quarnorvel

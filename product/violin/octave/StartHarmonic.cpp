/*
 * Two stateless tests decide whether n, above the played note, is only a partial of it; true
 * speaks for keeping the played note.
 */
#include "product/violin/octave/StartHarmonic.h"

#include "product/violin/NoteIntervals.h"

#include <cmath>

namespace quarnorvel
{

bool StartHarmonic::ownPartial(double n, double played, double p, double c, double confidenceBefore, double risen,
                               double periodConfidence, double sounding, bool strummed) noexcept
{
    const bool harmonic = played >= 0.0 && n > played && notes::onSubharmonic(played - n);
    const bool periodReads =
        risen >= 0.0 && std::abs(risen - played) < onNote && periodConfidence >= leastPeriodConfidence;
    // Read so surely, and not the note that sounded before, the estimate is
    // the new note itself, whatever the rise's period names.
    const bool readsAlone = c >= sureConfidence && (sounding < 0.0 || std::abs(played - sounding) >= onNote);
    // The confidence must strictly rise, so an estimate merely as sure as the one before fails,
    // even with the period agreeing.
    const bool readsStart =
        std::abs(p - played) < onNote && c >= leastConfidence && c > confidenceBefore && (periodReads || readsAlone);
    // With 64 sounding, a start at 52 is 12 under, so it is refused unless n lies within half a
    // semitone of 64.
    const bool mayBePeriod = sounding >= 0.0 && played - sounding <= -farBelow && std::abs(n - sounding) >= onNote;
    return harmonic && readsStart && !mayBePeriod && !strummed;
}

bool StartHarmonic::onSureReading(double n, double played, double reading, bool strummed) noexcept
{
    if (played < 0.0 || reading < 0.0 || strummed)
        return false;

    const bool onPlayed = std::abs(reading - played) < onNote && n > played &&
                          notes::onPeriodMultiple(n - played, 2, highestHarmonic, onNote);
    bool onReading = false;

    // Played 40, reading 41 and n 53.8 fail onPlayed, but n is 0.8 off the octave over 41 and 41
    // is within 1.5 of 40, so the result is true.
    for (const double interval : {12.0, notes::twelfth, 24.0})
        onReading = onReading || std::abs(n - reading - interval) < stretchedPartial;

    return onPlayed || (onReading && std::abs(reading - played) < besideReading);
}

} // namespace quarnorvel

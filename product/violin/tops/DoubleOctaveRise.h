#pragma once

namespace quarnorvel
{

class NewPartials;
class RisePeriod;

/** A note picked two octaves over the ringing note the estimate reads:
    its partials all lie on that note's, so the harmonic sum of what rose
    often reads it an octave higher still, and the estimate stays on the
    ringing note. The period of the rise names it; that note's own
    partials off the new one's keep on as they were (a string struck again
    changes them). */
class DoubleOctaveRise
{
public:
    /** Forgets the reading. */
    void reset() noexcept;

    /** Looks at the period reading just taken. */
    void read(const RisePeriod& period) noexcept;

    /** For estimate p on the note played, or an octave under it (a pick's
        start that raised p one octave only): the note to move to
        (fractional) on a fresh, in-tune period reading two octaves over
        p, while p's partials off it changed by under ringShare of its
        rise; else -1. */
    double take(double p, double played, const NewPartials& partials) noexcept;

    /** A period read as surely as one is taken at all: the estimate two
        octaves under it reads the ringing note, and its partials off the
        new one's tell a string struck again. */
    static constexpr double periodConfidence = 0.8;
    /** Semitones off the nearest note within which the reading is taken. */
    static constexpr double inTune = 0.2;
    /** Semitones off two octaves over the estimate. */
    static constexpr double span = 0.35;
    static constexpr double ringShare = 0.3;
    static constexpr int ringHarmonics = 8;

private:
    double reading = -1.0; ///< the last reading (fractional note), -1 for none
    bool fresh = false;    ///< not yet looked at by take
};

} // namespace quarnorvel

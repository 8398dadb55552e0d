#pragma once

namespace quarnorvel
{

/** A note a pick just started, read on itself, and a reading of what rose
    that names one of its harmonics (an octave, a twelfth or two octaves
    over it). On a bright string (picked or heard near the bridge) the
    note's upper partials rise more than its fundamental, so the harmonic
    sum of what rose names one of them, while the rise's period and the
    estimate read the note started: that is the note picked. */
class StartHarmonic
{
public:
    /** True when n lies on a harmonic of played, the note the pick started,
        while estimate p reads played with confidence c of leastConfidence
        or over (the strings of a strum keep it lower), more surely than the
        estimate before (confidenceBefore: a single note's attack reads it
        more surely with every estimate), and the rise's period
        (the note risen, -1 for none, read with periodConfidence) reads it
        too, at leastPeriodConfidence or over, unless the estimate reads
        played at sureConfidence and played is not sounding: n is played's
        own partial. A start an octave or more under the note sounding at
        the pick (sounding, -1 for none) may be a period of a higher note:
        it is kept only against that note itself. Once a later string of a strum
        rose since the pick (strummed), its top may lie on a harmonic of
        the bass: nothing is kept. */
    static bool ownPartial(double n, double played, double p, double c, double confidenceBefore, double risen,
                           double periodConfidence, double sounding, bool strummed) noexcept;

    /** True when the detector's own estimates read surely, as a new
        reading (reading, -1 for none, see SureReading), played, a note just
        started (by a pick or a legato change), and n lies on one of
        played's harmonics, or reading lies within a step of played and n
        within a stretched partial's reach of a harmonic of reading, with
        no later string of a strum risen since (strummed): however the note
        started, it is the note read, not a partial of it. */
    static bool onSureReading(double n, double played, double reading, bool strummed) noexcept;
    /** The highest of played's harmonics n may lie on: a distorted or bright
        string's upper partials up to its 10th rise as notes of their own. */
    static constexpr int highestHarmonic = 10;
    /** Semitones a stiff string's partial may lie sharp or flat of its
        harmonic, and from the note played to the reading beside it. */
    static constexpr double stretchedPartial = 1.0;
    static constexpr double besideReading = 1.5;

    /** Semitones within which the estimate and the period read the note. */
    static constexpr double onNote = 0.5;
    static constexpr double leastConfidence = 0.7;
    /** An estimate read at least this surely on a note other than the one
        sounding at the pick needs no rise period reading it: a bright
        string's upper partials can pull the period onto a harmonic. */
    static constexpr double sureConfidence = 0.95;
    static constexpr double leastPeriodConfidence = 0.8;
    /** Semitones under the note sounding from which a start may be a
        multiple of a higher note's period. */
    static constexpr double farBelow = 11.5;
};

} // namespace quarnorvel

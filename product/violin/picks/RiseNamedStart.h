#pragma once

#include "product/violin/NoteIntervals.h"

namespace quarnorvel
{

/** A pick's start read a semitone or a whole tone off the note that both
    readings of what rose name (the period of what rose, read surely on a
    semitone, and the new partials, mostly new, on the same one), or on that
    note's third partial. Steel and nylon attacks read flat or sharp for
    their first tens of ms while what rose is the note picked; a note whose
    third partial leads the frame is read a twelfth up. */
class RiseNamedStart
{
public:
    /** Least confidence of the rise period's reading, semitones off its
        nearest note at most, and from it to the new partials' note. */
    static constexpr double riseConfidence = 0.8;
    static constexpr double riseOnNote = 0.3;
    static constexpr double agree = 0.35;
    /** Least share of the new partials' note that rose. */
    static constexpr double newShare = 0.3;
    /** Semitones from the start's reading to the named note under which it
        is taken, and from the sounding note at most (a run's step, not a
        strum's other string). */
    static constexpr double nearStart = 2.5;
    static constexpr double nearSounding = 7.0;
    /** Semitones from a note to its third partial (a twelfth), and from
        there to the start's reading at most. */
    static constexpr double thirdPartial = notes::twelfth;
    static constexpr double onThirdPartial = 0.5;

    /** The note to start instead of start (the nearest note of reading m),
        -1 for none: riseNote the rise period's reading (confidence
        riseConfidence; below 0 for none), newNote and share the new
        partials' (below 0 for none), sounding the note sounding (-1 for
        none). A start on the sounding note stays. */
    static double note(double start, double m, double riseNote, double riseConfidence, double newNote, double share,
                       double sounding) noexcept;
};

} // namespace quarnorvel

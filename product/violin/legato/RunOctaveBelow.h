#pragma once

namespace quarnorvel
{

/** Readings an octave below the note a run of estimates away from the
    held note lies on, while the period that came in with the latest rise
    reads that note surely: the new note's own period taken twice (the
    frame's dip at twice the period can run as deep while the note
    settles), not a note of its own. Such a reading neither counts towards the run nor
    breaks it. */
class RunOctaveBelow
{
public:
    /** Least confidence of the rise's period reading. */
    static constexpr double periodConfidence = 0.8;
    /** Semitones within which a reading lies on a note. */
    static constexpr double within = 0.5;

    /** True when estimate p (as a note) lies an octave below runNote, the
        note of a run under way (negative for none), and the rise's period
        reads runNote (periodNote, negative for none) at least
        periodConfidence sure (confidence). */
    static bool passesOver(double p, double runNote, double periodNote, double confidence) noexcept;
};

} // namespace quarnorvel

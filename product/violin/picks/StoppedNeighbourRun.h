#pragma once

#include <vector>

namespace quarnorvel
{

/** Estimates after a pick a few semitones from the sounding note while the
    frame no longer repeats at that note's period: the note has stopped (a
    muted pick damps it), so no ringing note holds the new one's estimates
    low, and a run of less confident ones already reads it. Such estimates
    count towards the new note's run from a lower confidence. Further off
    they are as often a strum's other strings, and under a note that still
    holds its period the ringing note's own readings. */
class StoppedNeighbourRun
{
public:
    /** Least confidence of an estimate that counts. */
    static constexpr double leastConfidence = 0.3;
    /** Semitones from the sounding note within which an estimate counts. */
    static constexpr double widest = 7.5;
    /** The frame's difference at the sounding note's period above which that
        period is gone. */
    static constexpr double goneDifference = 1.25;

    /** Least confidence from which an estimate fromSounding semitones from
        the sounding note counts towards a run, where the frame's difference
        at that note's period is soundingDifference: leastConfidence when the
        note has stopped and the estimate lies near it, usual otherwise. */
    static double least(double fromSounding, double soundingDifference, double usual) noexcept;

    /** The same, the frame's difference d (by lag) read at the sounding
        note's period (in samples at the detector's rate). */
    static double least(double fromSounding, const std::vector<double>& d, double soundingPeriod,
                        double usual) noexcept;
};

} // namespace quarnorvel

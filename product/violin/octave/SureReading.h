#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace quarnorvel
{
/** The detector's own estimates read surely on one note, as a reading new
    since the played note started. A run of sure estimates in a row on one
    note, begun after the played note's pick (or its legato start), on a
    note the detector had not read surely in freshTime before it, that lies
    an octave, a twelfth or two octaves from the played note once it has
    lasted runTime: the played note revises to it (within decideTime, or
    never), where the reading's fundamental came with the run. A string
    ringing on from before the note was read before, or sounded before the
    run. */
class SureReading
{
public:
    static constexpr double sureConfidence = 0.86;
    /** Semitones from the run's first estimate within which the next one
        goes on with it, and from the played note's octave, twelfth or
        double octave within which the run reads one of them. */
    static constexpr double onNote = 0.5;
    static constexpr double runTime = 0.04;
    /** Seconds after runTime within which the run revises the note or
        never does: a reading that comes to qualify only as the played note
        dies away long after is no new note. */
    static constexpr double decideTime = 0.02;
    static constexpr double freshTime = 0.4;
    /** The energy at the reading's fundamental now over the energy there
        before the run from which it came with the run: under the played
        note, and over it (where the played note's own partial stood). */
    static constexpr double grownRatio = 4.0;
    static constexpr double overRatio = 1.5;
    /** Under the played note, the reading's fundamental at least this share
        of its second partial's energy and of the played note's fundamental
        (a common period of two notes has none). */
    static constexpr double ownShare = 0.03;
    static constexpr double heardShare = 0.003;
    /** Over the played note, the played note's fundamental under this share
        of the reading's: the played note is gone. */
    static constexpr double goneShare = 0.05;
    /** Semitones under which a correction of the played note is the same
        note settling, not another one. */
    static constexpr double settlingStep = 2.5;

    /** Estimates the detector makes in a second. */
    void prepare(double estimatesPerSecond) noexcept;
    /** Forgets every reading. */
    void reset() noexcept;

    /** One estimate of the detector: p as a note (-1 for none), confidence
        c. True when it begins a new run on a fresh note: the caller then
        gives the energy at its fundamental before the run (setBefore). */
    bool add(double p, double c) noexcept;
    /** The energy at the new run's fundamental before it began. */
    void setBefore(double energy) noexcept { before = energy; }

    /** A note started, picked estimatesAgo estimates ago (0 for a legato
        change). */
    void noteStarted(double estimatesAgo) noexcept { noteAt = now - static_cast<long long>(std::ceil(estimatesAgo)); }
    /** The played note was corrected, the last pick estimatesAgo estimates
        ago: a correction after a pick the note started before starts the
        note of that pick. */
    void noteCorrected(double estimatesAgo) noexcept
    {
        noteAt = std::max(noteAt, now - static_cast<long long>(std::ceil(estimatesAgo)));
    }

    /** The run's note (the mean of its estimates), -1 for none. */
    double runNote() const noexcept { return count > 0 ? sum / count : -1.0; }
    /** The note of the detector's newest estimates when they are a fresh
        run of at least least sure ones, else -1. */
    double freshRun(int least) const noexcept { return fresh && count >= least ? runNote() : -1.0; }

    /** The note (whole) the run reads, where it qualifies against the
        played note (not -1) apart from the energies; -1 otherwise. */
    double candidate(double played) const noexcept;

    /** With the energy now at the candidate's fundamental, at twice it and
        at the played note's fundamental, and whether the candidate, under
        the played note, shows partials of its own (see LowerNotePartials):
        true when the played note revises to it. The candidate's
        fundamental grew from before the run (by grownRatio under the
        played note, by overRatio over it). Under the played note it is
        heard (ownShare, heardShare) with partials of its own (a hum or a
        thump has none); over it, the played note's fundamental has gone. */
    bool revises(double played, double energyNow, double twiceNow, double playedEnergyNow,
                 bool ownPartials) const noexcept;

private:
    long long now = 0;                     ///< estimates taken
    long long noteAt = 0;                  ///< the estimate the played note started at
    long long runStart = -1;               ///< the run's first estimate, -1 for none
    double first = -1.0;                   ///< its first estimate
    double sum = 0.0;                      ///< of its estimates
    int count = 0;                         ///< its estimates
    bool fresh = false;                    ///< its note was not read surely in freshTime before it
    double before = 0.0;                   ///< the energy at its fundamental before it
    int runEstimates = 20;                 ///< runTime in estimates
    int decideEstimates = 10;              ///< decideTime in estimates
    long long freshEstimates = 200;        ///< freshTime in estimates
    std::array<long long, 128> lastRead{}; ///< the estimate each note was last read surely at plus one, 0 for never
};
} // namespace quarnorvel

#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace quarnorvel
{
/** The detector's own estimates read surely on one note, as a reading new
    since the played note started. A run of sure estimates in a row on one
    note, begun after the played note started, on a note the detector had
    not read surely in freshTime before it, that lies an octave, a twelfth
    or two octaves from the played note (either way) once it has lasted
    runTime: the played note revises to it, where the reading's fundamental
    came with it (its energy grew from before the run, see
    fundamentalGrew) and, for a reading above the played note, the played
    note's own fundamental has gone from under it (see playedGone). A string
    ringing on from before the note has been read before, or sounded before
    the run. */
class SureReading
{
public:
    static constexpr double sureConfidence = 0.86;
    /** Semitones from the run's first estimate within which the next one
        goes on with it, and from the played note's octave, twelfth or
        double octave within which the run reads one of them. */
    static constexpr double onNote = 0.5;
    static constexpr double runTime = 0.04;
    static constexpr double freshTime = 0.4;
    /** The energy at the reading's fundamental now over the energy there
        before the run from which it came with the run. */
    static constexpr double grownRatio = 4.0;
    /** The played note's fundamental under this share of the reading's:
        the played note is gone. */
    static constexpr double goneShare = 0.05;
    static constexpr double ownShare = 0.03;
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

    /** True when the detector's newest estimates are a fresh run of at
        least least sure ones on note. */
    bool readsFreshly(double note, int least) const noexcept
    {
        return fresh && count >= least && std::abs(runNote() - note) < onNote;
    }

    /** The note (whole) the run reads, where it qualifies against the
        played note (not -1) apart from the energies; -1 otherwise. */
    double candidate(double played) const noexcept;
    /** The run's note, as a frequency measure's note (the mean of its
        estimates). */
    double runNote() const noexcept { return count > 0 ? sum / count : -1.0; }

    /** With the energy now at the candidate's fundamental, at twice it
        and at the played note's fundamental: true when the played note
        revises to it. Under the played note, the candidate's fundamental
        came with the run and is heard (at least ownShare of its second
        partial: a common period of two notes has none); over it, the
        played note's fundamental has gone. */
    bool revises(double played, double energyNow, double twiceNow, double playedEnergyNow) const noexcept;

    /** Whether the candidate's fundamental grew from before the run. */
    static bool fundamentalGrew(double before, double now) noexcept { return now > grownRatio * before; }
    /** Whether the played note's fundamental, under a reading above it,
        has gone. */
    static bool playedGone(double playedEnergy, double readingEnergy) noexcept
    {
        return playedEnergy < goneShare * readingEnergy;
    }

private:
    long long now = 0;            ///< estimates taken
    long long noteAt = 0;         ///< the estimate the played note started at
    long long runStart = -1;      ///< the run's first estimate, -1 for none
    double first = -1.0;          ///< its first estimate
    double sum = 0.0;             ///< of its estimates
    int count = 0;                ///< its estimates
    bool fresh = false;           ///< its note was not read surely in freshTime before it
    double before = 0.0;          ///< the energy at its fundamental before it
    int runEstimates = 20;        ///< runTime in estimates
    long long freshEstimates = 200; ///< freshTime in estimates
    std::array<long long, 128> lastRead{}; ///< the estimate each note was last read surely at, shifted by one
};
} // namespace quarnorvel

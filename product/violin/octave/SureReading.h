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
    /** Seconds after runTime within which the run revises the note or
        never does: a reading that comes to qualify only as the played note
        dies away long after is no new note. */
    static constexpr double decideTime = 0.02;
    static constexpr double freshTime = 0.4;
    /** The energy at the reading's fundamental now over the energy there
        before the run from which it came with the run. */
    static constexpr double grownRatio = 4.0;
    static constexpr double overRatio = 1.5;
    /** The played note's fundamental under this share of the reading's:
        the played note is gone. */
    static constexpr double goneShare = 0.05;
    static constexpr double ownShare = 0.03;
    static constexpr double heardShare = 0.003;
    static constexpr double attackTime = 0.06;
    static constexpr double fallenShare = 0.25;
    static constexpr int ownReadings = 4;

    /** Semitones under which a correction of the played note is the same
        note settling, not another one. */
    static constexpr double settlingStep = 2.5;

    /** Estimates the detector makes in a second. */
    void prepare(double estimatesPerSecond) noexcept;
    /** Forgets every reading. */
    void reset() noexcept;

    /** One estimate of the detector: p as a note (-1 for none), confidence
        c, with the note played (-1 for none). True when it begins a new run
        on a fresh note: the caller then gives the energies before the run
        (setBefore). */
    bool add(double p, double c, double played) noexcept;
    /** The energy before the new run began at its fundamental, and at the
        fundamental of the note played then (-1 for none). */
    void setBefore(double energy, double played, double playedEnergy) noexcept
    {
        before = energy;
        playedAtStart = played;
        playedBefore = playedEnergy;
    }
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

    /** The note of the detector's newest estimates when they are a fresh
        run of at least least sure ones, else -1. */
    double freshRun(int least) const noexcept { return fresh && count >= least ? runNote() : -1.0; }

    /** The note (whole) the run reads, where it qualifies against the
        played note (not -1) apart from the energies; -1 otherwise. */
    double candidate(double played) const noexcept;
    /** The run's note, as a frequency measure's note (the mean of its
        estimates). */
    double runNote() const noexcept { return count > 0 ? sum / count : -1.0; }

    /** With the energy now at the candidate's fundamental, at twice it
        and at the played note's fundamental, and whether the candidate,
        under the played note, shows partials of its own (see
        LowerNotePartials): true when the played note revises to it. The
        candidate's fundamental came with the run (grew from before it by
        grownRatio under the played note, by overRatio over it, where the
        played note's own partial stood). Under the played note it is heard
        (at least ownShare of its second partial: a common period of two
        notes has none) with partials of its own (a hum or a thump has
        none); over it, the played note's fundamental has gone. */
    bool revises(double played, double energyNow, double twiceNow, double playedEnergyNow,
                 bool ownPartials) const noexcept;
    /** Whether the run began past attackTime after the played note's
        start: under it, the candidate then took the played note's place,
        whose fundamental fell under fallenShare of what it was before the
        run (partials a period below that grow in as a note rings leave it
        as loud). Sooner, the run reads the note's own attack, where the
        played note was not read surely on itself ownReadings times (a
        start read right stays). */
    bool beganAfterAttack() const noexcept { return runStart - noteAt > attackEstimates; }


    /** Whether the candidate's fundamental grew from before the run. */
    static bool fundamentalGrew(double before, double now, double ratio) noexcept { return now > ratio * before; }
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
    double playedAtStart = -1.0;  ///< the note played as it began
    double playedBefore = 0.0;    ///< the energy at that note's fundamental before it
    long long attackEstimates = 30; ///< attackTime in estimates
    double playedSeen = -1.0;       ///< the note played at the last estimate
    int onPlayed = 0;               ///< sure estimates on it since it began to play
    int runEstimates = 20;        ///< runTime in estimates
    int decideEstimates = 10;     ///< decideTime in estimates
    long long freshEstimates = 200; ///< freshTime in estimates
    std::array<long long, 128> lastRead{}; ///< the estimate each note was last read surely at, shifted by one
};
} // namespace quarnorvel

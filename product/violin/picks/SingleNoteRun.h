#pragma once

#include <cmath>

namespace quarnorvel
{

/** The next note of a fast run, after a smaller rise or a pick: while the held note
    sounds alone (read surely on itself a few times since it started, or
    picked as the next note of such a run and its period has held the frame),
    started no longer ago than a run's note lasts and stops as the next
    comes (its period no longer holds the frame), a run of estimates a run's
    step from it starts the next note on fewer estimates. A strum's strings
    ring together, so the note it holds is seldom read surely on itself; a
    note held long is no run's, where a string ringing under it can be read
    as its neighbour; and a note ringing on beside the next one is read
    between the two. A damped note (a muted one) rings under nothing: the
    next note after it may start on fewer estimates though the damped note
    lasted longer, lies further off or is read less surely, and its attack
    may read sharp and settle. Readings of the next note a semitone off that
    stay short of it, past the midway from the held note, read that note. */
class SingleNoteRun
{
public:
    /** How the held note ends as the run comes. */
    enum class End
    {
        Ringing,
        Damped,  ///< its level fell fast lately (see dampedLevel)
        Released ///< released as damped: it sounds no more
    };

    /** Estimates of such a run that start its note. */
    static constexpr int estimates = 2;
    /** Sure readings of the held note on itself since it started. */
    static constexpr int sureReadings = 4;
    static constexpr double sureConfidence = 0.86;
    /** Seconds since the held note started within which it is a run's. */
    static constexpr double longestNote = 0.15;
    /** Least confidence of the estimate that starts the note. */
    static constexpr double leastConfidence = 0.6;
    /** The frame's difference at the held note's period up to which that
        note still rings. */
    static constexpr double heldPeriodHolds = 0.3;

    /** Semitones of a run's step from the held note. */
    static constexpr double leastStep = 0.7;
    static constexpr double widestStep = 4.0;

    /** Estimates, after a ringing held note, that start the note when the
        first of them may (see startsOnFirst). */
    static constexpr int firstEstimates = 1;
    /** Least confidence of such a first estimate that what rose does not
        name. */
    static constexpr double sureFirstConfidence = 0.77;
    /** Least confidence of a first estimate after a smaller rise read as a
        note coming in (see startsOnFirst). */
    static constexpr double comingInConfidence = 0.5;
    /** Semitones off its note within which what rose names a note, and
        from the estimate within which that note is the run's. */
    static constexpr double namedInTune = 0.25;
    static constexpr double namedNear = 3.0;

    /** Fast level over the slow one, lately, up to which the held note was
        damped (about 2 dB under it), and the longest such note, in seconds,
        after which the run may come. */
    static constexpr double dampedLevel = 0.79;
    static constexpr double longestDampedNote = 0.3;
    /** Widest step from a damped note (under an octave, which the octave
        checks decide), and the least confidence of the estimate that starts
        the note after it (any counted in a run). */
    static constexpr double widestDampedStep = 11.4;
    static constexpr double leastDampedConfidence = 0.5;

    /** True when the run's first estimate p, of confidence c, starts the
        note after a ringing held note that sounded alone (needed gave
        estimates): p lies a run's step off the tracked pitch (tracked, as a
        note) as well, and it is read surely or what rose names its note
        (named). A reading of the held note pulled off its pitch, the tracked
        pitch following it there, is no step; and one read less surely may
        lie between the two notes as one fades into the other. After a
        smaller rise, one read more surely than the estimate before it, on
        its semitone or settling onto it, with what rose naming no other
        note beside it (comingIn), is the next note coming in. */
    static bool startsOnFirst(double p, double c, double tracked, bool named, bool comingIn = false) noexcept;

    /** True when what rose (its note risen, or its period's note
        risePeriod; below 0 for none) names, in tune, a note near estimate p
        that is neither p's nor the held note's: p is then a reading between
        notes. */
    static bool namedElsewhere(double p, double held, double risen, double risePeriod) noexcept;

    /** How the held note ends: released as damped, the lowest fast over slow
        level lately fallRatio. */
    static End endOf(bool released, double fallRatio) noexcept;

    /** Semitones off its note within which a run after a pick is read in
        tune: a muted pick's attack reads sharp and settles. */
    static constexpr double pickedInTune = 0.2;

    /** Semitones from the estimate before within which one after a pick
        reads settled: the attack no longer glides, and the estimate counts
        from comingInConfidence, as a note coming in does (see needed). */
    static constexpr double settledStep = 0.25;

    /** True when estimate p, after a pick, lies within settledStep of the
        estimate before it (before, below 0 for none). */
    static bool settledAfterPick(double p, double before) noexcept
    {
        return before > 0.0 && std::abs(p - before) < settledStep;
    }

    /** True when estimate p lies close enough to its note for a run after a
        pick to start on fewer estimates: in tune, or after a damped note,
        sharp (within half a semitone) and no sharper than the run's estimate
        before it on that semitone (before, below 0 for none). */
    static bool inTuneAfterPick(double p, double before, End held) noexcept;

    /** Semitones of a change of note without a pick up to which it is a
        run's next note played legato, not a strum's strings joining under
        the note before (they lie a third or more apart). */
    static constexpr double widestLegatoStep = 2.0;

    /** True when a change of note without a pick by movedBy semitones is a
        run's step. */
    static bool legatoStep(double movedBy) noexcept { return std::abs(movedBy) <= widestLegatoStep; }

    /** Semitones off the held note past which a reading lies nearer the
        note beside it (a run's step reads that note anyway). */
    static constexpr double pastMidway = 0.5;
    /** Least share of new partials with which what rose names a note. */
    static constexpr double namedShare = 0.5;

    /** True when estimate p, and the estimate before it, lean past the
        midway from the held note to the note beside it: a pick of that
        note waits while its readings sit flat (or sharp) of it, the held
        note fading under them. Two notes read together sit between them
        too: not towards the note that rang when the held one was picked
        (ringing, -1 for none), nor when the held note was that note picked
        again (its attack reads off its pitch), nor when what rose names
        another note (named, -1 for none), such as the far end of a wider
        step the readings pass through. */
    static bool leansToNeighbour(double p, double before, double held, double ringing, double named) noexcept;

    /** True when estimate p reads the next note of a fast run beside the
        held note (see leansToNeighbour), that note sounding alone and
        started heldFor seconds ago, no longer than a run's note lasts.
        After a pick (afterPick), whose attack reads between notes as it
        settles, only a held note read surely on itself sounds alone here.
        Remembers p as the estimate before the next one. */
    bool readsNeighbour(double p, double held, double heldFor, double ringing, double named,
                        bool afterPick = false) noexcept;

    /** A note started: none of its readings counted yet. */
    void start() noexcept
    {
        sure = 0;
        runsNext = false;
        periodHeld = false;
    }

    /** A note picked step semitones from the note before, which started
        beforeFor seconds ago. After a run's note that sounded alone, a run's
        step away, it is the run's next note: a distorted note is seldom read
        surely, and it sounds alone once its own period has held the frame
        (see watchPeriod), as a strum's string ringing with others seldom
        does. */
    void startAfter(double step, double beforeFor) noexcept;

    /** True while the frame's difference at the held note's period is
        wanted (see watchPeriod). */
    bool watchesPeriod() const noexcept { return runsNext && !periodHeld; }

    /** The frame's difference at the held note's period, while the note is
        held. */
    void watchPeriod(double difference) noexcept { periodHeld = periodHeld || difference <= heldPeriodHolds; }

    /** True when the held note sounds alone: read surely on itself often
        enough, or a run's next note whose period has held the frame. */
    bool readAlone() const noexcept { return sure >= sureReadings || (runsNext && periodHeld); }

    /** An estimate p, of confidence c, while the note held is held, its
        pitch followed to tracked (below 0 for none): a note started a
        semitone off, its pitch followed onto the note sounding, reads on
        itself there. */
    void watch(double p, double c, double held, double tracked = -1.0) noexcept;

    /** The estimates a run after a smaller rise or a pick needs to start its note,
        the run's newest of confidence c and step semitones from the held
        note that started heldFor seconds ago and ends as held says, the
        frame's difference at that note's period heldDifference: estimates
        while that note sounds alone (see readAlone) and stops, usual
        otherwise. An estimate read as a note coming in (see startsOnFirst),
        or settled after a pick (see settledAfterPick), counts from
        comingInConfidence. */
    int needed(double step, double c, double heldFor, double heldDifference, End held, int usual,
               bool comingIn = false) const noexcept;

private:
    int sure = 0;            ///< sure readings of the held note on itself
    bool runsNext = false;   ///< the held note is a run's next after one that sounded alone
    bool periodHeld = false; ///< its period has held the frame since it started
    double before = -1.0;    ///< the estimate before, -1 for none
};

} // namespace quarnorvel

#pragma once

#include <cmath>

namespace quarnorvel
{

/** The next note of a fast run, after a smaller rise or a pick: while the held note
    sounds alone (read surely on itself a few times since it started),
    started no longer ago than a run's note lasts and stops as the next
    comes (its period no longer holds the frame), a run of estimates a run's
    step from it starts the next note on fewer estimates. A strum's strings
    ring together, so the note it holds is seldom read surely on itself; a
    note held long is no run's, where a string ringing under it can be read
    as its neighbour; and a note ringing on beside the next one is read
    between the two. */
class SingleNoteRun
{
public:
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

    /** Semitones off its note within which a run after a pick is read in
        tune: a muted pick's attack reads sharp and settles. */
    static constexpr double pickedInTune = 0.2;

    /** True when estimate p lies close enough to its note for a run after a
        pick to start on fewer estimates. */
    static bool inTuneAfterPick(double p) noexcept;

    /** Semitones of a change of note without a pick up to which it is a
        run's next note played legato, not a strum's strings joining under
        the note before (they lie a third or more apart). */
    static constexpr double widestLegatoStep = 2.0;

    /** True when a change of note without a pick by movedBy semitones is a
        run's step. */
    static bool legatoStep(double movedBy) noexcept { return std::abs(movedBy) <= widestLegatoStep; }

    /** A note started: none of its readings counted yet. */
    void start() noexcept { sure = 0; }

    /** True when the held note has been read surely on itself often enough
        to sound alone. */
    bool readAlone() const noexcept { return sure >= sureReadings; }

    /** An estimate p, of confidence c, while the note held is held. */
    void watch(double p, double c, double held) noexcept;

    /** The estimates a run after a smaller rise or a pick needs to start its note,
        the run's newest of confidence c and a run's step from the held
        note (nextStep) that started heldFor seconds ago, the frame's
        difference at that note's period heldDifference: estimates while
        that note sounds alone and stops, usual otherwise. */
    int needed(bool nextStep, double c, double heldFor, double heldDifference, int usual) const noexcept;

private:
    int sure = 0; ///< sure readings of the held note on itself
};

} // namespace quarnorvel

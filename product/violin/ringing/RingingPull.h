#pragma once

namespace quarnorvel
{

class NewPartials;

/** An estimate pulled from the note played towards the one picked before
    it, still ringing: two notes a few semitones apart read together as a
    point between them, as sure as a bend of the note played. When the
    frame without the ringing note reads the note played, the frame holds
    those two notes alone: the tracked frequency follows that reading, and
    the ringing note read without the played one is no new note. When it
    reads, steadily, the semitone beside the note played away from the
    ringing one, the note was started on the pulled estimate: it moves
    there. */
class RingingPull
{
public:
    /** Semitones the estimate lies from the note played at least, and
        short of the ringing note at least. */
    static constexpr double leastPull = 0.2;
    static constexpr double shortOfRinging = 0.5;
    /** The narrowest and widest interval between the two notes so read. */
    static constexpr double narrowestInterval = 1.5;
    static constexpr double widestInterval = 4.5;
    /** Least confidence of the estimate and of the reading without the
        ringing note. */
    static constexpr double leastConfidence = 0.8;
    /** Least confidence of an estimate pulled onto the note played. */
    static constexpr double leastPulledConfidence = 0.5;
    /** Semitones off a whole note within which the reading names it. */
    static constexpr double inTune = 0.3;
    /** Readings in a row naming the semitone beside that move the note. */
    static constexpr int movesAfter = 4;

    /** True when estimate p lies between the note played and the ringing
        note (-1 for none) as a reading of the two together. */
    static bool between(double p, double played, double ringing) noexcept;

    /** True when the reading without the ringing note (without, -1 for
        none, at confidence) is the note played. */
    static bool readsPlayed(double without, double confidence, double played) noexcept;

    /** True when estimate p, at confidence c, may be the ringing note's
        pull on the note played: on it or between it and the ringing note,
        the two notes within a few semitones. */
    static bool mayPull(double p, double c, double played, double ringing) noexcept;

    /** Farthest a reading of the held note and the ringing one together
        lies from the held note. */
    static constexpr double widestPullOffHeld = 1.5;

    /** True when estimate p, beside the held note, reads it with the
        ringing note (-1 for none) while what rose (risen, -1 for none)
        names the held note: no new note. */
    static bool pulledOffHeld(double p, double held, double risen, double ringing) noexcept;

    /** Least share and lead of what rose for it to name the note a pulled
        reading is of. */
    static constexpr double namedShare = 0.8;
    static constexpr double namedLead = 0.5;

    /** Estimate p, or the note what rose names (named, -1 for none, with its
        share and lead of the new energy) when p reads it pulled towards the
        ringing note (-1 for none) onto a semitone between the two. */
    static double namedUnderPull(double p, double named, double share, double lead, double ringing) noexcept;
    /** The same with what partials name: the note of their last analysis,
        or while that names none, the newest note read, still fresh. */
    static double namedUnderPull(double p, const NewPartials& partials, double ringing) noexcept;

    /** Watches the reading without the ringing note (without, -1 for none,
        at confidence) for an estimate that mayPull: the note to move to
        once movesAfter of them in a row name the semitone beside the note
        played away from the ringing note, else -1. */
    double watch(double without, double confidence, double played, double ringing) noexcept;

    /** Forgets the run of readings (an estimate that may not be a pull). */
    void reset() noexcept { count = 0; }

private:
    double named = -1.0;
    int count = 0;
};

} // namespace quarnorvel

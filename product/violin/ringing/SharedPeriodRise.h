#pragma once

namespace quarnorvel
{

/** A note picked over or under a ringing one too softly for a pick, where
    the sure estimate's period is the two notes' together: one lies on a
    harmonic of the other, or both on the harmonics of a lower period. The
    estimates cannot tell the notes apart; what rose at the pick can: the new
    note's partials came in, the ringing note's own kept on as they were. */
class SharedPeriodRise
{
public:
    /** Forgets the run of what rose: a note began or was picked. */
    void reset() noexcept;

    /** At each analysis of what rose: the note it names (below 0 for none)
        with its new share, lead and rise. A run of analyses naming one note
        within runWithin, each at least shareFloor, leadFloor and riseFloor,
        is counted; none near a pick or the start of the note played
        (nearPick), where what rose is that note's own attack. */
    void read(double named, double share, double lead, double rise, bool nearPick) noexcept;

    /** The note the run names once it is runAnalyses long, while the
        estimate (heard, with its confidence) is sure, the note played and
        the named one both lie on its harmonics (up to the fourth), the named
        note is off the played one, and the partials of the played note and
        of a note at the estimate that are not the named one's changed under
        ringShare of the named note's rise (ring, the larger, see
        NewPartials::ringChange): a note struck again changes its partials
        either way, one ringing on keeps them, and a period the two notes
        only share has none of its own. Else -1. Taken once per run. */
    double take(double heard, double confidence, double played, double ring) noexcept;

    /** The note the run names, below 0 for none. */
    double runNamed() const noexcept { return runCount > 0 ? runNote : -1.0; }

    static constexpr double shareFloor = 0.5;
    static constexpr double leadFloor = 0.6;
    static constexpr double riseFloor = 0.25;
    static constexpr double runWithin = 0.3;
    static constexpr int runAnalyses = 3;
    /** Two notes alone on one period read about as surely as one; a third
        string sounding with them reads less surely. */
    static constexpr double sureConfidence = 0.9;
    static constexpr double ringShare = 0.4;
    /** Semitones within which the named and the played note lie on a
        harmonic of the estimate. */
    static constexpr double namedOn = 0.35;
    static constexpr double playedOn = 0.5;
    /** Semitones off the played note from which the named one is another. */
    static constexpr double leastStep = 0.7;

private:
    double runNote = -1.0;
    int runCount = 0;
    bool taken = false;
};

} // namespace quarnorvel

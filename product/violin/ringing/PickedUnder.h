#pragma once

namespace quarnorvel
{

/** A note picked under the held one too quietly for a rise of the level,
    while the held note rings on over it and the estimates keep reading the
    held note. Taken out of the frame, the held note leaves what came in
    since: a note picked under it grows that remainder many times over its
    least while the held note sounded alone, and the remainder reads the new
    note surely and steadily. */
class PickedUnder
{
public:
    /** Forgets the held note's remainder: a note began or was picked. */
    void reset() noexcept;

    /** An estimate that did not read the held note surely: a run of
        readings under it starts over. */
    void interrupt() noexcept { runCount = 0; }

    /** True when the share of the frame's energy left without the held
        note has grown enough to be read (see take); otherwise the share
        counts towards its least, heard (the held note as that estimate
        read it, below 0 for not known) is kept as where the held note reads
        alone, and a run of readings starts over. Call it at each estimate
        that read the held note surely. */
    bool risen(double energyRatio, double heard = -1.0) noexcept;

    /** After risen: heard that estimate and held the note played
        (semitones), q the frame's reading with the heard note taken out
        (below 0 for none) and its confidence. Returns the note picked under
        the held one once runEstimates such readings in a row, each within
        runStep of the one before and all within runSpread of each other
        (what a changing tone leaves drifts; below the held note, a reading
        beyond that spread starts the run over, as a quiet note's first
        readings settle onto it), lie off the held note's period
        multiples and no more than belowReach under it (or, with
        octaveBelow, an octave under it, belowRunEstimates readings in a
        row), while the heard estimates stay within steadyWithin of each
        other and within heldWithin of where the held note read alone (of
        held when that is not known: a slide or a bend leaves the moving
        note itself) and the readings' mean lies within onSemitone of a
        whole number of semitones from heard (a picked note sits on one of
        the guitar's semitones, wherever its tuning puts them against
        A = 440 Hz; what a moving or a detuned note leaves lies between);
        else -1. When what rose names (named, below 0 for none) the run's
        note within witnessWithin, witnessedRunEstimates readings are
        enough. */
    double take(double heard, double held, double q, double confidence, bool octaveBelow = false,
                double named = -1.0) noexcept;

    /** The note what rose names (named, below 0 for none) as a witness to
        take: when what rose is clearly new (share) and the newest partials
        (newest, below 0 for none) read no other note; else -1. */
    static double witness(double named, double share, double newest) noexcept;

    /** Whether q lies an octave under the held note. */
    static bool onOctaveBelow(double q, double held) noexcept;

    /** After risen, for an estimate on twice the held note's period: true
        when the remainder's reading q is a quieter note an octave under the
        held one, which take then takes too (octaveBelow). The share left
        without the held note (energyRatio) is at most belowMostShare and at
        least belowKeptShare of the most it reached since it rose (a knock's
        burst dies away), and what rose (named, below 0 for nothing) names
        no note off q's octaves: a note a fifth over the held one shares
        that period too. */
    bool quieterBelow(double energyRatio, double q, double held, double named) const noexcept;

    /** What the note taken does at an estimate that reads the held note. */
    enum class Follow
    {
        reads,   ///< the reading without the held note is the note taken
        nothing, ///< no reading of it: the estimate is no note's
        movesTo, ///< another note steadily read under the held one: that one
        lost     ///< the held note plays again
    };

    /** While the note taken (played) plays under the held one, at each
        estimate that reads the held note (heard, the held note as the
        estimate reads it, and q the reading without it, with its
        confidence): reads when q is the note played; movesTo, with the
        note in `to`, when q reads another note as take would take it; lost
        when that note is on the note played's octaves (the note read under
        was what the held note left), or when no reading was the note played
        lostEstimates in a row; else nothing. */
    Follow follow(double heard, double held, double played, double q, double confidence, double& to) noexcept;

    /** For an estimate (low, in semitones) on twice the held note's period
        and a note read above both without the held note: true when that
        period is only what the held note and a quieter note a fifth over it
        share. The window (n samples at rate) has energy at the read note no
        more than at the held one, and at the low note's harmonics that are
        neither the held nor the read note's (its fundamental, fifth and
        seventh) under lowerOwnRatio times that at the read note; else a
        quiet note sounds an octave under the held one and the note read is
        its third partial, or the held note died away under the partials of
        a note on a multiple of its period. */
    static bool onlySharedPeriod(const double* window, int n, double rate, double low, double held,
                                 double read) noexcept;

    static constexpr double lowerOwnRatio = 0.035;
    /** At most this share is left without the held note by a note an octave
        under it that is quieter than the held one (the lower note's own
        partials count four times over in the share). */
    static constexpr double belowMostShare = 1.0;
    static constexpr double belowKeptShare = 0.5;
    /** Readings in a row that take a note an octave under the held one. */
    static constexpr int belowRunEstimates = 15;
    /** Semitones within which a reading lies on a note or its octaves. */
    static constexpr double octaveOff = 0.5;
    static constexpr double sureConfidence = 0.8;
    static constexpr int runEstimates = 5;
    static constexpr int witnessedRunEstimates = 2;
    static constexpr double witnessWithin = 0.3;
    /** The least new share of what rose that makes it a witness (see
        NewPartials::getNewShare). */
    static constexpr double witnessShare = 0.5;
    static constexpr double runStep = 0.5;
    static constexpr double runSpread = 0.3;
    /** The share left must be at least leastShare of the frame's and
        riseRatio times its least over at least leastEstimates estimates. */
    static constexpr double riseRatio = 10.0;
    static constexpr double leastShare = 0.003;
    static constexpr int leastEstimates = 10;
    static constexpr double steadyWithin = 0.15;
    static constexpr double heldWithin = 0.3;
    static constexpr double onSemitone = 0.15;
    /** Semitones below the held note from which a reading under it is the
        held note's own low rumble, not a note. */
    static constexpr double belowReach = 11.5;
    /** Readings in a row without the note over it that miss the note moved
        to, from which it was what the note over it left for a while. */
    static constexpr int lostEstimates = 50;

private:
    double least = 0.0;   ///< the least share left while nothing rose
    double alone = -1.0;  ///< the held note as it read then
    int leastCount = 0;   ///< estimates it was taken over
    double highest = 0.0; ///< the most share left since it rose
    double runNote = -1.0;
    int runCount = 0;
    double runSum = 0.0; ///< of the run's readings
    double runLow = 0.0; ///< and their range
    double runHigh = 0.0;
    int missedCount = 0;   ///< readings in a row that missed the note taken
    double heardLow = 0.0; ///< the range of the heard estimates over the run
    double heardHigh = 0.0;
};

} // namespace quarnorvel

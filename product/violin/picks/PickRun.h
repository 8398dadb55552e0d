#pragma once

namespace quarnorvel
{

/** The first run of close estimates after a pick (away from the sounding
    note): a strum's bass sounds alone before the other strings join it.
    The run reads as the mean of its estimates. A pick starts sharp and
    settles through its first estimates, so the last estimate alone lies
    further into that fall the longer the estimates are apart (a run of
    the same count lasts longer at a lower analysis rate). */
class PickRun
{
public:
    /** Close estimates that make the run. */
    static constexpr int length = 4;
    /** Semitones the next estimate of the run lies from the one before. */
    static constexpr double step = 0.5;
    /** Semitones below the first a second estimate within a pick's first
        estimates may lie: the start's own fall. */
    static constexpr double settle = 1.0;
    /** Semitones off a whole octave or two below the run that still read
        there. */
    static constexpr double octaveTolerance = 0.7;

    /** Forgets the run; heard (a run heard before the pick, -1 for none)
        stands for it. */
    void start(double heard) noexcept
    {
        reading = heard;
        count = 0;
    }

    /** Starts the run over: an estimate on the sounding note. */
    void breakOff() noexcept { count = 0; }

    /** Estimate p; early while the pick's first estimates come in. Nothing
        once the run is complete. */
    void add(double p, bool early) noexcept;

    /** True once the run is complete (or a heard one stands for it). */
    bool complete() const noexcept { return reading > 0.0; }

    /** The run's reading, -1 before it is complete. */
    double getReading() const noexcept { return reading; }

    /** Semitones (12 or 24) by which p, read with confidence c, lies below
        the run's reading, else 0 (also before the run is complete). An
        estimate read sureStart or more surely, with its own fundamental in
        the frame (ownFundamental), is a note alone, not the period a
        strum's strings share (no string sounds at it): a bright string's
        attack reads its second partial first. */
    double octavesBelow(double p, double c, bool ownFundamental) const noexcept;

    static constexpr double sureStart = 0.86;

private:
    double reading = -1.0; ///< mean of the complete run, -1 before
    double last = -1.0;    ///< the run's newest estimate
    double sum = 0.0;      ///< of the run's estimates so far
    int count = 0;         ///< estimates in the run so far
};

} // namespace quarnorvel

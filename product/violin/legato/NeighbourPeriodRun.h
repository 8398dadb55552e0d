#pragma once

namespace quarnorvel
{

/** Estimates in a row on the semitone beside the held note while the
    frame repeats at that semitone's period: a hammer-on or pull-off, or a
    fast run's next note, sounds. The held note moves there without waiting
    for the median of the estimates to settle, and though the held one
    ringing into it keeps the estimates less sure than a legato change
    needs. */
class NeighbourPeriodRun
{
public:
    /** The frame's difference at the read semitone's period under which
        that period holds the frame. */
    static constexpr double heldDifference = 0.15;
    /** Estimates of the run that move the note, each at least this sure
        and this close to the semitone. */
    static constexpr int estimates = 4;
    static constexpr double leastConfidence = 0.5;
    static constexpr double onSemitone = 0.3;

    /** True when an estimate `at` semitones from the held note, of
        confidence c, with the frame's difference readPeriod at the period
        of the semitone it reads, counts towards a run. */
    static bool counts(double at, double c, double readPeriod) noexcept;

    /** One estimate, as for counts (at 0 while no note is held). Returns
        the semitones to move by (+1 or -1) when the run is complete, else 0. */
    int add(double at, double c, double readPeriod) noexcept;

    void reset() noexcept
    {
        count = 0;
        step = 0;
    }

private:
    int count = 0; ///< such estimates in a row
    int step = 0;  ///< the semitone they lie on
};

} // namespace quarnorvel

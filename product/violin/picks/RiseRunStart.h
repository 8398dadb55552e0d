#pragma once

namespace quarnorvel
{

/** A run of estimates after a smaller rise that is complete starts its note
    at once. The pick taken from that rise waits out the first estimates
    after it, as a pick's attack reads off its note; the run's estimates came
    after the rise already and name the note. It waits still where the run
    may be the held note and the next read together as one fades into the
    other: such readings lie between the two, near the semitone beside the
    held note or moving on from one estimate to the next. And a run begun
    before the rise goes on over the pick (see RunOverPick): the pick's next
    estimate decides. */
class RiseRunStart
{
public:
    /** Semitones off the held note from which the run reads past the
        semitone beside it (nearer the next note), and up to which it is a
        run's step (further, the octave checks decide). */
    static constexpr double leastStep = 1.5;
    static constexpr double widestStep = 4.0;
    /** Semitones from the estimate before within which the reading has
        settled. */
    static constexpr double settled = 0.3;

    /** True when the run that estimate p completes, of estimates in a row
        hop seconds apart, starts its note at once: p lies a run's step from
        the held note, repeats the estimate before it (before), and the rise
        came sinceRise seconds ago, before the run's first estimate. */
    static bool startsAtOnce(double p, double before, double held, int estimates, double sinceRise,
                             double hop) noexcept;
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** The estimates a pick's run of close estimates passes over while what
    rose since the pick names the run's note: one on that note read less
    confidently than the run's estimates must be (a strum's strings joining
    pull the confidence down for an estimate or two), and one below it on a
    whole multiple of its period, from the third on (the period the strum's
    strings share with the note). Neither counts towards the run nor starts
    it over. Picked over nothing, the run passes over such a less confident
    one on its note even while what rose names nothing: no other note is
    there for it to read. A run on such a multiple below the note what
    rose names counts for a run on that note. */
class RunGaps
{
public:
    /** Most estimates one run passes over. */
    static constexpr int most = 3;

    /** Forgets what the run passed over (it starts over or ends). */
    void reset() noexcept { passed = 0; }

    /** True when the run on note run, of count estimates so far (0 for
        none), passes over estimate p of confidence c; least is the
        confidence the run's estimates take, named whether what rose names
        the run's note, alone whether nothing sounded before the pick. */
    bool passes(double p, double c, double run, int count, double least, bool named, bool alone) noexcept;

    /** What a run starting on p takes in of the run before it, on note
        run with count estimates: all of them when what rose names p
        (named) and run lies on a whole multiple of p's period below it,
        where p's own readings lie; else none. */
    static int takenFromBelow(double p, double run, int count, bool named) noexcept;

private:
    int passed = 0;
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{
/** Estimates in a row that the guard keeping a held note's own octave kept
    off an octave or two below it, where it takes such readings for a
    sub-octave the note grew. Once the guard lets go (the held note fell
    away, or the level rose) while those readings go on, a lower note has
    sounded since the first of them: the run that moves the note counts
    from there rather than from the guard's letting go. */
class OwnOctaveHeld
{
public:
    /** Estimate number `estimate` lying `offset` semitones from the held
        note, kept or not by the guard (`kept`). Returns how many estimates
        in a row just before it the guard kept on that same octave or two
        below when it no longer keeps this one, else 0. */
    int add(long long estimate, double offset, bool kept) noexcept;

    /** Forgets the run: a note began. */
    void reset() noexcept;

private:
    long long last = -2; ///< the number of the estimate added last
    int count = 0;       ///< kept in a row, ending with it
    double at = 0.0;     ///< on this offset
};
} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** A note the agreed rise took over a low start (a pick whose first
    estimates read far under the note picked): that rise may have read the
    sub-octave of the note picked, as the low start read a lower one. The
    run above the low start may still move the note taken, but only to the
    octave over it. */
class RiseOverLowStart
{
public:
    /** Forgets the note taken. */
    void reset() noexcept { taken = -1.0; }

    /** At a take of `note` while the note `sounding` plays and `lowStart`
        (-1 for none) waits for its run: the low start to keep watching
        over the note taken (-1 for none). */
    double take(double lowStart, double sounding, double note) noexcept;

    /** True while `sounding` is the note taken over the low start. */
    bool holds(double sounding) const noexcept { return taken >= 0.0 && taken == sounding; }

    /** Whether the run above the low start, named `named`, moves the
        sounding note: always unless the note sounding was taken over the
        low start, then only to the octave over it. */
    bool moves(double named, double sounding) const noexcept;

    /** Semitones off the octave over the note taken within which the run
        names the note picked. */
    static constexpr double onOctave = 0.5;

private:
    double taken = -1.0; ///< the note taken, -1 for none
};

} // namespace quarnorvel

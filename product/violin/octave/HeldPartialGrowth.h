#pragma once

namespace quarnorvel
{
/** The energy at one partial of the held note, estimate by estimate, from
    the end of its attack on. A held note's own partial only dies away from
    there; a note picked over it on that partial too softly for a pick
    brings energy there that the held note never gains. */
class HeldPartialGrowth
{
public:
    /** The energy at or over which, against the least since the watch
        began, the partial grew (2.3 dB): a beat between the held note and
        another string moves it less. */
    static constexpr double grownRatio = 1.3;

    /** The energy at the partial of the held note `note` now. A new note
        begins the watch again. */
    void watch(double note, double energy) noexcept;

    /** Forgets the watch: no note is held, or its attack is not over. */
    void reset() noexcept;

    /** True when the energy last watched is grownRatio times the least
        since the watch began. */
    bool grew() const noexcept;

private:
    double watched = -1.0; ///< the held note watched, -1 for none
    double least = 0.0;
    double latest = 0.0;
};
} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** Whether sure estimates on a multiple of the played note's period read a
    note of their own, not the sub-octave the played note grows as it
    rings. That sub-octave lives on the played note and dies with it; a
    quieter note picked under it, an octave or two below, shows no pick and
    raises no level, but it rings on when the played note falls away quickly
    (damped or let go), and its period keeps holding the frame. */
class LowerNoteTakesOver
{
public:
    /** The fast level under this share of the slow one: the played note
        falls away (6 dB). */
    static constexpr double fallShare = 0.5;
    /** The frame's difference at the lower note's period under which that
        period holds the frame. */
    static constexpr double heldDifference = 0.05;

    /** True when the input's fast level has fallen under fallShare of its
        slow level while the frame's difference at the lower note's period
        stays under heldDifference. */
    static bool takesOver(double fastLevel, double slowLevel, double lowerDifference) noexcept;
};

} // namespace quarnorvel

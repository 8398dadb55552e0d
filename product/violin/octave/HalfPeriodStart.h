#pragma once

namespace quarnorvel
{

/** A pick's start read surely on a period whose half dips nearly as deep in
    the frame: the estimate took the note's period twice (an attack's
    sub-octave, a weak fundamental's octave), and the note picked is the
    octave above. Not for a re-pick of the sounding note, which keeps its
    octave, nor under a note sounding about an octave above: started on this
    pick's own readings there, it is the note the dips leave open. Nor a
    step from the sounding note: the two notes' periods mixed in the frame
    dip at the half period too. A note this pick started itself (a start
    read off the note in the attack) is no other note sounding. A note started on its own period keeps it
    so against estimates an octave below in its attack; one a legato move took down onto twice the period
    leaves it sooner for the octave above. */
class HalfPeriodStart
{
public:
    /** Least confidence of the estimate the start reads. */
    static constexpr double sureConfidence = 0.86;
    /** The frame's difference at half the start's period below this is a
        period of its own. */
    static constexpr double halfPeriodDip = 0.25;
    /** Semitones from the start's octave within which a sounding note
        keeps the start where it is. */
    static constexpr double soundingNear = 1.5;
    /** Semitones from a sounding note within which the start is a step
        from it and stays where it is. */
    static constexpr double stepNear = 1.0;

    /** The note start takes: m, the note the start read on estimate p
        (confidence c), or the octave above it. halfDifference is the
        frame's difference at half the period of m, sounding the note that
        sounds (-1 for none), repick whether the pick is read on it,
        soundingThisPick whether this pick started it. */
    static double start(double m, double p, double c, double halfDifference, double sounding, bool repick,
                        bool soundingThisPick) noexcept;

    /** Seconds from a note's start within which its attack may repeat at
        twice its period. */
    static constexpr double attackWindow = 0.1;

    /** True when a note started secondsSinceNote ago keeps its octave
        against estimates away semitones from it: an octave below, while its
        own period (the frame's difference there is ownDifference) still
        dips as deep as a period of its own, in its attack. */
    static bool keepsOverOctaveBelow(double away, double ownDifference, double secondsSinceNote) noexcept;

    /** Estimates in a row an octave above, the last of them sure, that
        move a note a legato move took down, see movesUpSooner. */
    static constexpr int octaveAboveEstimates = 3;

    /** True when a note a legato move took down secondsSinceNote ago gives
        way to an estimate away semitones from it (confidence c) after
        octaveAboveEstimates: read surely an octave above while, in its attack,
        the frame dips at half its period (halfDifference) as deep as a
        period of its own and no less deep than at its own (ownDifference).
        The move followed an attack's sub-octave, not a note of its own. */
    static bool movesUpSooner(double away, double c, double ownDifference, double halfDifference,
                              double secondsSinceNote) noexcept;
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** The median of the estimates gliding onto the note the played one
    replaced, a few semitones off and still ringing: while the frame repeats
    no better at that note's period than at the played note's, the two ring
    on together (the readings mix them) and the played note has not moved. */
class RingingGlide
{
public:
    /** Semitones within which the glide's note is the ringing one. */
    static constexpr double onRinging = 0.5;
    /** Semitones from the played note under which the two periods compare
        (an octave below, the frame repeats at the lower period as well). */
    static constexpr double within = 12.0;

    /** True when the glide to note target, from the note played, is held:
        target is the ringing note (-1 for none) and the frame's difference
        at its period (targetDifference) is no less than at the played
        note's (playedDifference). */
    static bool holds(double target, double played, double ringing, double targetDifference,
                      double playedDifference) noexcept;
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** The note that rang before the one played, struck again (a run going
    back to the note before): what rose is that note's partials anew, not
    another note over the one played. */
class RingingStruckAgain
{
public:
    /** Whether reading n, taken for a note picked over the one played, is
        the octave of the note ringing under it (its second partial the
        brightest as it is struck again) while the estimate (heard) lies
        near that ringing note. */
    static bool octaveOver(double n, double heard, double ringing, double played) noexcept;
    /** Whether what rose names the note that a note picked over it moved
        from (named, share of its partials that rose): struck again, it no
        longer rings under the note picked over it. */
    static bool namesAgain(double named, double share, double from) noexcept;

    /** Semitones off the ringing note's octave, and from the estimate to
        the ringing note at most. */
    static constexpr double octaveSpan = 0.35;
    static constexpr double nearRinging = 1.2;
    /** The least step from the note played to the ringing one. */
    static constexpr double leastStep = 0.7;
    /** Semitones off the note moved from, and the least share of its
        partials that rose. */
    static constexpr double namedWithin = 0.5;
    static constexpr double anewShare = 0.5;
};

} // namespace quarnorvel

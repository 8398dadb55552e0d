#pragma once

namespace quarnorvel
{

/** A note read as picked over the estimate, off the estimate's octave,
    twelfth and two octaves, that is the estimate's own note struck again
    (a re-pick of the sounding string, its attack brightest at some upper
    partial): the estimate's own partials changed with the rise, while the
    detector reads the estimate surely or the note read lies off the notes
    of the scale, as a mix of the string's partials does. */
class OwnNoteStruckAgain
{
public:
    /** Whether reading n over estimate p (notes) is p struck again, given
        the detector's own reading (heard, note, -1 for none) at confidence,
        and the change of p's partials off n against n's rise (ownChange). */
    static bool reads(double p, double n, double heard, double confidence, double ownChange) noexcept;

    /** Semitones off an octave, a twelfth or two octaves over the estimate
        within which the reading is left to the checks of those. */
    static constexpr double harmonicSpan = 0.35;
    /** The least change of the estimate's own partials, of n's rise. */
    static constexpr double ownChangeShare = 0.8;
    /** Semitones off the nearest note from which a reading is off the scale. */
    static constexpr double offScale = 0.12;
    /** The detector's confidence from which it reads the estimate surely. */
    static constexpr double sureConfidence = 0.86;
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** A start read less surely on the octave under the note picked: some
    attacks repeat at twice the note's period for their first tens of ms.
    Sure readings of the octave above soon after such a start are the
    note. */
class LowOctaveStart
{
public:
    /** A start read at least this surely keeps its octave. */
    static constexpr double startConfidence = 0.8;
    /** Least confidence of a reading of the octave above, and semitones
        off it at most. */
    static constexpr double sureConfidence = 0.9;
    static constexpr double offNote = 0.3;
    /** Least confidence of such a reading while what rose names the octave
        above; the start's own readings between them then break no run. */
    static constexpr double namedConfidence = 0.5;
    /** Such readings in a row that move the note up. */
    static constexpr int estimates = 2;
    /** Seconds from the start within which they count. */
    static constexpr double window = 0.06;

    /** A note starts on note (-1 for a start not taken as read) from an
        estimate of confidence c. */
    void start(double note, double c) noexcept
    {
        from = c < startConfidence ? note : -1.0;
        count = 0;
    }

    void reset() noexcept { from = -1.0; }

    /** True when what rose names the octave above played: its newest
        reading (when fresh) while the harmonic sum names nothing else, or
        the harmonic sum itself with at least namingShare of what rose,
        leading the frame by namingLead. */
    static bool namesAbove(double played, double newest, bool newestFresh, double note, double share,
                           double lead) noexcept;

    static constexpr double namingShare = 0.9;
    static constexpr double namingLead = 0.7;

    /** Takes estimate p of confidence c while played is the note played
        (-1 for none or a pick pending), seconds after its start, named when
        what rose newest reads the octave above; true when the note is the
        octave above the start (then forgotten). */
    bool confirms(double p, double c, double played, double seconds, bool named = false) noexcept;

private:
    double from = -1.0; ///< the start, until confirmed or too old
    int count = 0;      ///< readings in a row of its octave above
};

} // namespace quarnorvel

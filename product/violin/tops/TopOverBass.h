#pragma once

namespace quarnorvel
{

class NewPartials;

/** A melody note moved to a twelfth or more over the estimate, the bass
    ringing under it: once the melody's attack fades, the estimates can
    settle on the bass's own partials under it (its twelfth, its fifth
    partial), read less surely than a note sounding alone. Until the next
    pick those are the melody still, save for a note that newly rose. */
class TopOverBass
{
public:
    /** Forgets the melody and its bass. */
    void reset() noexcept;

    /** For one estimate (c its confidence): heard, the estimate, and
        playedBefore, the note played, before the readings of what rose;
        p and played, the two after them. A move the tracking made after
        the last estimate counts as one over that estimate's heard. Returns
        the melody for p on a period multiple of its bass other than an
        octave, under it, once the bass was heard ringingCount times;
        else p. */
    double follow(double heard, double playedBefore, double p, double c, double played,
                  const NewPartials& partials) noexcept;

    /** Forgets the melody (at a pick). */
    void release() noexcept { melody = -1.0; }

    static constexpr double topStep = 11.5;
    /** The estimates on the bass since the move after which it rings on
        under the melody (not a partial of the melody misread once). */
    static constexpr int ringingCount = 8;
    /** The confidence from which an estimate is a note sounding on its own. */
    static constexpr double sureConfidence = 0.95;

private:
    double melody = -1.0;
    double bass = -1.0;
    int bassHeard = 0;        ///< estimates on the bass since the move
    double lastHeard = -1.0;  ///< the last estimate's heard
    double lastPlayed = -1.0; ///< the note played at the last estimate
};

} // namespace quarnorvel

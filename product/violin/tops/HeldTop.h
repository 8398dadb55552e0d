#pragma once

namespace quarnorvel
{

/** A melody note taken an octave or more over the ringing strings of a
    strum while the strum's pick waits: it is that pick's note. Until the
    next pick the strings under it ring on, and their less confident
    estimates neither start a note nor move it down. */
class AgreedRise;
class NewPartials;

class HeldTop
{
public:
    /** Forgets the note taken (at a pick, or when the gate closes). */
    void reset() noexcept { top = -1.0; }

    /** After a move from the lower of the estimate and the note played
        (from) to top: true when it answers the pick waiting (pickWaiting)
        as a top at least topStep over from, which is then held. */
    bool take(double from, double top, bool pickWaiting) noexcept;

    /** True when estimate p, of confidence c, lies topStep or more under
        the note played, that note is the top held, and p is read less
        surely than ringingConfidence: a string ringing under it. */
    bool holds(double p, double c, double played) const noexcept;

    /** The melody stepping down from the top held: the agreed reading of
        what rose (see AgreedRise), at least stepFloor under the note
        played, topStep or more over estimate p and off the octaves of both,
        with p's own partials not risen with it. That note is then held;
        else -1. */
    double stepDown(const AgreedRise& rise, const NewPartials& partials, double p, double played) noexcept;

    /** Looks at the reading of what rose (call on every estimate): the note
        to take for estimate p when the same note, in tune, has led the
        newly excited partials (readShare, readLead) in readings readings
        running, from a jump of readJump or more, while a pick waits (within
        readWindow seconds of its onset, sinceOnset) and that note lies on a
        multiple of p's period from its third up, with p's own partials not
        risen with it: the strum's top, louder than its strings. Else -1. */
    double readTop(const NewPartials& partials, double p, bool pickWaiting, double sinceOnset) noexcept;

    static constexpr double topStep = 11.5;
    static constexpr double ringingConfidence = 0.86;
    static constexpr double stepFloor = 1.5;
    static constexpr double readShare = 0.6;
    static constexpr double readLead = 0.8;
    /** The level jump (3.5 dB) of the top's reading. */
    static constexpr double readJump = 1.5;
    static constexpr double readWindow = 0.1;
    static constexpr int readings = 2;
    /** The rise at p's own partials against the top's under which p rang
        on from before (its octave strings were not strummed with the top). */
    static constexpr double readOwnRise = 0.15;

private:
    double top = -1.0;
    double lastNote = -1.0;  ///< the reading last looked at
    double lastShare = -1.0; ///< and its share, which tells a new reading
    int run = 0;             ///< readings running that name lastNote clearly
};

} // namespace quarnorvel

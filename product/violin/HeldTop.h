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

    double getTop() const noexcept { return top; }

    static constexpr double topStep = 11.5;
    static constexpr double ringingConfidence = 0.86;
    static constexpr double stepFloor = 1.5;

private:
    double top = -1.0;
};

} // namespace quarnorvel

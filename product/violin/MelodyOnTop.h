#pragma once

namespace quarnorvel
{

class NewPartials;

/** Readings of a melody note picked over the chord it sits on, from the
    partials that came in with it (see NewPartials). */
class MelodyOnTop
{
public:
    /** True when estimate p reads the newest note, read clearly and twice
        running within its first newestSeconds, while the note played lies
        an octave over it (one the reading could have taken): the octave a
        pick's first estimates read, which the tracking would keep. played
        is the note played, -1 for none. */
    static bool readsOctaveUnderPlayed(const NewPartials& partials, double p, double played) noexcept;

    /** The least new share and lead of the newest note's reading. */
    static constexpr double shareFloor = 0.65;
    static constexpr double leadFloor = 0.9;
};

} // namespace quarnorvel

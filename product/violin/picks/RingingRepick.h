#pragma once

#include <cmath>

namespace quarnorvel
{

/** A smaller rise refused as the held note beating with the note it
    replaced, revisited: a note still ringing only fades, so when an
    analysis after the rise finds that note's own partials risen clearly
    against the held note's (see NewPartials::ringRise), it was struck
    again and the rise stands. A start on that note is then a return to it,
    whose attack's readings between the two notes are its own. */
class RingingRepick
{
public:
    /** Forgets the refused rise and the one that stood (at a note's start). */
    void reset() noexcept
    {
        refusedAt = -1.0;
        stoodAt = -1.0;
    }
    /** Forgets the note returned to as well (at the player's reset). */
    void clear() noexcept
    {
        reset();
        returnedTo = -1.0;
    }
    /** A start on note, while the note it replaces sounded over the
        ringing one: the ringing note returned to when a rise stood. */
    void start(double note, double ringing) noexcept
    {
        returnedTo = stoodAt >= 0.0 && ringing >= 0.0 && std::abs(note - ringing) < 0.5 ? note : -1.0;
    }
    /** Whether the held note is the ringing one returned to (see start). */
    bool returned(double held) const noexcept { return returnedTo >= 0.0 && std::abs(held - returnedTo) < 0.5; }
    /** Whether the returned note's own partials, risen by rise against the
        note it replaced, still come in: the readings between the two are
        that note's attack, not the replaced note read past it. */
    static bool comesIn(double rise) noexcept { return rise >= ownRise; }
    /** The rise that began at sample `at` (of a count that only grows while
        the note is held) is refused as a beat. */
    void refuse(double at) noexcept { refusedAt = at; }
    /** Whether a refused rise waits for its revisit. */
    bool waiting() const noexcept { return refusedAt >= 0.0; }
    /** At sample now: the start of the refused rise when it began less than
        window samples ago and the analyses just now read the ringing note
        struck (see struck); that rise stands from then on. Else -1; a
        refused rise past the window is forgotten. */
    double revisit(double now, double window, bool fresh, double rise, bool quickFresh, double quickRise) noexcept;
    /** Whether the rise that began at sample `at` stood after a revisit:
        it is no beat. */
    bool stood(double at) const noexcept { return stoodAt >= 0.0 && at == stoodAt; }
    /** Whether both analyses took their spectra just now (fresh, quickFresh)
        and read the ringing note's own partials risen (rise, quickRise,
        against the held note's) by ownRise and quickOwnRise. */
    static bool struck(bool fresh, double rise, bool quickFresh, double quickRise) noexcept
    {
        return fresh && quickFresh && rise >= ownRise && quickRise >= quickOwnRise;
    }

    /** In the analysis frame, and in the quick one (whose shorter frame
        holds less of what rang before). */
    static constexpr double ownRise = 3.0;
    static constexpr double quickOwnRise = 5.0;

private:
    double refusedAt = -1.0;
    double stoodAt = -1.0;
    double returnedTo = -1.0;
};

} // namespace quarnorvel

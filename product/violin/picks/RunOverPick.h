#pragma once

namespace quarnorvel
{

/** A run of close estimates away from the sounding note, under way when a
    smaller rise is taken as a pick, goes on over that pick: the pick's first
    estimates, which otherwise wait for its attack, continue the run, and the
    one that completes it starts the note. The level only caught up with a
    note the estimates already read. A run already longer than a start's
    before the pick is a note ringing on, not the one picked; nor is a run
    off the note the partials that came in name. */
class RunOverPick
{
public:
    /** Most estimates of the run before the pick that it carries. */
    static constexpr int longestBefore = 4;

    /** Before a pick: estimate p, counts whether it may belong to such a
        run (a note held, p confident enough, off the held note's octaves
        and not an octave or more below it, where two notes share a
        period). */
    void watch(double p, bool counts) noexcept;

    /** A smaller rise is taken as a pick; carries whether the run may go
        on over it (a note sounded and the partials name no other note than
        the run's). */
    void pick(bool carries) noexcept;

    /** The run's estimate so far, -1 for none. */
    double getEstimate() const noexcept { return before > 0 ? beforeEstimate : -1.0; }

    /** After the pick, before its estimates count: estimate p, counts as in
        watch. The run's length with p when p continues the carried run,
        else 0 (and the run is over). */
    int carry(double p, bool counts) noexcept;

    /** A pick of the level's own, or silence: nothing is carried. */
    void reset() noexcept
    {
        before = 0;
        carried = 0;
    }

private:
    int before = 0;
    double beforeEstimate = -1.0; ///< the first estimate of the run before the pick
    int carried = 0;
    double carriedEstimate = -1.0;
};

} // namespace quarnorvel

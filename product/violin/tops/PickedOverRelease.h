#pragma once

#include "product/violin/legato/GuardRelease.h"

namespace quarnorvel
{

class NewPartials;

/** Whether a note taken for one picked over a ringing one has gone. Once a
    note is read picked over the one the estimates read, their readings of
    that lower note keep playing the note picked over it for as long as the
    lower one rings. A note picked over another shares the frame with it,
    so its period never holds the frame alone; once it did and was then lost,
    the lower note was picked in its place. Nor does the lower note's period
    hold the frame alone while a note less than an octave over it sounds:
    once it does, when the lower note's own partials changed as the note over
    it was read, what was read was the lower note's own attack. */
class PickedOverRelease
{
public:
    /** Starts watching the period of a note just taken as picked over, over
        semitones (whole notes) above the estimate it was read over; change
        is the change at the estimate's partials that are not its octave's,
        against the rise at its octave's (see NewPartials::ringChange). */
    void reset(int over = 12, double change = 0.0) noexcept;

    /** As reset, for note n just taken over estimate p from what rose in
        partials (the analysis that read it). */
    void take(double n, double p, const NewPartials& partials) noexcept;

    /** Takes the frame's difference at that note's period, at each estimate
        while it plays. */
    void watch(double difference) noexcept;

    /** Takes the frame's difference at the period of the estimate, at each
        estimate while it plays and the estimates read the note it was read
        over. */
    void watchUnder(double difference) noexcept;

    /** True once the note's period held the frame alone and was lost, or the
        estimate's period held it alone under a note that would share it. */
    bool gone() const noexcept { return lost; }

    /** The frame's period is read as the guards' release reads it. */
    static constexpr double heldDifference = GuardRelease::heldDifference;
    static constexpr int heldEstimates = GuardRelease::heldEstimates;
    static constexpr double aloneDifference = GuardRelease::aloneDifference;
    static constexpr double lostDifference = GuardRelease::lostDifference;
    /** The change at the estimate's own partials, against its octave's, at
        and over which the estimate's note was struck itself. */
    static constexpr double ownChange = 1.5;

private:
    bool sharesUnder = false; ///< read under an octave over an estimate struck itself
    int heldCount = 0;        ///< estimates in a row the period held
    bool held = false;        ///< the period held the frame for a run of estimates
    double least = 1.0;       ///< the least difference since the note was taken
    bool lost = false;        ///< the period held alone and was lost since
};

} // namespace quarnorvel

#pragma once

#include "product/violin/GuardRelease.h"

namespace quarnorvel
{

/** Whether a note taken for one picked over a ringing one has gone. Once a
    note is read picked over the one the estimates read, their readings of
    that lower note keep playing the note picked over it for as long as the
    lower one rings. A note picked over another shares the frame with it,
    so its period never holds the frame alone; once it did and was then lost,
    the lower note was picked in its place. */
class PickedOverRelease
{
public:
    /** Starts watching the period of a note just taken as picked over. */
    void reset() noexcept;

    /** Takes the frame's difference at that note's period, at each estimate
        while it plays. */
    void watch(double difference) noexcept;

    /** True once the note's period held the frame alone and was lost. */
    bool gone() const noexcept { return lost; }

    /** The frame's period is read as the guards' release reads it. */
    static constexpr double heldDifference = GuardRelease::heldDifference;
    static constexpr int heldEstimates = GuardRelease::heldEstimates;
    static constexpr double aloneDifference = GuardRelease::aloneDifference;
    static constexpr double lostDifference = GuardRelease::lostDifference;

private:
    int heldCount = 0;  ///< estimates in a row the period held
    bool held = false;  ///< the period held the frame for a run of estimates
    double least = 1.0; ///< the least difference since the note was taken
    bool lost = false;  ///< the period held alone and was lost since
};

} // namespace quarnorvel

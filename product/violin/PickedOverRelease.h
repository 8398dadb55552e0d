#pragma once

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

    /** The difference under which the period holds the frame, for
        heldEstimates estimates in a row. */
    static constexpr double heldDifference = 0.2;
    static constexpr int heldEstimates = 5;
    /** The difference under which the period held the frame alone. */
    static constexpr double aloneDifference = 0.02;
    /** The difference over which the period is lost. */
    static constexpr double lostDifference = 0.5;

private:
    int heldCount = 0;  ///< estimates in a row the period held
    bool held = false;  ///< the period held the frame for a run of estimates
    double least = 1.0; ///< the least difference since the note was taken
    bool lost = false;  ///< the period held alone and was lost since
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** A run of close estimates after a pick, or a smaller rise, under the
    sounding note, within an octave of it and off its octaves, each reading
    more confidently than the one before: a note taking over from the
    sounding one (a muted or soft pick rises over some ms). Such a run starts
    its note one estimate short of a full run. A period the new note shares
    with the sounding one reads on at about one confidence, so it does not
    rise enough. */
class RisingRun
{
public:
    /** Takes estimate p (semitones) of confidence c; away tells whether it
        is such a run's estimate at all. */
    void add(double p, double c, bool away) noexcept;

    /** True when a run of count estimates, one short of full, starts now:
        at least count of the newest estimates rose in a row, by
        EarlyRun::leastRise in all. */
    bool startsShort(int count, int full) const noexcept;

private:
    int rising = 0;
    double lowest = 0.0;
    double highest = 0.0;
    double firstConfidence = 0.0;
    double lastConfidence = 0.0;
};

} // namespace quarnorvel

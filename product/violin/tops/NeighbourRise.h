#pragma once

namespace quarnorvel
{

class NewPartials;
class RisePeriod;

/** A note started a semitone off the one picked: its first estimates,
    still climbing or falling in the attack, named the neighbour, and the
    later ones, pulled by the notes ringing under it, stay between the
    two. Both readings of what rose, the harmonic sum of the newly excited
    partials and the period of the rise, clearly name the note picked. */
class NeighbourRise
{
public:
    /** Forgets the reading. */
    void reset() noexcept;

    /** Looks at the readings of the last analysis (call after both read
        the same spectra). */
    void read(const NewPartials& partials, const RisePeriod& period) noexcept;

    /** The note (fractional) both readings of the last analysis clearly
        name, in tune; -1 for none. */
    static double clearReading(const NewPartials& partials, const RisePeriod& period) noexcept;

    /** For estimate p on the note played, started secondsSinceNote ago: the
        note to move to (fractional) on a fresh clear reading a semitone
        from the note played, while p has left that note towards it by at
        least lean; else -1. A reading under periodConfidence or leadFloor
        (down to looseConfidence and looseLead), whose harmonic sum holds at
        least looseShare of what rose and lies within looseInTune of a note,
        is taken only with p within agreement of it. */
    double take(double p, double played, double secondsSinceNote) noexcept;

    static constexpr double periodConfidence = 0.85;
    static constexpr double shareFloor = 0.5;
    static constexpr double leadFloor = 0.9;
    static constexpr double riseFloor = 0.1;
    /** Semitones within which the two readings agree. */
    static constexpr double agreement = 0.5;
    /** Semitones off the nearest note within which the reading is taken. */
    static constexpr double inTune = 0.25;
    /** Semitones the estimate has left the note played by, towards the reading. */
    static constexpr double lean = 0.3;
    /** Seconds after the note's start within which it is corrected. */
    static constexpr double window = 0.15;
    static constexpr double looseConfidence = 0.8;
    static constexpr double looseShare = 0.8;
    static constexpr double looseLead = 0.75;
    static constexpr double looseInTune = 0.15;

private:
    /** The note (fractional) both readings of the last analysis name with
        the rise's period read at confidence or more, the harmonic sum
        holding share of what rose and leading the frame by lead, within
        tune of a note; -1 for none. */
    static double agreedReading(const NewPartials& partials, const RisePeriod& period, double confidence, double share,
                                double lead, double tune) noexcept;

    double reading = -1.0;       ///< the last agreed note (fractional), -1 for none
    bool fresh = false;          ///< not yet looked at by take
    bool onEstimateOnly = false; ///< read less firmly: taken only on the estimate
};

} // namespace quarnorvel

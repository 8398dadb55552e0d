#pragma once

namespace quarnorvel
{

class NewPartials;

/** A run of close estimates away from the sounding note, each read less
    confidently than a pick's run must be, that what rose names: a muted or
    soft pick climbs in small steps, so the level shows it late or never,
    and its estimates stay low while the damped note's readings come
    between them (one reading under the run, its period read too long,
    keeps the run's place). Complete, it is that note's pick, from its
    first estimate on. */
class NamedRun
{
public:
    /** Confidence of the run's estimates: at least least, under most. */
    static constexpr double least = 0.3;
    static constexpr double most = 0.5;
    /** Estimates in the run. */
    static constexpr int estimates = 4;
    /** Semitones between one estimate and the next. */
    static constexpr double step = 0.5;
    /** Semitones under the run from which one reading is passed over. */
    static constexpr double farOff = 2.0;
    /** What rose names a note: the newest note read, or the last reading
        when this share of its partials is new and this much of the frame
        rose. */
    static constexpr double namedShare = 0.4;
    static constexpr double namedRise = 0.2;

    /** Forgets the run. */
    void reset() noexcept
    {
        count = 0;
        offRun = -1.0;
    }

    /** Adds estimate p (as a note) of confidence c, taken at time now
        (samples) at ring position index; counts whether it may join a run
        (it lies off the sounding note), named whether what rose names p,
        sounding the sounding note (-1 for none). One reading passed over
        need not count: off the sounding note itself, it may be that note's
        period read too long as well. True when the run is complete and
        named. */
    bool add(double p, double c, bool counts, bool named, double sounding, double now, int index) noexcept;

    /** True when what rose names note p. */
    static bool names(const NewPartials& partials, double p) noexcept;

    /** The run's first estimate: its time and ring position. */
    double getStartTime() const noexcept { return startTime; }
    int getStartIndex() const noexcept { return startIndex; }

private:
    int count = 0;
    double last = -1.0;
    double startTime = 0.0;
    int startIndex = 0;
    bool passedOver = false; ///< the run has passed over its one reading off it
    double offRun = -1.0;    ///< that reading, while it is the newest
    double offTime = 0.0;
    int offIndex = 0;
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

/** Whether the note played still sounds under a run of confident estimates
    of another note. The guards that keep a note against such estimates
    (its own octave, a note started over a sounding one, a strum's top, a
    melody over a bass) stand for a note that rings on under them. It no
    longer does once its own period, having held the frame, is lost to
    estimates one or two octaves below it, or once both readings of what
    rose name the note the estimates read, or once it was damped: then the
    note the estimates read was picked. */
class GuardRelease
{
public:
    /** Forgets the period's readings (a new note plays). */
    void reset() noexcept;

    /** Takes the frame's difference at the played note's period, at each
        estimate while the note plays. */
    void watch(double difference) noexcept;

    /** Forgets the period's readings while a pick waits, keeping those of
        note (the note played at the pick) for resume. */
    void suspend(double note) noexcept;

    /** The pick started note: a re-pick of the note played at the pick
        takes back what its period did until the pick. */
    void resume(double note) noexcept;

    /** For a run's estimate away semitones from the note played, read with
        confidence c: true when the note played no longer sounds. third is
        the frame's difference at three times the estimate's frequency (a
        twelfth over it), onRinging whether the estimate reads the note that
        sounded when the played one was picked, named the note both readings
        of what rose name (-1 for none), estimate the estimate's note and
        damped whether the note played was damped since its pick (its level
        fell at once). */
    bool releases(double away, double c, double third, bool onRinging, double named, double estimate,
                  bool damped) const noexcept;

    /** True when the estimate a run reads below the note played is that
        note picked, not the common period of the played note's partials:
        the period held the frame with nothing else in it. */
    bool heldAlone() const noexcept { return period.held && period.least < aloneDifference; }

    /** The least confidence of the run's estimates. */
    static constexpr double sureConfidence = 0.86;
    /** The difference under which the period holds the frame, for
        heldEstimates estimates in a row, and over which it is lost. */
    static constexpr double heldDifference = 0.2;
    static constexpr int heldEstimates = 5;
    static constexpr double lostDifference = 0.5;
    /** The difference under which the period held the frame alone: a note
        that sounded under it has gone, so its estimates again are a pick. */
    static constexpr double aloneDifference = 0.02;
    /** Estimates from the last that the period held to the first that it
        was lost, within which the loss was a pick. */
    static constexpr int quickLoss = 15;
    /** Semitones within which what rose names the estimate's note. */
    static constexpr double namedWithin = 0.5;

private:
    struct Period
    {
        int heldCount = 0;        ///< estimates in a row the period held
        bool held = false;        ///< the period held the frame since the note started
        double least = 1.0;       ///< the least difference since then
        double latest = 1.0;      ///< the difference at the last estimate
        int sinceHeld = 0;        ///< estimates since the period last held
        bool lost = false;        ///< the period was lost since it last held
        bool lostQuickly = false; ///< within quickLoss of holding
    };

    Period period;          ///< the readings of the note played
    Period atPick;          ///< those until the pick waiting
    double pickNote = -1.0; ///< the note played at that pick, -1 for none
};

} // namespace quarnorvel

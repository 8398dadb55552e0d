#pragma once

namespace quarnorvel
{

/** Whether the note a pick started is the note picked. The start is decided
    on the pick's first estimates, when a thump, the note still ringing or a
    partial of the new note can read as surely as the note itself, and the
    guards that then keep the note stand on that decision. The estimates
    that follow read the note picked: a run of sure, steady estimates on
    another note within reviewTime of the pick overrules the start, unless
    that note rang when the pick came, was what the estimates read before
    it, or is not what rose since the pick names (a whole multiple of the
    run's period there is the new note's thump). */
class StartReview
{
public:
    /** Least confidence of the run's estimates. */
    static constexpr double sureConfidence = 0.9;
    /** Estimates in a row the run takes. */
    static constexpr int runEstimates = 6;
    /** Seconds after the pick within which the run overrules its start. */
    static constexpr double reviewTime = 0.15;
    /** Farthest the run's estimates may lie from their semitone. */
    static constexpr double offSemitone = 0.3;

    /** Forgets everything (no note sounds). */
    void reset() noexcept { *this = StartReview(); }

    /** Takes every estimate p (confidence c); pending while a pick waits
        for its note; risen the note what came in lately reads (-1 for
        none). The last sure estimate before the pick is what the note
        before stood against; the last reading of what rose since it, what
        the pick brought. */
    void watch(double p, double c, bool pending, double risen) noexcept;

    /** A pick's note started; ringing is the note that sounded when it came
        (-1 for none). */
    void start(double ringing) noexcept;

    /** The note that rang at the pick, -1 for none. */
    double getRinging() const noexcept { return ringing; }

    /** Nothing to review: the start stood on more than the pick's first
        estimates. */
    void stop() noexcept { active = false; }

    /** Takes estimate p (confidence c) while note played sounds, age
        seconds after its pick; returns the note a complete run reads,
        once, else -1. */
    double take(double p, double c, double played, double age) noexcept;

private:
    bool active = false;
    double ringing = -1.0;
    double before = -1.0;   ///< the last sure estimate before the pick
    double lastSure = -1.0; ///< the last sure estimate while no pick waited
    bool waiting = false;   ///< a pick waited at the last estimate
    double brought = -1.0;  ///< what rose since the pick read, -1 for none
    int note = -1;
    int count = 0;
};

} // namespace quarnorvel

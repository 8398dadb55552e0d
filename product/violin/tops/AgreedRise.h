#pragma once

namespace quarnorvel
{

class NewPartials;
class RisePeriod;

/** A note picked over ringing ones that both readings of what rose name at
    once: the harmonic sum of the newly excited partials and the period of
    the rise, from the same two frames. Either alone is often a partial or
    an attack; the two agreeing, in tune, on a note over the estimate, is
    the note picked, whichever ringing note the estimate reads. */
class AgreedRise
{
public:
    /** Forgets the reading and the note taken. */
    void reset() noexcept;

    /** True when the harmonic sum of the last analysis reads clearly
        enough for an agreed reading from a jump under firmJump. */
    static bool worthReading(const NewPartials& partials) noexcept;

    /** Looks at the readings of the last analysis (call after both read
        the same spectra). A period at a whole multiple of the note the
        harmonic sum names clearly reads that note; with no lag dipping
        clearly, the lag of that note, at least nearConfidence deep, is
        read less firmly. Where the two name different notes:
        - a period read firmly, in tune, topStep or more over the note the
          harmonic sum names (off its octaves), on the note an estimate
          reads (heard, at this analysis, or heardBefore, at the one
          before; -1 for none), is a heard reading (see getHeardReading):
          the strings struck with the note still lead the harmonic sum;
        - else the harmonic sum of quick (a frame whose window falls sooner,
          analysed alike), naming another note clearly (clearShare), is
          read against the period the same way, and kept only when firm. */
    void read(const NewPartials& partials, const RisePeriod& period, double heard = -1.0, double heardBefore = -1.0,
              const NewPartials* quick = nullptr) noexcept;

    /** The last analysis's heard reading (fractional), -1 for none. */
    double getHeardReading() const noexcept { return heardReading; }

    /** For estimate p on a ringing note other than the one played: the
        note to move to (fractional) on a fresh agreed reading at least
        leastStep over p, over the note played, off its and p's octaves, with p's
        own partials not risen with it, and not from a jump under firmJump
        afterPick (a pick was detected just now or waits); else -1. An
        estimate on the note played, read with estimateConfidence under
        underMelodyConfidence after a pick, moves to a reading topStep over
        it. A reading under periodConfidence (down to topConfidence) is
        taken only topStep over p or the note played. Right after a pick,
        a reading topStep over p may lie a semitone to a whole tone under
        the note played: the melody stepping down over a ringing string. A
        reading from a multiple of the note's period is taken only while p
        reads that period, and not when an analysis before read that period
        at settledConfidence or over since the pick (release); one from a
        lag that did not dip clearly only nearStep over p or the note
        played, and not while a pick waits (pending). A reading from the
        quick frame is not taken on a multiple of p's or the note played's
        period: the brighter partials of either show there first. */
    double take(double p, double played, const NewPartials& partials, bool afterPick, double estimateConfidence = 1.0,
                bool pending = false) noexcept;

    /** For estimate p on the note picked itself (within onEstimate), read
        with estimateConfidence under underMelodyConfidence, at least
        leastStep over the note played and off its octaves: the note to move
        to (fractional) on a fresh firm agreed reading (topStep over the
        note played, a less firm one too); else -1, and the
        reading stays for take. Right after a pick or a smaller rise
        (afterRise), only a reading topStep over the note played: the
        note's start read it as picked, unless it took a ringing note
        under the melody. When the note played is older than a smaller rise
        that started no note (stepDown), a reading leastStep to
        stepDownMost under it, on an estimate read at least
        startConfidence, is taken too: it is the next note picked. */
    double takeOnEstimate(double p, double played, double estimateConfidence, bool afterRise = false,
                          bool stepDown = false) noexcept;

    /** While a pick waits: true when estimate p, read with confidence c, is
        on the agreed note `reading` (the fresh firm one, -1 for none) away
        from the sounding note's octaves and under topStep over it (-1 for
        none sounding). The two readings of what rose name the note the
        estimate reads, so the pick starts on it without waiting for a run;
        a melody far over the note sounding is left to take. So does a note
        under the sounding one, off its octaves, while the estimate reads a
        string topStep or more under it. */
    static bool startsWaitingPick(double reading, double p, double c, double sounding) noexcept;

    /** For estimate p read with estimateConfidence under
        underMelodyConfidence on the fresh firm agreed reading (within
        onEstimate), an octave over the note played that this pick started,
        while the frame's difference at the reading's period (ownDifference)
        dips under ownPeriodDip: the start took the attack's sub-octave,
        and the reading (fractional) is the note to move to; else -1, and
        the reading stays for take. */
    double takeOctaveOnEstimate(double p, double played, double estimateConfidence, double ownDifference) noexcept;

    /** For a start on note m (fractional) from an estimate read with
        confidence c under underMelodyConfidence: the note to start on
        instead when `reading` (the fresh firm agreed reading of this
        analysis or of the one an estimate before, -1 for none) lies
        topStep to startOverMost over m, on a whole multiple of its period
        and within inStartTune of a note, its new share (share) at
        NewPartials::newShareFloor or over and off the octaves of the note
        sounding (-1 for none): the estimate reads that note's period
        doubled or tripled; else -1. With partials that mostly rang on, or
        on the sounding note's octaves, it is a ringing note's partial. */
    static double startOver(double reading, double share, double m, double c, double sounding) noexcept;

    /** The new share of the harmonic sum the last reading came from. */
    double getReadingShare() const noexcept { return readingShare; }

    /** A waiting pick started on a note topStep or more over its estimate
        `under`: the estimates at or under that one (the strings ringing
        under it) are the note, as for onRinging. */
    void holdOver(double note, double under) noexcept
    {
        taken = note;
        from = under;
        over = true;
    }

    /** While the note taken plays, within holdSeconds of the move, an
        estimate on the note it moved from (ringing under it; at or under
        it, see holdOver) is the note taken; else p. */
    double onRinging(double p, double played, double secondsSinceMove) const noexcept;

    /** Forgets the note taken (at a pick). */
    void release() noexcept
    {
        taken = -1.0;
        over = false;
        settled = -1.0;
        settledBefore = -1.0;
    }

    double getTaken() const noexcept { return taken; }

    /** The last analysis's agreed note, read at periodConfidence or over,
        while take has not looked at it yet; else -1. */
    double getFreshReading() const noexcept { return fresh && firm ? reading : -1.0; }

    static constexpr double periodConfidence = 0.85;
    /** The rise period's confidence from which what rose is one note
        alone: a multiple of its period read after it is its own partial. */
    static constexpr double settledConfidence = 0.9;
    /** The least period confidence for a melody note topStep over the
        notes ringing. */
    static constexpr double topConfidence = 0.8;
    static constexpr double topStep = 11.5;
    /** The estimate's confidence under which the note it reads rings
        under another; with the new note's share of what rose at clearShare
        or over, clearUnderMelodyConfidence. */
    static constexpr double underMelodyConfidence = 0.86;
    static constexpr double clearShare = 0.8;
    static constexpr double clearUnderMelodyConfidence = 0.9;
    /** The harmonic sum's least share and lead for a period at a multiple
        of its note to read that note; the least share, and depth of the
        note's lag, for a reading with no clear dip, and the least step over
        the strings such a reading is taken at. */
    static constexpr double multipleShare = 0.9;
    static constexpr double multipleLead = 0.84;
    static constexpr double nearShare = 0.8;
    static constexpr double nearConfidence = 0.75;
    static constexpr double nearStep = 19.0;
    static constexpr double shareFloor = 0.3;
    static constexpr double leadFloor = 0.5;
    /** The rise's energy against the frame's: a strum's upper strings
        come with little. */
    static constexpr double riseFloor = 0.05;
    /** Semitones within which the two readings agree. */
    static constexpr double agreement = 0.5;
    /** Semitones off the nearest note within which the reading is taken. */
    static constexpr double inTune = 0.25;
    static constexpr double leastStep = 2.0;
    /** The most semitones a start moves up on a reading over it (see
        startOver), and how far off a note that reading may lie. */
    static constexpr double startOverMost = 24.5;
    static constexpr double inStartTune = 0.25;
    /** Semitones between the estimate and the reading within which the
        estimate, less sure, reads the note picked. */
    static constexpr double onEstimate = 0.5;
    static constexpr double holdSeconds = 0.25;
    /** The most semitones under the note played a step down goes. */
    static constexpr double stepDownMost = 4.5;
    /** The least confidence of an estimate a pick starts on, or steps down
        on, with the agreed reading. */
    static constexpr double startConfidence = 0.5;
    /** Semitones off the sounding note's octaves within which the agreed
        note is that note's partial. */
    static constexpr double offSounding = 0.7;
    /** The frame's difference at a period of its own is under this. */
    static constexpr double ownPeriodDip = 0.25;
    /** The level jump (2.5 dB) under which a reading right after a
        detected pick is that pick's own note settling. */
    static constexpr double firmJump = 1.33;
    /** The least rise from a jump under firmJump: notes that beat swing
        the level with little new in the spectrum. */
    static constexpr double smallJumpRise = 0.11;
    /** The rise at the estimate's harmonics that are not the new note's,
        against that at the new note's, under which the estimate rang on
        from before (a chord's strings all rise at once). */
    static constexpr double ringShare = 0.5;

private:
    double reading = -1.0;       ///< the last agreed note (fractional), -1 for none
    double heardReading = -1.0;  ///< the last heard reading, -1 for none
    double readingShare = 0.0;   ///< the new share reading was read at
    bool quickRead = false;      ///< reading read from the quick frame
    bool fresh = false;          ///< not yet looked at by take
    bool smallJump = false;      ///< read from a jump under firmJump
    bool firm = false;           ///< read at periodConfidence or over
    double settled = -1.0;       ///< the note the rise's period read surely since the pick, -1 for none
    double settledBefore = -1.0; ///< settled before the last analysis
    double periodFrom = -1.0;    ///< the rise's period (as a note) when it read a multiple, else -1
    bool nearPeriod = false;     ///< read at a lag that did not dip clearly
    double taken = -1.0;
    double from = -1.0; ///< the estimate it moved from
    bool over = false;  ///< held over the strings under from (holdOver)
};

} // namespace quarnorvel

#pragma once

namespace quarnorvel
{

class NewPartials;

/** A melody note over ringing strings that the harmonic sum of the newly
    excited partials names clearly in readings running, while the level
    jumps too little for a newest note: the top of a voicing strummed into
    strings that ring on, or a melody note picked softly over them. The
    estimates keep on reading a ringing bass there. */
class SteadyTop
{
public:
    /** Forgets the readings. */
    void reset() noexcept;

    /** Looks at the reading of the last analysis. An analysis that reads
        nothing leaves the run as it was, up to skipLimit in a row. */
    void read(const NewPartials& partials) noexcept;

    /** For estimate p (confidence c) at or under the note played: the note
        to move to (fractional) when the run is at least runLength long
        (weakRunLength with a reading under leadFloor in it), at least
        topStep over the note played and over p, in tune and off p's
        octaves, where the run may be p's own partials (a voicing's top can
        sit on its bass's twelfth or fifth partial, or two octaves over it
        while the estimate reads the period under the bass); else -1. Not
        under an estimate read surely (sureConfidence), nor on p's period
        multiples under one read fairly surely (underMelodyConfidence).
        Else the highest note read leading the frame (highLeadFloor, in
        tune) in highRunLength readings running since the pick, its new
        share under shareFloor allowed, topStep over the note played: a
        strum's strings come in from the bass up, its top last. Not on the
        estimate or its octave, nor under an estimate read (fairly) surely
        as above; on a multiple of the note played's or p's period only
        while p reads the period under the note played. With playedAlone
        (the note played read surely on itself: no strings ring with it),
        neither is taken on a multiple of its period: that is its own
        partials. With newestPlayed (what came in newest is the note played
        itself), the run is not taken on a multiple of that note's period
        from newestPartialFrom up, off its octaves: a bright or distorted
        note's own upper partials, not a top struck over it. */
    double take(double p, double c, double played, bool playedAlone = false, bool newestPlayed = false) noexcept;

    /** While the note taken plays, with nothing picked since (see release),
        an estimate at or under the note it moved from (the strings ringing
        under it) is the note taken; else p. */
    double onRinging(double p, double played) const noexcept;

    /** Forgets the note taken and the highest leading reading (at a pick). */
    void release() noexcept
    {
        taken = -1.0;
        highest = -1.0;
    }

    static constexpr double shareFloor = 0.6;
    static constexpr double leadFloor = 0.9;
    static constexpr double riseFloor = 0.2;
    static constexpr int runLength = 2;
    /** The least lead of a reading, in tune, in a run that is taken once
        weakRunLength long: a top accented only a little leads the strings
        under it less. */
    static constexpr double weakLeadFloor = 0.75;
    static constexpr int weakRunLength = 3;
    static constexpr int skipLimit = 2;
    /** The least lead, new share and rise of a reading of the highest note
        since the pick: the top's partials lead what sounds once it is in,
        mostly over partials that rang on. */
    static constexpr double highLeadFloor = 0.8;
    static constexpr double highShareFloor = 0.3;
    static constexpr double highRiseFloor = 0.1;
    /** weakRunLength for a run whose readings, new enough for the run above,
        led under leadFloor. */
    static constexpr int highRunLength = 2;
    static constexpr double topStep = 11.5;
    /** The lowest partial of the note played that a run is refused on while
        that note is what came in newest (see take). */
    static constexpr int newestPartialFrom = 5;
    /** Semitones off the nearest note within which the run is taken: a
        distorted chord's sum and difference tones read between notes. */
    static constexpr double inTune = 0.2;
    /** The estimate's confidence under which the note it reads rings
        under another. */
    static constexpr double underMelodyConfidence = 0.86;
    /** The confidence from which the estimate is a note sounding alone. */
    static constexpr double sureConfidence = 0.95;

private:
    void endRun() noexcept;
    void readHigh(double n, const NewPartials& partials) noexcept;
    double takeHighest(double p, double c, double played, bool playedAlone) noexcept;

    double note = -1.0; ///< the note the run reads (fractional)
    int run = 0;
    bool weak = false; ///< a reading of the run led under leadFloor
    int skipped = 0;
    bool fresh = false;     ///< a reading added to the run not yet looked at
    double highNote = -1.0; ///< the note the leading run reads
    int highRun = 0;
    bool highWeak = false; ///< a reading of the leading run led under leadFloor
    bool highFresh = false;
    double highest = -1.0; ///< the highest note a leading run read since the pick
    double taken = -1.0;
    double from = -1.0; ///< the note played it moved from
};

} // namespace quarnorvel

#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quarnorvel
{
/** The detector's own estimates read surely on one note, as a reading new
    since the played note started. A run of sure estimates in a row on one
    note, begun after the played note's pick (or its legato start), on a
    note the detector had not read surely in freshTime before it (but as
    that note since its pick: those readings are its own), that lies an
    octave, a twelfth, two octaves or more of those from the played note
    once it has lasted runTime (quickTime, read very surely): the played
    note revises to it (within decideTime, or never), where the reading's
    fundamental came with the run. A run begun within settleTime of the
    pick goes on over a dip under sureConfidence of up to gapTime before it
    is long enough: the detector's confidence dips as the attack settles.
    A string ringing on from before the note was read before, or sounded
    before the run. A run that begins again after a pick heard, on a note
    read before it, counts too while the note that pick started plays (a
    note picked again, started on another): the reading came back after
    the pick. */
class SureReading
{
public:
    static constexpr double sureConfidence = 0.86;
    /** Semitones from the run's first estimate within which the next one
        goes on with it, and from the played note's octave, twelfth or
        double octave within which the run reads one of them. */
    static constexpr double onNote = 0.5;
    static constexpr double runTime = 0.04;
    /** Seconds of estimates under sureConfidence (or of none) a run begun
        within settleTime of the pick goes on over before it has lasted
        runTime. They do not count towards it. */
    static constexpr double gapTime = 0.01;
    /** Seconds after the pick within which the attack settles. */
    static constexpr double settleTime = 0.06;
    /** Seconds a run of estimates each at quickConfidence or more takes:
        read that surely, the played note revises within a block, on the
        reading's fundamental grown quickRatio times from before the run. */
    static constexpr double quickTime = 0.01;
    static constexpr double quickConfidence = 0.99;
    static constexpr double quickRatio = 10.0;
    /** Over the played note, a quick run takes the played note's
        fundamental under this share of the reading's: in the attack of the
        played note, its fundamental still grows under its upper partials. */
    static constexpr double quickGoneShare = 0.005;
    /** Seconds after runTime within which the run revises the note or
        never does: a reading that comes to qualify only as the played note
        dies away long after is no new note. */
    static constexpr double decideTime = 0.02;
    static constexpr double freshTime = 0.4;
    /** The energy at the reading's fundamental now over the energy there
        before the run from which it came with the run: under the played
        note, and over it (where the played note's own partial stood). */
    static constexpr double grownRatio = 4.0;
    static constexpr double overRatio = 1.5;
    /** Under the played note, the reading's fundamental at least this share
        of its second partial's energy and of the played note's fundamental
        (a common period of two notes has none). */
    static constexpr double ownShare = 0.03;
    static constexpr double heardShare = 0.003;
    /** Over the played note, the played note's fundamental under this share
        of the reading's: the played note is gone; and the reading's second
        partial at least secondShare of its fundamental, where that did not
        grow: a partial the played note left ringing alone has none. */
    static constexpr double goneShare = 0.05;
    static constexpr double secondShare = 0.01;
    /** Seconds after the pick of a note started on a less sure estimate
        within which a run begun under it may read the note the attack hid
        (its upper partials read first). */
    static constexpr double attackTime = 0.03;
    /** Semitones under which a correction of the played note is the same
        note settling, not another one. */
    static constexpr double settlingStep = 2.5;

    /** Estimates the detector makes in a second. */
    void prepare(double estimatesPerSecond) noexcept;
    /** Forgets every reading. */
    void reset() noexcept;

    /** One estimate of the detector: p as a note (-1 for none), confidence
        c. True when it begins a new run that may revise the note: the
        caller then gives the energy at its fundamental before the run
        (setBefore). */
    bool add(double p, double c) noexcept;
    /** The energy at the new run's fundamental before it began. */
    void setBefore(double energy) noexcept
    {
        before = energy;
        weighed = true;
    }
    /** What rose names note (-1 for none), at this estimate. */
    void riseNamed(double note) noexcept
    {
        if (note >= 0.0)
            named = note;
    }
    /** A pick was heard, at the next estimate: the readings of the note it
        starts are that note's own from here on. */
    void pickHeard() noexcept { heardAt = now + 1; }

    /** Note (whole) picked estimatesAgo estimates ago started; readUnsurely:
        on an estimate that does not read it at sureConfidence. Picked
        again (the note played already), the note started before: a run
        begun since then still reads on it. */
    void notePicked(int note, double estimatesAgo, bool readUnsurely, bool again) noexcept
    {
        pickAt = now - static_cast<long long>(std::ceil(estimatesAgo));
        noteAt = again ? noteAt : pickAt;
        pickedNote = note;
        pickedUnsurely = readUnsurely;
        underNote = -1;
        named = again ? named : -1.0;
    }
    /** The pick just started took the octave or two over its own estimate
        of note (-1 for none): readings of that note since are its own too. */
    void readUnder(int note) noexcept { underNote = note; }
    /** A legato change started note (whole). */
    void noteChanged(int note) noexcept
    {
        noteAt = now;
        pickAt = now;
        pickedNote = note;
        pickedUnsurely = false;
        underNote = -1;
        named = -1.0;
    }
    /** The played note was corrected, the last pick estimatesAgo estimates
        ago; settling: to the note beside. A correction after a pick the
        note started before starts the note of that pick; a move further
        starts the note read from here on, though its pick stays, unless it
        leaves the note the pick started as the attack settles while a run
        begun since the pick reads that note on: that run may take it back. */
    void noteCorrected(double estimatesAgo, bool settling) noexcept
    {
        const bool pickReadOn = count > 0 && gap == 0 && noteAt == pickAt && runStart > pickAt &&
                                now - pickAt <= settleEstimates && std::abs(runNote() - pickedNote) < onNote;
        noteAt = settling ? std::max(noteAt, now - static_cast<long long>(std::ceil(estimatesAgo)))
                          : (pickReadOn ? runStart - 1 : now);

        if (!settling)
            pickedUnsurely = false;
    }

    /** True when the run is a reading back after the pick heard (on a
        note read before that pick). */
    bool returnedRun() const noexcept { return count > 0 && returned; }
    /** The run's note (the mean of its estimates), -1 for none. */
    double runNote() const noexcept { return count > 0 ? sum / count : -1.0; }
    /** The note of the detector's newest estimates when they are a fresh
        run of at least least sure ones, else -1. */
    double freshRun(int least) const noexcept { return fresh && count >= least && gap == 0 ? runNote() : -1.0; }

    /** True when the newest estimates read note surely in a run that the
        detector had not read surely since the played note started before
        it: a note that came after it, not a string ringing under it. */
    bool readsAfterNote(double note) const noexcept;

    /** The note (whole) the run reads, where it qualifies against the
        played note (not -1) apart from the energies; -1 otherwise. */
    double candidate(double played) const noexcept;

    /** With the energy now at the candidate's fundamental, at twice it and
        at the played note's fundamental, and whether the candidate, under
        the played note, shows partials of its own (see LowerNotePartials):
        true when the played note revises to it. Under the played note its
        fundamental grew from before the run (grownRatio) and is heard
        (heardShare), beside its second partial too (ownShare), with
        partials of its own (a hum or a thump has none); in the attack of a
        note picked on a less sure estimate, one of the two will do.
        Over it, the played note's fundamental has gone, and the
        candidate's grew from before the run (overRatio) or has a second
        partial (secondShare) and was not read surely in freshTime at
        all (a string of the same strum was). startRead: the played note
        is the octave a start took over this very reading, the note's own
        since its pick, so its fundamental need not have grown (a note
        played before may have left a partial there). risenOnReading: what
        rose with the pick has the reading's period, read surely; a run back
        after that pick and long enough is then that note struck again,
        whose fundamental rang before it and need not have grown either. */
    bool revises(double played, double energyNow, double twiceNow, double playedEnergyNow, bool ownPartials,
                 bool startRead, bool risenOnReading = false) const noexcept;

private:
    static constexpr int historySize = 256;

    /** The run beginning at estimate at lies within attackTime of the pick
        of a note started on a less sure estimate. */
    bool inAttack(long long at) const noexcept { return pickedUnsurely && at - pickAt <= attackEstimates; }
    /** The run is long enough only as a quick one. */
    bool quickOnly() const noexcept { return count < runEstimates; }
    /** The run's last quickEstimates estimates read at quickConfidence. */
    bool quickRun() const noexcept { return quickCount >= quickEstimates; }
    /** True when note slot was read surely in freshTime before now, before
        estimate since. */
    bool readLately(int slot, long long since) const noexcept;

    long long now = 0;                              ///< estimates taken
    long long noteAt = 0;                           ///< the estimate the played note started at
    long long pickAt = 0;                           ///< the estimate of its pick (or legato start)
    long long runStart = -1;                        ///< the run's first estimate, -1 for none
    long long resumedAt = -1;                       ///< its first estimate since its last dip
    double first = -1.0;                            ///< its first estimate
    double sum = 0.0;                               ///< of its estimates
    int count = 0;                                  ///< its estimates
    int quickCount = 0;                             ///< its last estimates in a row at quickConfidence
    int gap = 0;                                    ///< the estimates since its last one, under sureConfidence
    bool fresh = false;                             ///< its note was not read surely in freshTime before it
    bool ownFresh = false;                          ///< nor but as the note the last pick started, since then
    bool returned = false;                          ///< it began again after the pick heard, read before it
    bool weighed = false;                           ///< the energy before it was given
    double before = 0.0;                            ///< the energy at its fundamental before it
    double named = -1.0;                            ///< what rose named last since the note started
    long long heardAt = -1000000;                   ///< the estimate of the last pick heard
    int runEstimates = 20;                          ///< runTime in estimates
    int quickEstimates = 5;                         ///< quickTime in estimates
    int gapEstimates = 5;                           ///< gapTime in estimates
    int settleEstimates = 30;                       ///< settleTime in estimates
    int decideEstimates = 10;                       ///< decideTime in estimates
    long long freshEstimates = 200;                 ///< freshTime in estimates (under historySize)
    long long attackEstimates = 15;                 ///< attackTime in estimates
    bool pickedUnsurely = false;                    ///< the note was picked and started on a less sure estimate
    int pickedNote = -1;                            ///< the note the last pick (or legato change) started
    int underNote = -1;                             ///< the estimate's note that pick took an octave or two over
    std::array<std::int8_t, historySize> history{}; ///< the note read surely at each of the last estimates, -1 for none
};
} // namespace quarnorvel

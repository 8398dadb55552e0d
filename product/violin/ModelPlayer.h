#pragma once

#include "product/dsp/OnePole.h"
#include "product/dsp/OnsetDetector.h"
#include "product/violin/Bank.h"
#include "product/violin/BankLoader.h"
#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/PitchDetector.h"
#include "product/violin/RisePeriod.h"
#include "product/violin/legato/GuardRelease.h"
#include "product/violin/legato/NeighbourPeriodRun.h"
#include "product/violin/legato/PeriodGoneBelow.h"
#include "product/violin/octave/CheckedRaise.h"
#include "product/violin/octave/HeldPartialGrowth.h"
#include "product/violin/octave/LowOctaveStart.h"
#include "product/violin/octave/LowerNoteTakesOver.h"
#include "product/violin/octave/OctaveAboveAlone.h"
#include "product/violin/octave/OwnOctaveHeld.h"
#include "product/violin/octave/ReadingOwnPartials.h"
#include "product/violin/octave/RiseOverLowStart.h"
#include "product/violin/octave/SureReading.h"
#include "product/violin/octave/ThirdPeriodBefore.h"
#include "product/violin/picks/EarlyRun.h"
#include "product/violin/picks/NamedRun.h"
#include "product/violin/picks/PickRun.h"
#include "product/violin/picks/PlainStart.h"
#include "product/violin/picks/ReadBeforeRise.h"
#include "product/violin/picks/RingingRepick.h"
#include "product/violin/picks/RisingRun.h"
#include "product/violin/picks/RunGaps.h"
#include "product/violin/picks/RunOverPick.h"
#include "product/violin/picks/SingleNoteRun.h"
#include "product/violin/picks/StartReview.h"
#include "product/violin/releases/ReleaseRise.h"
#include "product/violin/ringing/LongSelfRead.h"
#include "product/violin/ringing/PickedUnder.h"
#include "product/violin/ringing/RingingPull.h"
#include "product/violin/ringing/SharedPeriodRise.h"
#include "product/violin/tops/AgreedRise.h"
#include "product/violin/tops/DoubleOctaveRise.h"
#include "product/violin/tops/FadingTop.h"
#include "product/violin/tops/HeldTop.h"
#include "product/violin/tops/NeighbourRise.h"
#include "product/violin/tops/OctaveRepeat.h"
#include "product/violin/tops/PickedOverRelease.h"
#include "product/violin/tops/SteadyTop.h"
#include "product/violin/tops/TopOverBass.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quarnorvel
{

/** The sampled voice of the violin engine: tracks the guitar's pitch, level,
    picks, slides and bends, and plays up to six voices from the current
    model bank, each mixing three dynamic layers. */
class ModelPlayer
{
public:
    static constexpr int numVoices = 6;
    static constexpr int octaveCheckSize = 768;
    /** Consecutive estimates (of at least ringingConfidence) an octave off
        the note, or on a note more than two semitones away (two within
        attackTime of its start), that move it there. */
    static constexpr int awayChangeEstimates = 8;
    /** While the previous note rings, this many close estimates of at least
        this confidence start a picked note. */
    static constexpr int ringingRun = 4;
    static constexpr double ringingConfidence = 0.5;
    /** Energy that came on the even harmonics of a re-picked note, over its
        fundamental's before the pick, that makes it the octave above. */
    static constexpr double octaveAboveRatio = 3.0;
    /** The fundamental's own rise, over the even harmonics' largest one,
        from which the note was picked again on itself. */
    static constexpr double repickedFundamental = 0.1;
    /** Seconds after the sounding note's start before a re-pick may make it
        the octave above. */
    static constexpr double repickSettleTime = 0.15;
    /** Semitones below the sounding note from which an estimate must show
        the lower note's own partials to start or move a note there. */
    static constexpr double octaveBelow = 11.5;
    static constexpr double ownPartialRatio = 0.03;
    /** Seconds after a pick before a note that far below the sounding one,
        on a whole multiple of its period, starts: a pick's thump is read
        there with high confidence before. */
    static constexpr double lowerNoteWait = 0.02;
    /** Seconds after a pick from which its estimates are late: the pick's
        own noise has left the frame. */
    static constexpr double lateEstimateTime = 0.006;
    /** Seconds after a pick with no note sounding from which a run of
        ringingRun close estimates of at least ringingConfidence starts one
        (the mixed partials of a strum keep every estimate less confident). */
    static constexpr double uncertainStartTime = 0.012;
    /** Seconds a note is held before a reading of what rose in its release
        may move it. */
    static constexpr double heldReleaseTime = 0.15;
    /** Seconds after its start before a note's tone can have thinned out to
        one of its partials. */
    static constexpr double thinningTime = 0.3;
    /** Semitones from the nearest semitone beyond which a run's estimate
        lies on the border between two notes. */
    static constexpr double borderStep = 0.45;
    /** Least confidence, and estimates in a row, of a run that carries a
        leaning or border start on to the next semitone in its attack. */
    static constexpr double borderRiseConfidence = 0.6;
    static constexpr int borderRiseEstimates = 3;
    /** Semitones past the estimate before, at least, by which one on the
        way to the next semitone, over the midway, counts towards it. */
    static constexpr double borderRiseProgress = 0.1;
    /** Semitones from its semitone beyond which a start leans to the next. */
    static constexpr double leanStep = 0.3;
    /** Semitones from the nearest semitone within which an estimate after a
        smaller rise reads that semitone, and within which the next note of
        a run does while its estimates settle towards it. */
    static constexpr double onSemitone = 0.3;
    static constexpr double settlingRunStep = 0.5;
    /** A rise of the fast onset level over the slow one by this much (4.5
        dB) waits this many seconds for a change of note, which makes it a
        pick. */
    static constexpr double softRiseRatio = 1.6788040181225603;
    static constexpr double softRiseWindow = 0.06;
    /** A pick whose level ratio crossed softRiseRatio at least this many
        seconds (and less than lateEstimateTime) before it, staying above since, is timed
        from that crossing: a note picked under a ringing one can climb that
        slowly, while a quicker rise reports in time. */
    static constexpr double slowRiseLead = 0.004;
    /** Seconds after a note starts in which its pitch settles (a hard or
        muted pick starts sharp): no bend is followed yet, so a note that
        settles on the semitone beside it moves there. */
    static constexpr double attackTime = 0.06;
    /** Right after a pick (or a smaller rise) under a sounding note, the
        detector's estimate with that note taken out, of at least this
        confidence and more than the plain one's, 0.7 to maximumRunStep
        semitones from the sounding note, stands for a plain estimate that
        the ringing note explains. */
    static constexpr double withoutRingingConfidence = 0.8;
    /** Least confidence of a reading of the newest samples without the
        sounding note an octave below it (see recentRunBelow). */
    static constexpr double recentBelowConfidence = 0.6;
    /** Below this ratio of the energy without the sounding note to that with
        it, over the samples of that reading, the sounding note still holds
        much of them (the lower note alone would about double it: cancelling
        doubles its odd partials and takes out its even ones). */
    static constexpr double ringingHoldsRatio = 1.5;
    static constexpr double maximumRunStep = 4.0;
    /** Of the frame's energy, the least left without the sounding note for
        a plain estimate on that note to give way (a re-pick leaves less). */
    static constexpr double newEnergyRatio = 0.8;
    /** The confidence of the estimate without the sounding note from which
        it reads a new note whatever share of the frame is left. */
    static constexpr double clearWithoutRingingConfidence = 0.95;
    /** Semitones the second reading may lie from the sounding note when the
        plain estimate is the common period of the two. */
    static constexpr double commonPeriodStep = 11.3;
    /** The frame's difference at the sounding note's period: below
        periodHeld for periodHeldEstimates estimates in a row the note holds
        the frame; rising above periodLost after that, something else has
        taken it over, which counts as a smaller rise. */
    static constexpr double periodHeld = 0.2;
    static constexpr double periodLost = 0.5;
    static constexpr int periodHeldEstimates = 5;
    /** The least confidence of the deepest dip without two ringing notes
        that reads a note picked a semitone from the sounding one (see
        readPastRingingPair). */
    static constexpr double pairedDipConfidence = 0.6;
    /** Three times a frequency, in semitones; how soon after a start as read
        far below the sounding note, how confident and how many estimates in
        a row there move it. */
    static constexpr double thirdPeriod = notes::twelfth;
    static constexpr double thirdPeriodWindow = 0.03;
    static constexpr double thirdPeriodConfidence = 0.9;
    static constexpr int thirdPeriodEstimates = 2;
    /** How soon after a start the octave check put an octave below its
        estimate, how confident and how many estimates in a row on that
        estimate move it back there (and a start as read to the octave
        below). */
    static constexpr double loweredStartWindow = 0.03;
    /** The energy at the odd harmonics of half the note, against the even
        ones, that puts the octave check an octave below. A start after
        silence is lowered at once: in a window that parts the half note's
        partials, they must stand clear of what a distorted note leaves
        between its own. In a shorter window, or under a sounding note (where
        the octave below is only marked refused, for later readings to
        confirm), a trace will do. */
    static constexpr double lowerOddShare = 0.2;
    static constexpr double refusedOddShare = 0.03;
    static constexpr double loweredStartConfidence = 0.9;
    static constexpr int loweredStartEstimates = 2;
    /** The fast onset level at this share of the slow one (12 dB below)
        within this many seconds before it rises over the slow one again:
        the sounding note was damped, not held (a held note, even one
        fading out, keeps the two levels close). */
    static constexpr double dampedFall = 0.25;
    static constexpr double dampedWindow = 0.04;
    /** Seconds after a picked note starts in which the tracked frequency
        follows each estimate without smoothing (over a sounding note, each
        but those off the new note towards the note it replaced, unless read
        at least this surely): an attack that starts flat or sharp reaches
        its note as soon as the estimates do. */
    static constexpr double attackFollowTime = 0.02;
    static constexpr double attackSureConfidence = 0.86;
    /** Pitch estimates per reading of the partials that came in lately. */
    static constexpr int newPartialsEvery = 2;
    /** Seconds for which estimates on the ringing note a picked note was
        read over read that note. */
    static constexpr double pickedOverHold = 0.25;
    /** Seconds after a pick before a note picked over ringing ones is read:
        a pick's own brighter partials are no new note. */
    static constexpr double pickedOverWait = 0.1;
    /** How long after the onset of a pick still waiting an octave over the
        estimate may be taken as picked over it (s). */
    static constexpr double octaveOverWindow = 0.05;
    /** Semitones from the note played within which a sure estimate two or
        more octaves off it, after the pick's attack (three or more, also in
        it), moves the tracked frequency (folded onto the note's octave);
        closer ones, on its own octave or the next, are followed up to a
        bend's reach. */
    static constexpr double farOctaveBend = 1.0;
    /** Semitones off the note played beyond which the tracked frequency in
        the attack settles on less sure estimates closer to the note, and
        their least confidence. */
    static constexpr double settledStep = 0.3;
    static constexpr double settleConfidence = 0.75;
    /** Sure estimates in a row that read a note just started as a new
        reading, against a move onto one of its harmonics. */
    static constexpr int freshStartEstimates = 1;

    struct Layer
    {
        const Bank::Entry* entry = nullptr;
        double position = 0.0; ///< frames
    };

    struct Voice
    {
        bool active = false;
        bool releasing = false;
        std::array<Layer, Bank::numLayers> layers{};
        double note = 60.0;
        double target = 60.0;
        double glideCoefficient = 0.0;
        double level = 0.0;
        double attackStep = 0.0;
        double releaseStep = 0.0;
        double age = 0.0;
    };

    ModelPlayer();
    ~ModelPlayer();

    ModelPlayer(const ModelPlayer&) = delete;
    ModelPlayer& operator=(const ModelPlayer&) = delete;

    /** Takes the sample rate, prepares the pitch detector, sets every
        rate-dependent coefficient and drops all voices, the gate and any
        pending note. maximumBlockSize (when above the default 4096) sizes the
        per-sample work array, so blocks up to it never allocate. */
    void prepare(double sampleRate, int maximumBlockSize = 0);

    /** A new player, in its state before any prepare, that takes over this
        one's bank loader (its thread, bank and requested instrument go on
        there); this one keeps an idle loader and is only to be destroyed. */
    std::unique_ptr<ModelPlayer> afresh();

    /** Sizes the per-sample work array for blocks of up to maximumBlockSize
        samples; changes nothing else. */
    void reserveBlockSize(int maximumBlockSize);

    /** Tracks the mono input and renders the voice into left and right for
        n samples, with the bank the loader has published (taken without a
        lock; it stays valid until the next block). */
    void processBlock(const double* mono, double* left, double* right, int n);

    /** Starts a note (a MIDI note number; outside 0..127 the nearest mapped
        recording is transposed to it). */
    void noteOn(int note, bool legato) noexcept;

    /** Note tracker: one pitch estimate p (semitones) with its confidence c;
        late = more than lateEstimateTime has passed since the onset. */
    void trackNote(double p, double c, bool late) noexcept;

    /** p moved by the octave the harmonic energies that came with the note
        point to: p, p + 12, p + 24 or p - 12 (the odd harmonics of half the
        note at oddShare of the even ones or more). */
    double checkOctave(double p, double oddShare) noexcept;

    /** Counts estimate p towards the pick's first run (see PickRun); one on
        the sounding note starts it over. */
    void notePickRun(double p, bool awayFromSounding) noexcept;

    /** Counts a run of close, less confident estimates away from the
        sounding note before any pick: a strum's bass coming in too softly
        for one, whose pick is reported only when the other strings join. */
    void noteHeardRun(double p, double c, bool awayFromSounding) noexcept;

    /** The run noteHeardRun counted to ringingRun, kept for softRiseWindow
        under the same note whatever is read after it (the strings that join
        the bass before their rise reports the pick), else -1. */
    double heardBeforePick() const noexcept;

    /** True when a start m one or two octaves below the sounding note is
        the period shared by the strings of the strum that note belongs to
        (inSameStrum), or the note kept its octave against the same reading
        up to the pick. */
    bool belowSameStrum(double m) const noexcept;

    /** True when this pick came less than softRiseWindow after the sounding
        note started, itself less than that after its own pick: a strum whose
        later strings the level rule took for another pick. */
    bool inSameStrum() const noexcept;

    /** True when the note, kept as a strum's bass against readings an
        octave or two below it, keeps its octave against readings this many
        semitones away too: one or two octaves above, they are its strings. */
    bool strumOctaveAbove(double offset) const noexcept;

    /** True when the octave check's window since the pick tells apart the
        partials of note, which are that note's frequency apart. */
    bool resolvesPartials(double note) const noexcept;
    /** True when the newest octaveCheckSize samples of the wide ring hold at
        note's fundamental at least ownPartialRatio of the energy at its
        second partial: a string sounds at it. */
    bool ownFundamentalHeard(double note) noexcept;
    /** The energy at note's fundamental over octaveCheckSize samples of the
        wide ring (Hann-weighted) that end age samples before its newest. */
    double energyAtNote(double note, int age) noexcept;
    /** The energy at note's fundamental in the oldest such samples of the
        wide ring, less what the notes played while they were written leak
        into it (a note a tone away lies within the window's main lobe). */
    double ownEnergyBefore(double note) noexcept;
    /** Revises the held note to the detector's own sure, new reading an
        octave, a twelfth or two octaves from it (see SureReading). True
        when it moved. */
    bool revisesToSureReading() noexcept;

    /** For a re-pick of the sounding note p: true when the energy that came
        with the pick lies on p's even harmonics only and outweighs p's own
        fundamental before it, the sign of a note an octave above. */
    bool pickedOctaveAbove(double p) noexcept;

    /** True when the less confident estimate p (confidence c) after a
        pick reads the sounding note while a run of close estimates away
        from it is under way, and such readings in a row are still fewer
        than the run's estimates: the note rings under the picked one, so it
        neither counts towards that run nor starts it over. */
    bool ringingReadInRun(double p, double c) const noexcept;
    /** True when what rose since the pick names note run: its reading, or
        its newest note while fresh (see RunGaps). */
    bool namesRun(double run) const noexcept;
    /** Counts the close estimates below ringingConfidence, each more
        confident than the one before from the first, that lead into a run
        an octave below the sounding note after a pick (the ringing note
        keeps the lower one's first readings under the floor); returns how
        many of them (up to ringingRun - 2) the run starting on p takes in,
        else 0. */
    int runLeadBelowFloor(double p, double c, bool below) noexcept;
    /** True when the estimate p (of confidence c) an octave below the
        sounding note after a pick is the second in a row that the newest
        samples, read without the sounding note, show there with at least
        recentBelowConfidence and more clearly than the frame (while the
        sounding note still holds those samples, see ringingHoldsRatio), and
        is more confident than the estimate before: that note has taken over
        the newest part of the frame while the sounding one still holds the
        rest. The mean of the two readings is left in recentBelowMean.
        Reads only with below set (p lies an octave below the sounding note
        and is late). */
    bool recentRunBelow(double p, double c, bool below) noexcept;

    /** Counts the close estimates an octave below the sounding note after a
        pick (below), each more confident than the one before, and returns
        how many there are in a row up to p (confidence c). */
    int countRisingBelow(double p, double c, bool below) noexcept;

    /** True when a run an octave below the sounding note one estimate short
        of ringingRun (count, on p) starts the note already: its estimates,
        and no earlier one (rising close estimates there in a row), each rose
        in confidence over the one before, and it shows the lower note's own
        partials. */
    bool shortRunBelowStarts(int count, int rising, double p) noexcept;

    /** True when a run under the ringing note (underRinging) of at least
        PlainStart::estimates close estimates up to p reads its note plainly
        and the partials that came in read that note too (see PartialsRun):
        it starts the note before the whole run. */
    bool agreedRunStarts(bool underRinging, double p) const noexcept;

    /** Takes a pending pick's estimate p (confidence c) before it is late
        into earlyRun (awayFromSounding: off the sounding note's octaves);
        at its first late estimate, returns how many of those early ones a
        run starting there takes in (see EarlyRun), else 0. */
    int earlyLead(double p, double c, bool late, bool awayFromSounding) noexcept;

    /** True when a confident estimate of a run after a smaller rise was read
        with the sounding note taken out (withoutSounding), past the rise's
        first lateEstimateTime: that reading is the run's note alone, so it counts
        towards the run rather than starting it over. */
    bool continuesSoftRiseRun(bool withoutSounding) const noexcept;

    /** True when estimate p, after a pick of the strum that started the
        sounding note, lies on the octave below that the check found for
        that note's start and the start refused (under the note sounding
        then it only raised the estimate): it is the strum's bass, not a
        pick's thump nor the period the strum's strings share. */
    bool readsRefusedOctave(double p) const noexcept;

    /** True when the start m, an octave or more below the sounding note,
        already shows partials of its own (lowerNoteSounds) on a window since
        the pick long enough to part them from the sounding note's: a run of
        less confident estimates there is the lower note, not a pick's
        thump, and need not wait. */
    bool lowerRunSounds(double m) noexcept;

    /** True when an estimate of confidence c, more than lateEstimateTime after a pick
        with no note sounding, counts towards the run that starts a note
        after uncertainStartTime: a run under way before then starts it
        with its first close estimate after. */
    bool runBeforeUncertainStart(double c, bool late) const noexcept;

    /** Takes estimate p (confidence c) into plainStart; true when a run of
        close estimates after a pick with no note sounding (inRun) has
        reached PlainStart::estimates on p and they read their note plainly:
        the note starts without the rest of the run, nor waiting for
        uncertainStartTime. */
    bool startsPlainly(double p, double c, bool inRun) noexcept;

    /** True when note q, read by a run that overrules a start (see
        StartReview), is no partial or shared period of the note played
        (nor of it and ringing, the note that rang at the pick). */
    bool reviewedNoteSounds(double q, double played, double ringing) noexcept;
    /** The frame's difference at the played note's period over which a
        reading below it may overrule the start. */
    static constexpr double reviewPeriodLost = 0.4;

    /** True while estimate p, read on the sounding note within 30 ms of the
        pick, waits: the same note is not restarted yet. A pick that brought
        the octave above (pickedOctaveAbove) does not wait, nor one read as
        the fast run's next note beside the held one (readsNeighbour). */
    bool waitsAsSameNote(double p) noexcept;

    /** For a note an octave or more below the sounding one: true when the
        newest n samples of the wide ring (240 to octaveCheckSize) hold
        partials of its own (LowerNotePartials::sound) of at least
        ownPartialRatio times the shared ones'. Of ringing (a note still
        ringing under the sounding one or one read without it, or -1),
        neither the partials nor what they leak count. */
    bool lowerNoteSounds(double note, double sounding, int n, double ringing = -1.0) noexcept;
    /** PickedUnder::onlySharedPeriod over the newest octaveCheckSize
        samples of the wide ring. */
    bool onlySharedPeriod(double low, double held, double read) noexcept;

    /** Equal-power weights of the soft, medium and strong layers for a
        dynamics value F (0..1). */
    static void layerWeights(double F, double (&weights)[Bank::numLayers]) noexcept;

    /** The shift (whole octaves plus the octave setting) that brings the
        note o into the bank's range as far as possible. */
    double foldIntoRange(double o) const noexcept;

    // Settings, refreshed by the engine every 32 samples.
    void setGateDb(double v) noexcept { gateDb = v; }
    void setDynamicsAmount(double v) noexcept { dynamicsAmount = v; }
    void setSustain(double v) noexcept { sustain = v; }
    void setAttackMs(double v) noexcept { attackMs = v; }
    void setReleaseMs(double v) noexcept { releaseMs = v; }
    void setGlideMs(double v) noexcept { glideMs = v; }
    void setOctave(int v) noexcept { octave = v; }
    void setBendEnabled(bool v) noexcept { bendEnabled = v; }
    void setExtraVibrato(double v) noexcept { extraVibrato = v; }
    void setRequestedInstrument(int index) noexcept { loader->setRequestedIndex(index); }

    /** Selects the straightforward kernels (library pow, exp and sin on
        every sample) the fast ones are checked against, here and in the
        pitch and onset detectors; tests and benchmarks only. */
    void setReferenceKernels(bool useReference) noexcept;

    BankLoader& getLoader() noexcept { return *loader; }
    const BankLoader& getLoader() const noexcept { return *loader; }
    PitchDetector& getPitchDetector() noexcept { return detector; }
    const PitchDetector& getPitchDetector() const noexcept { return detector; }
    const OnsetDetector& getOnsetDetector() const noexcept { return onset; }
    const NewPartials& getNewPartials() const noexcept { return newPartials; }
    const RisePeriod& getRisePeriod() const noexcept { return risePeriod; }
    /** The note picked over ringing ones the voice last moved to, -1 for none. */
    double getPickedOverNote() const noexcept { return pickedOverNote; }

    /** Tracked frequency (Hz) of every sample of the last block. */
    const double* getTrackedFrequencies() const noexcept { return trackedFrequency.data(); }

    // Display values.
    double getDisplayedNote() const noexcept { return displayedNote; }
    double getConfidenceDisplay() const noexcept { return confidenceDisplay; }
    double getDynamicsDisplay() const noexcept { return dynamicsDisplay; }
    int getVoiceCount() const noexcept { return voiceCount; }
    double getBendDisplay() const noexcept { return bendDisplay; }
    int getLowestNote() const noexcept { return lowestNote; }
    int getHighestNote() const noexcept { return highestNote; }

    // Tracking state, for inspection.
    /** The note played, -1 for none (also from a pick after the sounding
        note was damped until the next note starts). */
    double getCurrentNote() const noexcept { return dampedAtPick ? -1.0 : currentNote; }
    int getCurrentVoice() const noexcept { return currentVoice; }
    const Voice& getVoice(int index) const noexcept { return voices[static_cast<std::size_t>(index)]; }
    double getShift() const noexcept { return shift; }
    bool isGateOpen() const noexcept { return gateOpen; }
    bool isNotePending() const noexcept { return notePending; }
    double getBend() const noexcept { return bend; }
    double getBendTarget() const noexcept { return bendTarget; }
    bool isFollowingBend() const noexcept { return bendFollowing; }

private:
    void processSample(double x, double& outLeft, double& outRight, std::size_t i) noexcept;
    void renderVoices(double& outLeft, double& outRight) noexcept;
    void releaseAll() noexcept;
    /** Forgets the runs of estimates a pick or an opening gate starts afresh. */
    void forgetPickRuns() noexcept;

    /** The tracked frequency's log for this sample: the smoothed one, or
        within attackFollowTime of a picked note's start the estimate itself
        (the readings that cancel the sounding note keep the smoothed one). */
    double trackedLogFrequency() const noexcept;

    /** The note played without its shift, -1 when none plays. */
    double playedNote() const noexcept { return currentNote >= 0.0 ? currentNote - shift : -1.0; }
    /** The estimate while a pick waits and the estimate stays on the note
        sounding before it, -1 otherwise. */
    double estimateOnSounding() const noexcept;
    /** The newest estimate as a note, read at AgreedRise::startConfidence
        or over; -1 otherwise. */
    double heardNote() const noexcept;
    /** The note what rose names: the new partials' note, else their
        newest; -1 for none. */
    double risenNote() const noexcept
    {
        return newPartials.getNote() >= 0.0 ? newPartials.getNote() : newPartials.getNewest();
    }
    /** The note of the rise's period, -1 for none. */
    double risePeriodNote() const noexcept
    {
        return risePeriod.getPeriod() > 0.0 ? notes::frequencyToNote(risePeriod.getFrequency()) : -1.0;
    }

    /** Fills the octave-check windows before the note start and before now
        (Hann-weighted); returns their length, below 240 when too short. */
    /** Analysis samples since the onset, at most octaveCheckSize. */
    double analysedSinceOnset() const noexcept;
    int fillOctaveWindows() noexcept;
    /** The newest n samples of the wide ring (up to octaveCheckSize) under
        the Hann window, into the window after the onset. */
    void fillNewestWindow(int n) noexcept;

    /** Starts the note a pick waits for on the estimate p (confidence c):
        its octave checked, its guards set for the estimates after it.
        startUnderRinging: a run of close estimates started it; recentRun:
        the newest samples read it alone; heldUnder: the estimate the strings
        ringing under a start far over it read (-1 for none); agreedLately:
        the firm agreed reading of this estimate or the one before. */
    void startPickedNote(double p, double c, bool startUnderRinging, bool recentRun, double heldUnder,
                         double agreedLately) noexcept;
    /** Follows the held note on the estimate p (confidence c): moves it
        where the estimates settle away from it, the legato change among
        them, or follows the bend. */
    void followHeldNote(double p, double c) noexcept;

    /** A legato change to a played note, the tracked frequency gliding to
        the estimate p (or, for the correction of a wrong note, set to it). */
    void changeNote(int note, double p, bool correction) noexcept;

    /** Counts the estimate p (of confidence c) towards a note it keeps
        sitting on away from the held one; true when the note moved there. */
    bool movedAway(double p, double c) noexcept;

    /** True when the run of estimates away from the held note (awayCount,
        not an octave or more below it) has reached ringingRun and reads its
        note plainly, begun within a few estimates of the confidence falling
        away, while the fast level is under the slow one: a quieter note
        picked in the held note's release, which moves there without the
        full awayChangeEstimates. */
    bool movesAfterDip() const noexcept;
    bool movesOnReleaseRise(double p) noexcept;
    bool movesOnConfirmedReleaseRise(double c) noexcept;
    bool movesToNeighbourPeriod(double p, double c) noexcept;
    bool inHeldRelease() const noexcept;

    /** True when a reading this many semitones from the held note lies a
        whole tone from it within attackTime of its start, not towards the
        note that sounded at its pick (or continues a run of such readings
        begun then): it counts as away from the note like one further off. */
    bool wholeToneInAttack(int semitones) const noexcept;

    /** Right after a pick under a sounding note: p and c become the
        detector's estimate without that note when it is the better reading
        of the next note (see withoutRingingConfidence). */
    void readWithoutRinging(double& p, double& c) noexcept;

    /** Reads the frame without the ringing note into pulledReading and
        pulledConfidence, once an estimate. */
    void readPull() noexcept;

    /** True when a sure estimate p lies between the note played and the one
        still ringing from its pick, and the frame without the ringing note
        reads the note played (see RingingPull). */
    bool readsRingingPull(double p, double c) noexcept;

    /** Moves a note started on an estimate the ringing note pulled to the
        semitone the frame without that note reads (see RingingPull). */
    void followRingingPull(double p, double c) noexcept;

    /** A p 0.3 to 1.7 semitones from the note still ringing (the sounding
        one under a pick, else the one sounding at the current note's pick,
        or the older of a pair found so before), less confident unless such
        a pair was found: p and c become the estimate without that note when
        it reads a note a tone from it, beyond p. */
    void readPastRinging(double& p, double& c) noexcept;
    /** After a pick under the sounding note, with the note that sounded at
        its pick still ringing too: a p 0.3 to 0.7 semitones from the
        sounding note becomes the estimate without both when that reads the
        semitone beside it, beyond p. Three notes that close pull the
        estimates to a point between them, and without the sounding note
        alone the new one is no clearer than the older note left. */
    void readPastRingingPair(double& p, double& c) noexcept;
    /** Moves the held note to one picked under it that the estimates miss
        (see PickedUnder); once moved, an estimate on the note that rings on
        over it stands for the reading without that note when it reads the
        note played, and for none otherwise, until that reading is lost and
        the note over it plays again. */
    void readPickedUnder(double& p, double& c) noexcept;
    /** Plays note, picked under ringing, which rings on over it. */
    void playPickedUnder(double note, double ringing) noexcept;
    /** Moves to a note picked without a pick over or under the one played
        that what rose names, while the sure estimate reads the period the
        two share (see SharedPeriodRise); a note over p is then held as one
        picked over it. */
    double followSharedPeriodRise(double p) noexcept;
    /** A note picked over ringing ones while the estimate reads one of
        them: the period of what rose plays (see RisePeriod) until it has
        gone, as a note picked over them (PickedOverRelease). */
    void readRisePeriod(double& p, double& c) noexcept;
    /** Within strumTopRead of a later rise of the onset level (a strum's
        later string) early in a note, or of the start of a note picked
        soon after one the estimates moved to without a pick (a strum begun
        under the note before; the start's reading then lies on a whole
        multiple of the top's period): the strum's top is the shortest
        period, above what the estimate reads, whose dip lies under
        strumTopDip and has deepened by strumTopDrop since the note began;
        two such readings in a row move the note there. For strumTopHold
        after, readings on the top's subharmonics while its own dip stays
        deep read the top. */
    void followStrumTop(double& p, double& c) noexcept;
    /** True while the note followStrumTop moved to holds, with no smaller
        rise since: estimates below it do not move it. */
    bool heldAsStrumTop() const noexcept;
    /** A note picked over ringing ones that the newly excited partials read
        while the estimates stay on the note played (ringing on) moves the
        note there; after, estimates on the note it moved from read it. */
    double followPickedOver(double p) noexcept;
    /** Moves to a note both readings of what rose name over the estimate p,
        and holds it over the note it moved from until it has gone, as a note
        picked over that one (PickedOverRelease). */
    double followAgreedRise(double p) noexcept;
    /** Moves to a note two octaves over the estimate p (the note played)
        that the rise's period reads, and holds it as followPickedOver does. */
    double followDoubleOctaveRise(double p) noexcept;
    /** Moves a note just started to the semitone beside it that both
        readings of what rose name, the estimate p leaning there. */
    double followNeighbourRise(double p) noexcept;
    /** True when both readings of what rose clearly name m, a note an
        octave or more below the sounding one, since the pick. */
    bool risenBelowSounding(double m) const noexcept;
    /** True when n, where a reading of what rose would move the note,
        lies on a harmonic of the note this pick started, right after the
        pick, while the detector's estimate and the rise's period read the
        note started (see StartHarmonic): the note keeps its octave. */
    bool onHarmonicOfStart(double n) noexcept;
    /** True when n lies on a harmonic of a note just started that the
        detector reads surely as a new reading (StartHarmonic::onSureReading);
        risenAtStart: a later rise the start waited for is no string of a
        strum come in since. */
    bool onHarmonicOfSureReading(double n, bool risenAtStart = false) noexcept;
    /** Moves to the melody note top read over the estimate p and returns
        it; a top taken over the strings of a strum (the lower of p and the
        note played) while its pick waits answers that pick and holds
        (HeldTop). */
    double moveToTop(double top, double p) noexcept;
    /** Moves the top held down to the melody's next note (HeldTop::stepDown). */
    double followTopStepDown(double p) noexcept;
    /** Moves to a strum's top that the reading of what rose names while
        the strum's pick waits, and holds it (HeldTop::readTop). */
    double followTopRead(double p) noexcept;

    /** The note of f, or of 2 to 4 times f, that lies interval semitones
        (within 0.3) from the note from, on the side of an estimate offset
        semitones from it and beyond that estimate; -1 for none. */
    double stepBeyond(double f, double from, double offset, double interval) const noexcept;
    /** True when the estimate without the sounding note, q of confidence
        other, reads another note (not the one the sounding note replaced)
        as clearly as one sounding alone: read on the sounding note after a
        pick, the plain estimate is that note ringing over a quieter new
        one. */
    bool readsClearlyWithoutRinging(double q, double other) const noexcept;

    /** True when a note sounds, started over dampedWindow ago, and the
        fast onset level fell to dampedFall of the slow one within that
        window: the string was damped. */
    bool dampedBeforeRise() const noexcept;

    /** The level rising again after the sounding note was damped
        (dampedBeforeRise) is a pick: that note's voice is released and no
        note is played until the next one starts. The tracking still takes
        the damped note for the one ringing under the pick, for its tail
        does. */
    void releaseDampedNote() noexcept;

    /** True when the note low lies on a whole multiple of the period of
        both the note and the one picked before it (which may still ring). */
    bool onCommonPeriod(double low, double note) const noexcept;

    /** True when the frame stops repeating at the sounding note's period
        after it held it (see periodHeld), outside the window of a smaller
        rise unless the period came to hold after that rise: on a
        compressed sound the next pick of a run may show only so. */
    bool periodGaveWay() noexcept;
    /** The detector's last difference function near the lag of frequency
        (Hz), its least value a lag below to two above; 1 out of range. */
    double frameDifferenceAt(double frequency) const noexcept;

    /** Whether the last smaller rise can start a note this many semitones
        from the sounding one: one seen only in the period cannot start a
        note an octave or more below. */
    bool riseCanStart(double fromSounding) const noexcept;

    /** True when a note picked under the sounding one lies a run's step
        from it (0.7 to maximumRunStep semitones): it starts as read, since
        the octave check cannot tell its harmonics from the sounding note's. */
    bool nextInRun(double p) const noexcept;

    /** The close estimates a run needs to start its note, the newest p of
        confidence c: fewer after a smaller rise, or after a pick when read in
        tune, while the held note sounds alone or was damped (see
        SingleNoteRun). */
    int runNeeded(bool afterSoftRise, double p, double c) const noexcept;

    /** True when the run after a smaller rise that estimate p completes,
        estimates long, the estimate before it before, starts its note at
        once rather than after the pick's first estimates (see RiseRunStart). */
    bool riseRunStartsAtOnce(double p, double before, int estimates) const noexcept;
    /** True when estimate p beside the sounding note is that note read with
        the one still ringing (see RingingPull::pulledOffHeld). */
    bool pulledOffSounding(double p) const noexcept;
    /** True when note n lies on an octave of the ringing note while what
        rose names the note played. */
    bool ringingOctaveUnderRisen(double n, double played) const noexcept;

    /** Whether estimate p, read after a smaller rise and after the estimate
        previous (-1 for none), reads a semitone rather than a passage
        between two notes: within onSemitone of it, or, for the next note of
        a run, within settlingRunStep of it and no further off than previous was
        (its attack starts sharp or flat and settles), or when it reads the
        fast run's next note beside the held one (see readsNeighbour). */
    bool onSemitoneAfterRise(double p, double previous) const noexcept;

    /** Samples from the smaller rise to a pick reported now, when the ratio
        stayed above softRiseRatio since, the rise came slowRiseLead to lateEstimateTime
        before and no note is pending: the pick is timed from that rise.
        Else 0. */
    double pickRiseLead(bool softRisen) const noexcept;

    /** Takes the last smaller rise as a pick: the note is pending from it
        on. True when more than lateEstimateTime has passed since. */
    bool pickAtSoftRise() noexcept;

    /** Counts the estimate p (confidence c) towards the picked note's own
        octave while its first estimates all read it. */
    void countOwnOctave(double p, double c) noexcept;

    /** True when the held note keeps its octave against estimates this many
        semitones from it: it started on its own reading, its first
        awayChangeEstimates estimates read it, the level has not risen by a
        smaller rise since, and the offset lies on a multiple of its period
        below it, or an octave or two above it once sure estimates read it below. */
    bool keepsOwnOctave(double offset) noexcept;

    /** A correction of the start to the note the estimates p read, counted
        as read on its own octave from there. */
    void moveToOwnOctave(double p) noexcept;

    /** Moves a note started as read far below the sounding one to three
        times its frequency when, soon after its start, confident estimates
        read it there (off the sounding note's octaves): the new note was
        read on three times its period. True when it moved. */
    bool confirmsThirdPeriod(double p, double c) noexcept;
    /** Takes a start as a third period once the estimates after it read the
        note above as those before it would have (see confirmsThirdPeriod). */
    void watchThirdPeriodAfterStart(double p, double c) noexcept;

    /** Moves a note started as read far below the sounding one, on a whole
        multiple of that note's period, to the note estimates of at least
        ringingConfidence read soon after its start a run's step (0.7 to
        maximumRunStep semitones) from the note it replaced, or whole octaves
        from such a note (taken on the octave of that step): the start was
        that note's period, read as the next note of a run came in. True
        when it moved. */
    bool confirmsRunStepAfterLowStart(double p, double c) noexcept;

    /** Moves a note the octave check started an octave below its estimate,
        with no note sounding, back to that estimate when, soon after its
        start, confident estimates keep reading it there. True when it
        moved. */
    bool confirmsLoweredStart(double p, double c) noexcept;

    /** Whether an estimate reads the note a start was put an octave below:
        its semitone, or, for a start read between two semitones (a
        distorted attack reads flat or sharp), the other semitone that
        reading lies towards. */
    bool readsLoweredNote(double p) const noexcept;

    /** Moves a note whose start refused the octave below that the check
        found (another note sounded then) down to it once awayChangeEstimates
        estimates have read it there, unless that octave is the note that
        sounded or the note's own first estimates all read it. True when it
        moved. */
    bool confirmsRefusedOctave(double p, double c) noexcept;

    /** Moves a note started as read to the octave below when, soon after its
        start, confident estimates read it there (off the ringing note's
        octaves): the start was read on the new note's second partial. True
        when it moved. */
    bool confirmsOctaveBelowStart(double p, double c) noexcept;
    /** Moves a start read less surely an octave under the note picked up
        to that note (see LowOctaveStart). True when it moved. */
    bool confirmsLowOctaveStart(double p, double c) noexcept;

    /** Moves a note that a run of close estimates started on an estimate
        near the border between two semitones (see borderStep) to the other
        one when the next estimate reads that one: each of the run's
        estimates lies within half a semitone of the one before, so it can
        drift across the border. True when it moved. */
    bool confirmsOtherSideOfBorder(double p) noexcept;
    /** Moves a note that started leaning towards the next semitone, or
        that crossed the border to it, on to the next semitone that way once
        borderRiseEstimates steady estimates there come in its attack time
        (an attack whose pitch still rises). True when it moved. */
    bool confirmsRiseAfterBorder(double p, double c) noexcept;

    /** Moves a note started as read far below the sounding one to the note
        a run of ringingRun close estimates of at least ringingConfidence
        reads above it within attackTime of its start, off its octaves, its
        third partial and the note that rang at its pick: the start was the
        period the strum's strings share. True when it moved. */
    bool confirmsRunAfterLowStart(double p, double c) noexcept;

    /** True when the note read offset semitones below the played one (on a
        multiple of its period) rings on as the played note falls away (see
        LowerNoteTakesOver). */
    bool lowerNoteTakesOver(double offset) const noexcept;

    /** True when a held note that awayChangeEstimates confident estimates
        read on itself since its start, in a row or not (a stray reading
        between them says nothing of the note), is now read on its third or
        on one of its fifth to eighth partials (offset semitones above it)
        with no smaller rise since, unless its own first two partials were
        found gone from under such a reading within thinningTime of its
        start (see ownPartialsUnder), or, on its third, the energy there
        grew since its attack (see HeldPartialGrowth). */
    bool partialOfHeldNote(double offset) noexcept;

    /** True when the newest octaveCheckSize samples of the wide ring hold at
        the played note's first two partials at least ownPartialRatio of the
        energy at the partial offset semitones above it. */
    bool ownPartialsUnder(double offset) noexcept;

    /** True when estimate p was read without the sounding note and lies on
        the note that sounded at its pick or one of its octaves, after a
        smaller rise of the level (not of the period): that note rings on,
        and the rise is the two beating, not a pick of it. */
    bool ringingNoteBeats(double p) const noexcept;

    /** True when estimate p lies on the note the played one replaced, that
        note and the played one beating since before the last smaller rise
        (RingingPairBeat): the rise is no pick of it. */
    bool ringingPairBeats(double p) const noexcept;

    /** True when estimate p lies on the note that sounded at the current
        note's pick or on one of its octaves. */
    bool onRingingNoteOctaves(double p) const noexcept;

    /** The note the detector reads without the sounding one, of at least
        withoutRingingConfidence, else -1. */
    double readClearlyBesideSounding() noexcept;
    /** True when estimate p reads the louder note the held one was read
        clearly without at its start (readsClearlyWithoutRinging), or its
        octave: that note rings on over it, so its readings neither move the
        held note nor take a smaller rise for a pick of it. */
    bool ringsOverHeldNote(double p) const noexcept;

    std::unique_ptr<BankLoader> loader = std::make_unique<BankLoader>();
    PitchDetector detector;
    NewPartials newPartials;
    /** The same reading under a window falling over the newest quarter of
        the frame: the rise period reads a note picked over ringing ones
        from it sooner. */
    NewPartials quickPartials{NewPartials::frameSize / 4};
    int newPartialsCounter = 0;
    RisePeriod risePeriod;
    AgreedRise agreedRise;
    SteadyTop steadyTop;
    FadingTop fadingTop; ///< the top steadyTop took, until it proves a string
    TopOverBass topOverBass;
    DoubleOctaveRise doubleOctaveRise;
    NeighbourRise neighbourRise;
    HeldTop heldTop;
    ReleaseRise releaseRise;
    double pickedOverNote = -1.0;        ///< the note followPickedOver moved to (fine), -1 for none
    double pickedOverFrom = -1.0;        ///< and the ringing note it moved from
    PickedOverRelease pickedOverRelease; ///< whether the note it moved to has gone
    OctaveRepeat octaveRepeat;           ///< the frame at the estimate's octave, for a note picked over it
    PickedOverRelease agreedRelease;     ///< whether the note followAgreedRise moved to has gone
    PickedOverRelease risePeriodRelease; ///< whether the note the rise's period read has gone
    PickedUnder pickedUnder;             ///< a note picked under the held one without a rise
    double pickedUnderNote = -1.0;       ///< the note it moved to, -1 for none
    double pickedUnderFrom = -1.0;       ///< and the note that rings on over it
    SharedPeriodRise sharedPeriodRise;   ///< a soft pick on the period shared with the ringing note

    // Block state.
    const Bank* bank = nullptr; ///< the bank of the running block
    std::uint64_t bankSeenSerial = 0;
    double bankRate = 44100.0;
    double bankGain = 1.0;
    double dynamicRange = 26.0;
    double frequencyCoefficient = 0.0;
    std::vector<double> trackedFrequency;

    // A strum's top (see followStrumTop).
    static constexpr double strumTopRise = 6.0;       ///< dB of a later rise of the onset level
    static constexpr double strumTopRead = 0.04;      ///< seconds after it the top is looked for
    static constexpr double strumTopStartWait = 0.04; ///< seconds from a later string's pick to its start
    static constexpr double strumTopWindow = 0.12;    ///< seconds after the note's start
    static constexpr double strumTopDip = 0.5;
    static constexpr double strumTopDrop = 0.4;
    static constexpr double strumTopHold = 0.25;
    std::vector<double> startDifference; ///< the detector's difference when the note began
    bool startDifferenceSet = false;
    double sinceLaterRise = std::numeric_limits<double>::infinity(); ///< samples
    bool strumTopAfterPick = false;                                  ///< the later string was a pick of its own
    double strumTop = -1.0;                                          ///< the last reading of the top
    int strumTopCount = 0;                                           ///< such readings in a row
    double strumTopNote = -1.0;                                      ///< the played note moved to a strum's top

    double sampleRate = 48000.0;
    int lowestNote = 55;
    int highestNote = 100;
    std::array<Voice, numVoices> voices{};
    int currentVoice = -1;
    double currentNote = -1.0;
    double displayedNote = -1.0;
    double dynamics = 0.0;
    double dynamicsDisplay = 0.0;
    double dynamicsCoefficient = 0.0;
    double peakDb = -100.0;
    double floorDb = -30.0;
    double vibratoPhase = 0.0;
    int voiceCount = 0;

    // Settings.
    double gateDb = -50.0;
    double dynamicsAmount = 0.5;
    double sustain = 0.7;
    double attackMs = 40.0;
    double releaseMs = 320.0;
    double glideMs = 50.0;
    double extraVibrato = 0.0;
    int octave = 0;
    bool bendEnabled = true;

    // Tracking.
    LevelFollower level;
    double levelDb = -180.0;
    OnsetDetector onset;
    bool gateOpen = false;
    bool notePending = false;
    double closeCounter = 0.0;
    double sinceOnset = 0.0;
    double sinceNote = 0.0;
    bool followsAttack = false; ///< the note was picked, not reached legato
    double attackFrom = -1.0;   ///< the note that pick replaced, -1 for a re-pick
    int noteStart = 0;
    double shift = 0.0;

    std::array<double, 5> recent{};
    int recentIndex = 0;
    int recentCount = 0;
    double lastEstimate = -1.0;
    int stableCount = 0;

    std::array<double, 9> medianRing{};
    int medianIndex = 0;
    int medianCount = 0;
    std::array<double, 4> medianHistory{};
    int historyIndex = 0;
    int legatoCandidate = -1;
    int legatoCount = 0;
    double awayOffset = 0.0; ///< semitones from the note
    int awayCount = 0;       ///< consecutive estimates that far off the note
    bool awayNamed = false;  ///< what rose named that note during the run (see GuardRelease)
    double ringingEstimate = -1.0;
    double ringingBefore = -1.0;   ///< the estimate before it in its run, -1 for none
    int ringingCount = 0;          ///< close estimates of a pick under a ringing note
    int ringingSkipped = 0;        ///< readings of that note in a row inside such a run
    int leadCount = 0;             ///< close estimates under the floor in a row so far, -1 once one did not rise
    int risingCount = 0;           ///< close estimates there in a row, each more confident than the one before
    double recentBelow = -1.0;     ///< last reading of recentRunBelow, -1 for none
    int recentBelowCount = 0;      ///< its close readings in a row
    double recentBelowMean = -1.0; ///< the mean of its last two readings when close
    PlainStart plainStart;         ///< the newest estimates, for a note read plainly
    EarlyRun earlyRun;             ///< a pick's first estimates, before they count
    RunGaps runGaps;               ///< the estimates such a run passed over
    RunOverPick runOverPick;       ///< a run under way when a smaller rise is taken as a pick
    SingleNoteRun singleNoteRun;   ///< the held note's sure readings, for a fast run's next note
    bool readsNeighbour = false;   ///< the estimate reads the fast run's next note beside the held one
    double movedBy = 0.0;          ///< semitones of the last change of note without a pick
    double movedFrom = -1.0;       ///< the note that change left, -1 for none
    LowOctaveStart lowOctaveStart; ///< a start read less surely an octave low
    ThirdPeriodBefore thirdBefore; ///< the estimates since the pick, for a start on a third period
    NamedRun namedRun;             ///< less confident estimates on what rose, away from the sounding note
    RingingPull ringingPull;       ///< readings without the ringing note beside the note played
    RingingRepick ringingRepick;   ///< a rise refused as a beat, revisited

    NeighbourPeriodRun neighbourPeriodRun; ///< a run on the semitone beside the held note, on its period
    PeriodGoneBelow periodGoneBelow;       ///< a sure run an octave or two below, the played note's period gone
    OwnOctaveHeld ownOctaveHeld;           ///< the readings below the own-octave guard kept off
    HeldPartialGrowth heldThird;           ///< the energy at the held note's third partial since its attack
    ReadingOwnPartials readingOwnPartials; ///< whether a sure reading's own partials rose with the pick
    SureReading sureReading;               ///< the detector's own sure, new reading
    bool startedAnew = false;              ///< the played note started as another one than the note before
    static constexpr int heldHistorySize = 64;
    std::array<double, heldHistorySize> heldHistory{}; ///< the note played at each of the last estimates, -1 for none
    long long heldCount = 0;                           ///< estimates so recorded
    long long estimatesTracked = 0;                    ///< estimates read while the gate was open

    double estimateBefore = -1.0;  ///< the estimate before, as the runs an octave below saw it
    double confidenceBefore = 0.0; ///< its confidence
    bool readComingIn = false;     ///< the estimate read as a note coming in (see trackNote)
    bool readSettled = false;      ///< the estimate within a settled step of the one before
    double previousDeviation = 0.0;
    int ownOctaveRun = -1;           ///< first estimates of a picked note that read it, -1 once one did not
    double ownOctaveDb = 0.0;        ///< level when they had all read it
    bool readBelowOwnOctave = false; ///< sure estimates put that note on a multiple of its period since
    bool raisedOverSounding = false; ///< the note started an octave above the sounding one
    bool startedNearPick = false;    ///< the note started within pickedOverWait of a pick
    double agreedAtEstimate = -1.0;  ///< the fresh firm agreed reading at this estimate, -1 for none
    double agreedBefore = -1.0;      ///< that of the estimate before, -1 for none
    double heardBefore = -1.0;       ///< the estimate before as a note, read at AgreedRise::startConfidence, else -1
    CheckedRaise checkedRaise;       ///< whether the octave check alone raised it there
    bool keepsOctaveBelow = false;   ///< the note was raised to the pick's first run
    double refusedBelow = -1.0;      ///< the octave below the check found for the note's start, -1 for none
    int refusedCount = 0;            ///< estimates on that octave since the start
    PickRun pickRun;                 ///< the pick's first run: a start an octave or two below it is its note
    double pickToStart = std::numeric_limits<double>::infinity(); ///< samples from the note's pick to its start
    double heldAgainst = -1.0;                                    ///< note below whose readings it kept its octave
    int heldAgainstCount = 0;                                     ///< those in a row, latched at awayChangeEstimates
    bool movedDown = false;         ///< the note came by a legato change down from the one before
    double heardRunEstimate = -1.0; ///< first estimate of a run heard while a note sounds, before a pick
    int heardRunCount = 0;          ///< close estimates in that run so far
    double heardRun = -1.0;         ///< the first such run that was long enough, -1 for none
    double heardRunAge = 0.0;       ///< when it was, on sinceNote's clock (moved back at its restarts)
    double softRiseAge = std::numeric_limits<double>::infinity(); ///< samples since a smaller rise
    int softRiseIndex = 0;                                        ///< write index of the rings at that rise
    bool softRising = false;                                      ///< the levels are above the smaller rise
    double riseValley = std::numeric_limits<double>::infinity();  ///< lowest fast/slow ratio since the last rise
    bool valleyRising = false;                                    ///< the ratio is above the rise from that point
    bool periodRise = false;                                      ///< the last smaller rise was seen in the period only
    double ringingNote = -1.0;     ///< the note that sounded when the current one was picked
    bool ringingPulled = false;    ///< the estimate is the played note and the ringing one together
    bool riseNamedStart = false;   ///< the note started where what rose named it, beside the estimate
    double raisedOver = -1.0;      ///< the sure estimate a start took the octave over, while that note plays
    double pulledReading = -1.0;   ///< the played note as read without the ringing one
    double pulledConfidence = 0.0; ///< its confidence
    bool pullRead = false;         ///< this estimate read without the ringing one
    double replacedNote = -1.0;    ///< the other note the current one's pick replaced, -1 after a correction
    double periodNote = -1.0;      ///< the note whose period is watched
    double pairedRinging = -1.0;   ///< the older of two ringing notes read between them
    int periodHeldCount = 0;       ///< estimates the sounding period held since it last gave way
    GuardRelease guardRelease;     ///< whether the played note still sounds against the guards
    LongSelfRead longSelfRead;     ///< whether the played note was read on itself for long
    StartReview startReview;       ///< whether the last pick started the note picked
    bool heldAfterRise = false;    ///< the period came to hold after the last smaller rise
    double fallRatio = 1.0;        ///< lowest fast/slow ratio within dampedWindow, since the note's first dampedWindow
    double fallAge = 0.0;          ///< samples since it
    bool dampedAtPick = false;     ///< releaseDampedNote released the sounding note, until the next start

    double thirdPeriodFrom = -1.0; ///< a start read far below the sounding note or on a third period, until confirmed
    int thirdPeriodCount = 0;      ///< estimates in a row on three times its frequency
    bool thirdPeriodAbove = false; ///< the note above was read since the pick too
    bool thirdPeriodAboveOnce = false; ///< it was read at least once then
    double thirdLater = -1.0;          ///< a start read as itself without the note above before it
    int runStepCount = 0;              ///< estimates in a row a run's step from the note it replaced
    double runStepEstimate = -1.0;     ///< the last of them
    int onItselfCount = 0;             ///< confident estimates on the held note since its start
    bool ownPartialsLost = false;      ///< the held note's first partials were gone soon after its start

    double lowStart = -1.0;            ///< that start again, while a run above it can still move it
    int lowStartRunCount = 0;          ///< close estimates in a row above it
    double lowStartRunEstimate = -1.0; ///< the last of them
    RiseOverLowStart riseOverLowStart; ///< a note the agreed rise took over that start

    bool waitedAsSameNote = false; ///< the last estimate waited as the sounding note after a pick

    RisingRun risingRun;           ///< a run under the sounding note reading more clearly with each estimate
    RisingRun risingAfterRise;     ///< such a run after a smaller rise
    ReadBeforeRise readBeforeRise; ///< the notes the estimates read before that rise
    bool risingStart = false;      ///< the estimate now starts the note one short of ringingRun

    double loweredFrom = -1.0;        ///< the estimate a start was put an octave below, until confirmed
    double loweredRead = -1.0;        ///< that estimate as read
    int loweredCount = 0;             ///< confident estimates in a row on it
    double readAbove = -1.0;          ///< a start as read, until read an octave below or too old
    int belowCount = 0;               ///< confident estimates in a row an octave below it
    double borderStart = -1.0;        ///< a run's start on the border, until the next estimate
    double borderRise = -1.0;         ///< a leaning start, or the note a border start moved to, in its attack
    double borderRiseStep = 0.0;      ///< the way it moved (+1 or -1 semitone)
    int borderRiseCount = 0;          ///< estimates in a row on the next semitone that way
    double borderRiseLast = -1.0;     ///< the estimate before
    bool readClearlyWithout = false;  ///< the estimate was read clearly without the sounding note
    bool readWithoutSounding = false; ///< the estimate was read without the sounding note
    double ringsOver = -1.0;          ///< the note the held one was so read without at its start, -1 for none

    bool bendFollowing = false;
    double bendTarget = 0.0;
    double bend = 0.0;
    double bendCoefficient = 0.0;
    double bendDisplay = 0.0;
    double confidenceDisplay = 0.0;
    double targetLogFrequency;
    bool targetSure = false; ///< the target is an estimate of at least attackSureConfidence
    double logFrequency;

    bool referenceKernels = false;

    /** 2^(-(note + tune / 100) / 12) of a recording. */
    struct RecordingStep
    {
        std::int32_t note = -1;
        double tune = 0.0;
        double factor = 1.0;
    };
    std::array<std::array<RecordingStep, Bank::numLayers>, numVoices> recordingSteps{};

    double expInput = 0.0; ///< the last logFrequency and its exponential
    double expOutput = 1.0;

    std::array<double, octaveCheckSize> beforeOnset{};
    std::array<double, octaveCheckSize> afterOnset{};
    std::array<double, octaveCheckSize> hann{};
    std::array<double, octaveCheckSize> readingHann{}; ///< the window of energyAtNote, filled at its first call
    std::array<double, octaveCheckSize> readingWindow{};
};

} // namespace quarnorvel

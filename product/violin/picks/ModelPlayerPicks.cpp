// The start of a picked note: the note tracker counts each estimate
// towards the runs that start a note and starts the note a pick waits for.

#include "product/violin/ModelPlayer.h"

#include "product/violin/octave/HalfPeriodStart.h"
#include "product/violin/picks/PartialsRun.h"
#include "product/violin/picks/RiseNamedStart.h"
#include "product/violin/picks/StoppedNeighbourRun.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarnorvel
{

using namespace notes;

bool ModelPlayer::waitsAsSameNote(double p) noexcept
{
    const double fromSounding = p - (currentNote - shift);

    if (currentNote < 0.0 || std::abs(fromSounding) >= 0.7 || sinceOnset >= 0.03 * sampleRate || readsNeighbour)
        return false;

    // A note an octave above the sounding one is read on the sounding note
    // itself (its harmonics are the sounding note's even ones): when the
    // pick's new energy lies there only, it is not the same note, and it
    // starts at once. An estimate on its way to the next semitone is not
    // read on the sounding note.
    return std::abs(fromSounding) >= 0.3 || !pickedOctaveAbove(p);
}

void ModelPlayer::trackNote(double p, double c, bool late) noexcept
{
    const double fs = sampleRate;
    waitedAsSameNote = false;
    risingStart = false;
    // The agreed reading belongs to this estimate alone; a start reads the
    // one of the estimate before too.
    const double agreed = agreedAtEstimate;
    const double agreedLately = agreed >= 0.0 ? agreed : agreedBefore;
    agreedBefore = agreed;
    agreedAtEstimate = -1.0;
    double heldUnder = -1.0;

    // A rise refused as a beat, after which the ringing note's own partials
    // rose clearly: that note was struck again, and the rise stands.
    if (ringingRepick.waiting() && !notePending && currentNote >= 0.0 && ringingNote >= 0.0 &&
        softRiseAge >= softRiseWindow * fs)
    {
        const double played = playedNote();
        const double at = ringingRepick.revisit(
            sinceNote, softRiseWindow * fs, newPartials.tookSpectra(), newPartials.ringRise(ringingNote, played, 4),
            quickPartials.tookSpectra(), quickPartials.ringRise(ringingNote, played, 4));

        if (at >= 0.0)
            softRiseAge = sinceNote - at;
    }

    // A run's next note sounds alone once its own period holds the frame.
    if (!notePending && currentNote >= 0.0 && singleNoteRun.watchesPeriod())
        singleNoteRun.watchPeriod(frameDifferenceAt(noteToFrequency(playedNote())));

    const double named = NeighbourRise::clearReading(newPartials, risePeriod);
    startReview.watch(p, c, notePending, named >= 0.0 ? named : newPartials.getNewest());
    watchThirdPeriodAfterStart(p, c);
    thirdBefore.watch(p, c);

    // While a pick waits, or after a smaller rise, readings leaning past the
    // midway to the note beside a fast run's held note read that note.
    const double namedNew = newPartials.getNewShare() >= SingleNoteRun::namedShare ? newPartials.getNote() : -1.0;
    const bool waits = notePending ? late : softRiseAge < softRiseWindow * fs;
    readsNeighbour =
        singleNoteRun.readsNeighbour(p, playedNote(), sinceNote / fs, ringingNote, namedNew, notePending) && waits &&
        !bendFollowing;

    if (movesOnConfirmedReleaseRise(c) || movesToNeighbourPeriod(p, c))
        return;

    countOwnOctave(p, c);

    if (confirmsLowOctaveStart(p, c) || confirmsThirdPeriod(p, c) || confirmsRunStepAfterLowStart(p, c) ||
        confirmsLoweredStart(p, c) || confirmsOctaveBelowStart(p, c) || confirmsRefusedOctave(p, c) ||
        confirmsOtherSideOfBorder(p) || confirmsRiseAfterBorder(p, c) || confirmsRunAfterLowStart(p, c))
        return;

    // The previous note ringing under a new pick lowers the confidence of
    // every estimate of the new note: a longer run of close estimates away
    // from the sounding note (and not on one of its octaves, where the
    // ringing note itself can be read) starts it instead. A run one octave
    // below it counts too: whether that lower note really sounds, the start
    // checks on its partials.
    const double fromSounding = p - (currentNote - shift);
    const bool awayFromSounding = (fromOctaves(fromSounding) >= 0.7 || readsNeighbour) && !pulledOffSounding(p);
    const int early = earlyLead(p, c, late, awayFromSounding);
    // Near a note that has stopped, less confident estimates count too.
    const bool underRinging =
        notePending && late && currentNote >= 0.0 &&
        c >= StoppedNeighbourRun::least(fromSounding, detector.getDifference(),
                                        detector.getAnalysisRate() / noteToFrequency(currentNote - shift),
                                        ringingConfidence) &&
        (awayFromSounding || onOctaveBelow(fromSounding));
    // Nothing sounds and the estimates after a pick stay less confident.
    const bool uncertain =
        notePending && currentNote < 0.0 && c >= ringingConfidence && sinceOnset > uncertainStartTime * fs;
    // Its run may be under way before then.
    const bool uncertainEarly = !uncertain && runBeforeUncertainStart(c, late);
    // The same run on another semitone after a smaller rise is the pick the
    // level rule missed (see below for two confident estimates).
    const bool afterSoftRise = !notePending && currentNote >= 0.0 && !bendFollowing && c >= ringingConfidence &&
                               softRiseAge < softRiseWindow * fs && awayFromSounding &&
                               onSemitoneAfterRise(p, ringingCount > 0 ? ringingEstimate : -1.0) &&
                               riseCanStart(fromSounding) && !ringsOverHeldNote(p) && !ringingNoteBeats(p) &&
                               !heldTop.holds(p, c, currentNote - shift) && !ringingPairBeats(p);
    const bool octaveUnder = late && onOctaveBelow(fromSounding);
    const int lead = runLeadBelowFloor(p, c, octaveUnder);
    const int rising = countRisingBelow(p, c, octaveUnder);
    const bool awayRun = underRinging && awayFromSounding && std::abs(fromSounding) < octaveBelow;
    risingRun.add(p, c, awayRun);
    // So does one after a smaller rise (a note the level rule missed).
    const bool runAfterRise = afterSoftRise && std::abs(fromSounding) < octaveBelow;
    risingAfterRise.add(p, c, runAfterRise);
    const bool recentBelowRun = recentRunBelow(p, c, octaveUnder);
    // Read more surely than the estimate before, on its semitone or settling
    // onto it from there: a note coming in (see runNeeded).
    const double readBefore = estimateBefore;
    readComingIn = c > confidenceBefore && onSemitoneAfterRise(p, estimateBefore);
    readSettled = SingleNoteRun::settledAfterPick(p, estimateBefore);
    estimateBefore = p;
    confidenceBefore = c;
    const bool plainEarly = startsPlainly(p, c, uncertain || uncertainEarly);
    // One in the attack of the note played is left to that note's own
    // start checks.
    const bool runMayStart = currentNote >= 0.0 && !bendFollowing && (late || !notePending) &&
                             sinceNote >= attackTime * fs && awayFromSounding && riseCanStart(fromSounding) &&
                             !ringsOverHeldNote(p);
    const bool namedStart = namedRun.add(p, c, runMayStart, NamedRun::names(newPartials, p), playedNote(), sinceNote,
                                         detector.getWriteIndex());
    bool startUnderRinging = false;
    // A run that a pick from a smaller rise catches up with goes on over it
    // (not an octave or more below, where two notes share a period).
    const bool carriable = c >= ringingConfidence && awayFromSounding && fromSounding > -octaveBelow;
    const int carried = runOverPick.carry(p, notePending && !late && carriable);
    runOverPick.watch(p, !notePending && currentNote >= 0.0 && carriable);
    noteHeardRun(p, c, awayFromSounding);
    notePickRun(p, awayFromSounding);

    // After a pick, a confident estimate inside such a run counts towards it
    // as well: it must not start the run over. Nor must the ringing note's
    // own readings between the run's estimates. After a smaller rise, one
    // read without the sounding note counts so too, and so does any inside a
    // run already begun.
    if (ringingReadInRun(p, c))
    {
        ++ringingSkipped;
    }
    else if (runGaps.passes(p, c, ringingEstimate, notePending && late ? ringingCount : 0, ringingConfidence,
                            namesRun(ringingEstimate), currentNote < 0.0))
    {
        // A strum's strings joining under a run on what rose, or a dip in
        // a run picked over nothing: passed over.
    }
    else if (c < 0.86 || underRinging ||
             (afterSoftRise && (ringingCount > 0 || continuesSoftRiseRun(readWithoutSounding))) || uncertain ||
             uncertainEarly || carried > 0)
    {
        ringingSkipped = 0;
        const bool counts = underRinging || afterSoftRise || uncertain || uncertainEarly;
        const bool continues = ringingCount > 0 && std::abs(p - ringingEstimate) < 0.5;
        const int fromBelow =
            notePending && late ? RunGaps::takenFromBelow(p, ringingEstimate, ringingCount, namesRun(p)) : 0;
        ringingCount = counts ? (continues ? ringingCount + 1 : 1 + std::max({lead, early, fromBelow})) : 0;
        ringingBefore = continues ? ringingEstimate : -1.0;
        ringingEstimate = p;

        // A run carried over a pick from a smaller rise goes on at once.
        if (carried > 0)
            ringingCount = carried;

        if (!(counts && continues))
            runGaps.reset();
    }
    else
    {
        ringingSkipped = 0;
        ringingCount = 0;
        runGaps.reset();
    }

    // The newest samples already hold the lower note alone: the run is
    // complete, on those samples' readings (the ringing note still pulls the
    // frame's estimate towards it).
    const bool recentRun = underRinging && recentBelowRun;

    if (recentRun)
    {
        ringingCount = std::max(ringingCount, ringingRun);
        p = recentBelowMean;
    }

    if (c < 0.86)
    {
        stableCount = 0;

        // A held note's less confident estimates count towards moving it too:
        // a note ringing under the next one keeps them low.
        if (!notePending && currentNote >= 0.0 && c >= ringingConfidence)
            movedAway(p, c);

        // A run one short whose estimates each read more clearly starts its
        // note, unless the partials that came in read another note clearly
        // (after a smaller rise, nor when the estimates read it before the
        // rise: a string ringing on under the note picked).
        risingStart = ((awayRun && risingRun.startsShort(ringingCount, ringingRun)) ||
                       (runAfterRise && risingAfterRise.startsShort(ringingCount, ringingRun) &&
                        !readBeforeRise.readBefore(p))) &&
                      !PartialsRun::namesOther(newPartials, p);

        // Both readings of what rose name the note this estimate reads: the
        // waiting pick starts on it.
        const bool onAgreed = notePending && late && AgreedRise::startsWaitingPick(agreed, p, c, playedNote());
        // So does the note heard over the strings struck with it, off the
        // sounding note's octaves.
        const double heard = agreedRise.getHeardReading();
        const bool onHeard =
            !onAgreed && heard >= 0.0 && notePending && late && c >= AgreedRise::startConfidence &&
            (playedNote() < 0.0 || notes::fromOctaves(heard - playedNote()) >= AgreedRise::offSounding);
        const bool agreedStart = onAgreed || onHeard;

        if (ringingCount < runNeeded(afterSoftRise, p, c) &&
            !(underRinging && shortRunBelowStarts(ringingCount, rising, p)) && !risingStart && !plainEarly &&
            !agreedRunStarts(underRinging, p) && !namedStart && !agreedStart)
            return;

        if (agreedStart)
        {
            const double q = onHeard ? heard : agreed;

            // Started far over its estimate, the strings ringing under it
            // read as that note for a while.
            if (q >= p + AgreedRise::topStep)
                heldUnder = p;

            p = q;
        }

        // The run stays complete: its next close estimate after
        // uncertainStartTime starts the note.
        if (uncertainEarly && !plainEarly)
        {
            ringingCount = ringingRun - 1;
            return;
        }

        // A run complete after a smaller rise need not wait out the pick's
        // first estimates (see RiseRunStart).
        const bool riseRunAtOnce = afterSoftRise && ringingCount >= runNeeded(afterSoftRise, p, c) &&
                                   riseRunStartsAtOnce(p, readBefore, ringingCount);
        ringingCount = 0;

        if (!notePending)
        {
            // A named run starts from its first estimate, at once: its
            // estimates may lie closer together than a late one's.
            const bool namedAlone = namedStart && softRiseAge >= softRiseWindow * fs;

            if (namedAlone)
            {
                softRiseAge = sinceNote - namedRun.getStartTime();
                softRiseIndex = namedRun.getStartIndex();
            }

            late = pickAtSoftRise() || namedAlone || riseRunAtOnce;
        }

        if (carried > 0)
            late = true;

        if (!late)
            return;

        startUnderRinging = true;
    }
    else if (ringingCount >= runNeeded(afterSoftRise, p, c) && notePending && (late || carried > 0) && !uncertainEarly)
    {
        // A confident estimate that completes the run starts the note as a
        // less confident one would.
        ringingCount = 0;
        startUnderRinging = true;
        late = true;
    }
    else if (ringingCount >= runNeeded(afterSoftRise, p, c) && afterSoftRise)
    {
        // So does one that completes a run after a smaller rise.
        const bool riseRunAtOnce = riseRunStartsAtOnce(p, readBefore, ringingCount);
        ringingCount = 0;
        late = pickAtSoftRise() || riseRunAtOnce;

        if (!late)
            return;

        startUnderRinging = true;
    }

    const double stableBefore = lastEstimate;

    if (!startUnderRinging)
    {
        recent[static_cast<std::size_t>(recentIndex)] = p;
        recentIndex = (recentIndex + 1) % 5;
        recentCount = std::min(5, recentCount + 1);

        if (lastEstimate > 0.0 && std::abs(p - lastEstimate) < 0.5)
        {
            ++stableCount;
            lastEstimate = p;

            if (stableCount < 2)
                return;
        }
        else
        {
            lastEstimate = p;
            stableCount = 1;
            return;
        }
    }

    // Another note on a smaller rise, on a semitone (the estimates passing
    // from one note to the other lie between them, see onSemitoneAfterRise):
    // taken as a pick from that rise on.
    if (!notePending && currentNote >= 0.0 && !startUnderRinging && !bendFollowing && softRiseAge < softRiseWindow * fs)
    {
        const double fromHeld = p - (currentNote - shift);

        if ((fromOctaves(fromHeld) >= 0.7 || readsNeighbour) && onSemitoneAfterRise(p, stableBefore) &&
            riseCanStart(fromHeld) && !ringsOverHeldNote(p) && !heldTop.holds(p, c, currentNote - shift) &&
            !pulledOffSounding(p))
        {
            // Read on the note ringing under the sounding one, the rise is
            // the two beating: it starts no note after it.
            if (ringingNoteBeats(p))
            {
                ringingRepick.refuse(sinceNote - softRiseAge);
                softRiseAge = std::numeric_limits<double>::infinity();
            }
            else
                late = pickAtSoftRise();
        }
    }

    // A new note after a pick.
    if (notePending && late)
    {
        startPickedNote(p, c, startUnderRinging, recentRun, heldUnder, agreedLately);
        return;
    }

    if (!notePending && currentNote >= 0.0)
        followHeldNote(p, c);
}

void ModelPlayer::startPickedNote(double p, double c, bool startUnderRinging, bool recentRun, double heldUnder,
                                  double agreedLately) noexcept
{
    const double fs = sampleRate;

    if (waitsAsSameNote(p))
    {
        waitedAsSameNote = true;
        return;
    }

    // A re-pick of the sounding note keeps its octave: its partials were
    // already there, so the energies that came with the pick say nothing
    // (within a strum, they are its strings an octave up). Nor does it move
    // up where nothing repeating at the octave's period came with the pick.
    // Under another sounding note the check only raises the estimate: the
    // sounding note's partials can sit on the odd harmonics of half the
    // new note's frequency.
    // So is the note that sounded until a change without a pick just
    // before this pick was heard (its attack read as a note over it).
    const bool repick =
        currentNote >= 0.0 && (std::abs(p - (currentNote - shift)) < 0.7 ||
                               (sinceNote < sinceOnset + pickedOverWait * fs && std::abs(p - movedFrom) < 0.7));
    // Read on the octave below that the check found for the sounding
    // note's start, within its strum, it is the strum's bass.
    const bool strumBass = readsRefusedOctave(p);
    double m;
    double refused = -1.0;
    double raisedTo = -1.0;

    if (repick)
    {
        m = !inSameStrum() && pickedOctaveAbove(p) && !octaveRepeat.noNoteAt(p + 12.0) ? p + 12.0 : p;
    }
    else if (nextInRun(p))
    {
        m = p;
    }
    else
    {
        double checked =
            checkOctave(p, currentNote < 0.0 && resolvesPartials(p - 12.0) ? lowerOddShare : refusedOddShare);

        // A run started before its last estimate waits for it when the
        // check moves the note off the run's own octave.
        if (risingStart && std::abs(checked - p) > 0.5)
        {
            risingStart = false;
            ringingCount = ringingRun - 1;
            return;
        }

        // Soon after the pick, the window of a less confident run's start
        // may not part the odd partials of half the note from its own.
        if (currentNote < 0.0 && startUnderRinging && checked < p && !resolvesPartials(p - 12.0))
            checked = p;

        m = currentNote >= 0.0 ? std::max(p, checked) : checked;
        raisedTo = checked > p ? checked : -1.0;

        if (checked < m)
            refused = checked;
    }

    // An octave or more below the sounding note without partials of its
    // own is a re-pick of that note read low (its thump, a body
    // resonance): the sounding note is picked again. Right after a
    // re-pick the thump is read with high confidence on a whole multiple
    // of the sounding note's period; such a reading (as read, or as the
    // octave check left it) waits until a thump would be over, unless a
    // less confident run there already shows the lower note's partials
    // or the newest samples show the lower note alone, more clearly with
    // every estimate.
    const double belowSounding = m - (currentNote - shift);
    const bool farBelow = currentNote >= 0.0 && belowSounding <= -octaveBelow;

    if (currentNote >= 0.0 && !strumBass && sinceOnset < lowerNoteWait * fs &&
        (onSubharmonic(p - (currentNote - shift)) || (farBelow && onSubharmonic(belowSounding))) &&
        !(startUnderRinging && ((c < 0.86 && lowerRunSounds(m)) || recentRun)))
    {
        // The run stays complete: its next close estimate after the
        // wait starts the note.
        if (startUnderRinging)
            ringingCount = ringingRun - 1;

        return;
    }

    // A strum's bass was read before the strings that joined it pulled
    // the estimates to the period they share an octave or two below.
    // Read surely by the detector itself, the start may be a note alone.
    const double heard = detector.getFrequency() > 0.0 ? frequencyToNote(detector.getFrequency()) : -1.0;
    const double own = std::abs(heard - p) < 0.5 ? detector.getConfidence() : 0.0;
    const double underRun = pickRun.octavesBelow(p, own, own >= PickRun::sureStart && ownFundamentalHeard(p));

    if (underRun > 0.0)
        m = std::max(m, p + underRun);

    const bool raisedOverRun = m > p + 0.5;

    if (farBelow)
    {
        // The partials of the note read clearly without the sounding one
        // are not the lower note's either. Without partials of its own,
        // the lower note is the period that note above the sounding one
        // shares with it: that note was picked, unless it is the one
        // still ringing.
        const double without = readClearlyBesideSounding();
        const double sounding = currentNote - shift;
        // With the sounding note's period gone from the frame, a sure
        // reading an octave or two below is the lower note alone.
        const bool soundingGone = PeriodGoneBelow::gone(
            nearestInt(m) - sounding, c,
            PeriodGoneBelow::differenceAt(detector.getDifference(),
                                          detector.getAnalysisRate() / noteToFrequency(sounding)));

        if (!soundingGone &&
            !lowerNoteSounds(nearestInt(m), sounding, static_cast<int>(analysedSinceOnset()), without) &&
            !risenBelowSounding(m))
            m = without > sounding && !onRingingNoteOctaves(without) ? without : sounding;
    }

    // One or two octaves below a note that this strum started, or that
    // held against such readings before it, is the period the strum's
    // strings share: the sounding note is picked again.
    const bool strumBelow = currentNote >= 0.0 && !strumBass && belowSameStrum(m);

    if (strumBelow)
        m = currentNote - shift;

    // Read on the common period of the sounding note and the one before
    // it, still ringing, it is a re-pick of the sounding note.
    if (currentNote >= 0.0 && onCommonPeriod(p, currentNote - shift))
        m = currentNote - shift;

    // Raised by the check, or read straight as one or two octaves above
    // the sounding note: its estimates below the new note say nothing.
    const double overSounding = m - (currentNote - shift);
    const bool onSoundingOctave = std::abs(overSounding - 12.0) < 0.7 || std::abs(overSounding - 24.0) < 0.7;
    raisedOverSounding = currentNote >= 0.0 && (m > p || onSoundingOctave);
    checkedRaise.start(currentNote >= 0.0 && m > p && m == raisedTo && !onSoundingOctave);
    const double beforeHalfPeriod = m;
    m = HalfPeriodStart::start(m, p, c, frameDifferenceAt(noteToFrequency(m + 12.0)),
                               frameDifferenceAt(noteToFrequency(m)), currentNote >= 0.0 ? currentNote - shift : -1.0,
                               repick, sinceNote < sinceOnset);
    // Taken an octave or two over its own estimate, the start may yet be
    // that estimate's note.
    const double raisedFrom = m > beforeHalfPeriod || (raisedOverRun && underRun > 0.0) ? nearestInt(p) : -1.0;
    double o;

    if (currentNote >= 0.0 && std::abs(m - (currentNote - shift)) < 0.7 && !readsNeighbour)
        o = currentNote - shift;
    else
        o = nearestInt(m);

    // A firm agreed reading lately on a whole multiple of the start's
    // period: the estimate reads that note's period doubled or tripled,
    // and rings on under it as under a note picked over it.
    if (const double over = AgreedRise::startOver(agreedLately, agreedRise.getReadingShare(), m, c, playedNote());
        over >= 0.0)
    {
        pickedOverNote = over;
        pickedOverFrom = p;
        pickedOverRelease.reset();
        m = over;
        o = nearestInt(m);
    }

    // Both readings of what rose naming a note beside it, the start's
    // reading is the attack not yet settled; a twelfth over it, the
    // note's third partial (unless it is the pull of a note still
    // ringing, which the ringing pull follows).
    if (const double n = ringingPulled
                             ? -1.0
                             : RiseNamedStart::note(o, m, risePeriodNote(), risePeriod.getConfidence(),
                                                    newPartials.getNote(), newPartials.getNewShare(), playedNote());
        n >= 0.0)
    {
        o = n;
        m = risePeriodNote();
        riseNamedStart = true;
    }
    else
        riseNamedStart = false;

    ringingRepick.start(o, currentNote >= 0.0 ? ringingNote : -1.0);

    if (currentNote < 0.0 || o != currentNote - shift)
        ringingNote = playedNote();

    replacedNote = currentNote >= 0.0 && o != currentNote - shift ? currentNote - shift : -1.0;

    // A note started further off belongs to no such pair.
    if (std::abs(o - pairedRinging) > 2.5)
        pairedRinging = -1.0;

    // Read as the note above too since the pick, the start is that
    // note's third period.
    const bool asRead = std::abs(m - p) < 0.7 && o == nearestInt(p);
    const bool readAboveBefore = asRead && thirdBefore.read(o + thirdPeriod);
    thirdPeriodFrom = asRead && (farBelow || readAboveBefore) ? o : -1.0;
    thirdPeriodAbove = readAboveBefore;
    thirdPeriodAboveOnce = asRead && thirdBefore.readOnce(o + thirdPeriod);
    thirdLater = asRead && thirdPeriodFrom < 0.0 ? o : -1.0;
    thirdBefore.startWithout(thirdLater >= 0.0 ? thirdLater + thirdPeriod : -1.0);
    lowOctaveStart.start(asRead ? o : -1.0, c);
    thirdPeriodCount = readAboveBefore ? thirdPeriodEstimates - 1 : 0;
    lowStart = asRead && farBelow ? o : -1.0;
    lowStartRunCount = 0;
    runStepCount = 0;
    loweredFrom = currentNote < 0.0 && m < p - 11.0 ? nearestInt(p) : -1.0;
    loweredRead = p;
    ringsOver = readClearlyWithout && currentNote >= 0.0 ? currentNote - shift : -1.0;
    loweredCount = 0;
    readAbove = std::abs(m - p) < 0.7 && o == nearestInt(p) ? o : -1.0;
    belowCount = 0;
    borderStart = startUnderRinging && readAbove >= 0.0 && std::abs(p - o) > borderStep ? p : -1.0;
    // A start leaning towards the next semitone may be an attack still
    // rising there.
    const bool leans = readAbove >= 0.0 && std::abs(p - o) >= leanStep && std::abs(p - o) <= borderStep;
    borderRise = leans ? o : -1.0;
    borderRiseStep = p > o ? 1.0 : -1.0;
    borderRiseLast = p;
    borderRiseCount = 0;

    const bool sameNote = currentNote >= 0.0 && o == currentNote - shift;
    raisedOver = raisedFrom >= 0.0 && (o - raisedFrom == 12.0 || o - raisedFrom == 24.0) ? raisedFrom : -1.0;
    startedAnew = !sameNote;
    guardRelease.resume(o);
    const double soundingAtPick = currentNote >= 0.0 ? currentNote - shift : -1.0;
    shift = foldIntoRange(o);
    noteOn(nearestInt(shift + o), false);
    // Started where the detector's own estimate reads it surely, or not.
    const double read = detector.getFrequency() > 0.0 ? frequencyToNote(detector.getFrequency()) : -1.0;
    sureReading.notePicked(nearestInt(o), sinceOnset / (PitchDetector::hopSize * detector.getDecimation()),
                           detector.getConfidence() < SureReading::sureConfidence || std::abs(read - o) >= 0.5,
                           sameNote);
    sureReading.readUnder(raisedOver >= 0.0 ? nearestInt(raisedOver) : -1);

    if (heldUnder >= 0.0)
    {
        agreedRise.holdOver(o, heldUnder);
        agreedRelease.reset();
    }

    keepsOctaveBelow = underRun > 0.0 || strumBelow;

    // A strum's bass kept over the period its strings share stands on
    // the strum, not on the pick's first estimates.
    if (keepsOctaveBelow)
        startReview.stop();
    else
        startReview.start(soundingAtPick);

    refusedBelow = refused;
    refusedCount = 0;
    pickToStart = sinceOnset;
    heldAgainst = -1.0;
    heldAgainstCount = 0;
    pickRun.start(-1.0);
    // Picked again on a reading at a multiple of its period, a note read
    // on its own octave before stays so.
    const bool ownAgain = sameNote && ownOctaveRun >= awayChangeEstimates && p < o && onSubharmonic(p - o);
    ownOctaveRun = ownAgain ? ownOctaveRun : std::abs(m - p) < 0.7 ? 0 : -1;
    readBelowOwnOctave = false;

    targetLogFrequency = std::log(noteToFrequency(m));
    targetSure = false;
    logFrequency = targetLogFrequency;

    floorDb = std::max(peakDb, floorDb);
    previousDeviation = 0.0;
    medianCount = 0;
    notePending = false;
    legatoCount = 0;
    awayCount = 0;
    bendFollowing = false;
    bendTarget = 0.0;
    return;
}

bool ModelPlayer::startsPlainly(double p, double c, bool inRun) noexcept
{
    const bool runSoFar = ringingCount + 1 >= PlainStart::estimates;
    plainStart.add(p, c);
    return inRun && runSoFar && plainStart.plain();
}

int ModelPlayer::earlyLead(double p, double c, bool late, bool awayFromSounding) noexcept
{
    if (!notePending)
        return 0;

    if (!late)
    {
        earlyRun.add(p, c, currentNote < 0.0 || awayFromSounding);
        return 0;
    }

    return earlyRun.take(p, c, ringingRun - 1);
}

bool ModelPlayer::agreedRunStarts(bool underRinging, double p) const noexcept
{
    return underRinging && ringingCount >= PlainStart::estimates &&
           PartialsRun::agrees(newPartials, plainStart, p, currentNote - shift);
}

} // namespace quarnorvel

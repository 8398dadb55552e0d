#include "product/violin/ModelPlayer.h"

#include "product/dsp/DelayLine.h"
#include "product/dsp/FastMath.h"
#include "product/dsp/Goertzel.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/ringing/RingingPull.h"
#include "product/violin/tops/MelodyOnTop.h"
#include "product/violin/tops/OctaveStruckAgain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarnorvel
{

using namespace notes;

namespace
{

constexpr double pi = 3.14159265358979323846;

/** One stereo frame of a recording as the player reads it: frames at or
    past the loop end are moved back into the loop, negative ones read 0. */
inline void readFrame(const Bank::Entry& e, int index, double& l, double& r) noexcept
{
    if (index < 0)
        index = 0;

    const int loopLength = e.loopEnd - e.loopStart;

    while (index >= e.loopEnd)
        index -= loopLength;

    const auto* s = e.samples.data() + 2 * static_cast<std::ptrdiff_t>(index);
    l = s[0] / 32768.0;
    r = s[1] / 32768.0;
}

/** The layer weights of layerWeights() with a given sin(pi / 2 x). */
template <typename QuarterSine>
inline void weightsWith(double F, double (&w)[Bank::numLayers], QuarterSine sine) noexcept
{
    const double J = std::clamp((F - 0.25) / 0.2 + 0.5, 0.0, 1.0);
    const double M = std::clamp((F - 0.75) / 0.2 + 0.5, 0.0, 1.0);
    w[0] = sine(1.0 - J);
    w[1] = sine(J) * sine(1.0 - M);
    w[2] = sine(M);
}

} // namespace

ModelPlayer::ModelPlayer()
    : trackedFrequency(4096, 0.0), targetLogFrequency(std::log(110.0)), logFrequency(std::log(110.0))
{
    level.setTimes(0.004, 0.09, sampleRate);
    onset.setup(sampleRate, 0.0008, 0.03, 0.03, 0.12);
    onset.setLaterRiseThreshold(strumTopRise);
    dynamicsCoefficient = timeCoefficient(0.035, sampleRate);
    bendCoefficient = timeCoefficient(0.012, sampleRate);
    frequencyCoefficient = timeCoefficient(0.006, sampleRate);
}

ModelPlayer::~ModelPlayer()
{
    loader->stop();
}

std::unique_ptr<ModelPlayer> ModelPlayer::afresh()
{
    auto fresh = std::make_unique<ModelPlayer>();
    std::swap(fresh->loader, loader);
    return fresh;
}

void ModelPlayer::reserveBlockSize(int maximumBlockSize)
{
    if (maximumBlockSize > 0 && trackedFrequency.size() < static_cast<std::size_t>(maximumBlockSize))
        trackedFrequency.resize(static_cast<std::size_t>(maximumBlockSize));
}

void ModelPlayer::prepare(double fs, int maximumBlockSize)
{
    reserveBlockSize(maximumBlockSize);

    sampleRate = fs;
    detector.prepare(fs);
    sureReading.prepare(detector.getAnalysisRate() / PitchDetector::hopSize);
    octaveRepeat.prepare(detector.getAnalysisRate() / PitchDetector::hopSize);
    heldThird.reset();
    heldHistory.fill(-1.0);
    heldCount = 0;
    startDifference.assign(detector.getDifference().size(), 1.0);
    startDifferenceSet = false;
    movedBy = 0.0;
    movedFrom = -1.0;
    newPartials.prepare(detector.getAnalysisRate(), newPartialsEvery * PitchDetector::hopSize);
    quickPartials.prepare(detector.getAnalysisRate(), newPartialsEvery * PitchDetector::hopSize);
    // Its spectra serve the period of what rose only, from the larger jump.
    quickPartials.setReadJump(NewPartials::spectraJumpRatio);
    newPartialsCounter = 0;
    const double frameRate = quickPartials.getFrameRate();
    risePeriod.prepare(frameRate, NewPartials::frameSize, NewPartials::fftOrder, PitchDetector::minimumLagAt(frameRate),
                       PitchDetector::maximumLagAt(frameRate), quickPartials.getWindow());
    agreedRise.reset();
    agreedAtEstimate = -1.0;
    agreedBefore = -1.0;
    heardBefore = -1.0;
    neighbourRise.reset();
    steadyTop.reset();
    fadingTop.reset();
    topOverBass.reset();
    doubleOctaveRise.reset();
    heldTop.reset();
    startReview.reset();
    releaseRise.prepare(detector.getAnalysisRate(), PitchDetector::minimumLagAt(frameRate),
                        PitchDetector::maximumLagAt(frameRate));
    pickedOverNote = -1.0;

    // The levels start afresh with the cleared rings: a level left from the
    // audio before would open the gate, or hide the next pick, on nothing.
    level.setTimes(0.004, 0.09, fs);
    level.value = 0.0;
    levelDb = -180.0;
    closeCounter = 0.0;
    onset.setup(fs, 0.0008, 0.03, 0.03, 0.12);
    onset.setThreshold(6.15);
    onset.setLaterRiseThreshold(strumTopRise);
    onset.reset();
    sinceLaterRise = std::numeric_limits<double>::infinity();
    dynamicsCoefficient = timeCoefficient(0.035, fs);
    bendCoefficient = timeCoefficient(0.012, fs);
    frequencyCoefficient = timeCoefficient(0.006, fs);

    for (auto& v : voices)
        v.active = false;

    currentVoice = -1;
    currentNote = -1.0;
    gateOpen = false;
    notePending = false;
    softRiseAge = std::numeric_limits<double>::infinity();
    softRising = false;
    riseValley = std::numeric_limits<double>::infinity();
    valleyRising = false;
    periodRise = false;
    periodNote = -1.0;
    ringingNote = -1.0;
    ringingPulled = false;
    pullRead = false;
    pairedRinging = -1.0;
    ringsOver = -1.0;
    ringingRepick.clear();
    thirdPeriodFrom = -1.0;
    thirdLater = -1.0;
    runStepCount = 0;
    lowStart = -1.0;
    riseOverLowStart.reset();
    loweredFrom = -1.0;
    readAbove = -1.0;
    borderStart = -1.0;
    borderRise = -1.0;
    borderRiseCount = 0;
    replacedNote = -1.0;
    periodHeldCount = 0;
    guardRelease.reset();
    longSelfRead.reset();
    heldAfterRise = false;
    fallRatio = 1.0;
    fallAge = 0.0;
    dampedAtPick = false;
    startedAnew = false;
    raisedOver = -1.0;
}

void ModelPlayer::layerWeights(double F, double (&w)[Bank::numLayers]) noexcept
{
    weightsWith(F, w, [](double x) { return std::sin(pi / 2.0 * x); });
}

void ModelPlayer::setReferenceKernels(bool useReference) noexcept
{
    referenceKernels = useReference;
    detector.setReferenceKernels(useReference);
    onset.setReferenceKernels(useReference);
}

void ModelPlayer::processBlock(const double* mono, double* left, double* right, int n)
{
    bank = loader->acquireBank();

    // Compared by serial, not address: a new bank may reuse a freed one's memory.
    const std::uint64_t serial = bank != nullptr ? bank->serial : 0;

    if (serial != bankSeenSerial)
    {
        for (auto& v : voices)
            v.active = false;

        notePending = gateOpen;
        currentVoice = -1;
        currentNote = -1.0;
        bankSeenSerial = serial;

        if (bank != nullptr)
        {
            lowestNote = bank->lowestNote;
            highestNote = bank->highestNote;
        }
    }

    bankRate = bank != nullptr ? bank->sampleRate : 44100.0;
    bankGain = bank != nullptr ? std::pow(10.0, bank->gain / 20.0) : 1.0;
    dynamicRange = 40.0 - 28.0 * dynamicsAmount;

    if (n > 0 && trackedFrequency.size() < static_cast<std::size_t>(n))
        trackedFrequency.resize(static_cast<std::size_t>(n));

    frequencyCoefficient = timeCoefficient(0.006, sampleRate);

    for (int i = 0; i < n; ++i)
        processSample(mono[i], left[i], right[i], static_cast<std::size_t>(i));

    displayedNote = getCurrentNote();
}

QUARNORVEL_WIDE_VECTORS void ModelPlayer::processSample(double x, double& outLeft, double& outRight,
                                                        std::size_t i) noexcept
{
    const double fs = sampleRate;
    const double rectified = std::abs(x);

    // Level, pitch and onset.
    level.process(rectified);
    levelDb = 20.0 * std::log10(level.value + 1e-9);
    detector.process(x);
    const bool picked = onset.process(rectified, gateDb);

    // A pick soon after a note the estimates moved to without one (a strum
    // begun under the note before) is a strum's later string too; not after
    // a move of a run's step, the next note of a run played legato.
    const bool laterString = picked && currentNote >= 0.0 && sinceNote < strumTopWindow * fs &&
                             pickToStart == std::numeric_limits<double>::infinity() &&
                             !SingleNoteRun::legatoStep(movedBy);

    if ((onset.hasLaterRise() || laterString) && gateOpen)
    {
        sinceLaterRise = 0.0;
        strumTopAfterPick = laterString;
    }

    sinceLaterRise += 1.0;

    // A smaller rise is remembered for a while: with a change of note it is
    // a pick the level rule missed (a note barely louder than the one still
    // ringing, or the next note of a fast run while the level rule holds
    // off). After a pick the slow level lags the fast one for longer than
    // such a note lasts, so the next pick may show only as a rise of their
    // ratio from its lowest point since the last rise.
    const double ratio = onset.getFastLevel() / (onset.getSlowLevel() + 1e-12);
    riseValley = std::min(riseValley, ratio);
    const bool softRisen = ratio > softRiseRatio;
    const bool valleyRisen = riseValley > 1.0 && ratio > softRiseRatio * riseValley;
    const bool valleyRise = valleyRisen && !valleyRising;
    valleyRising = valleyRisen;

    // The lowest ratio lately, of the sounding note once its pick is over.
    if (ratio < fallRatio || fallAge > dampedWindow * fs || sinceNote < dampedWindow * fs)
    {
        fallRatio = ratio;
        fallAge = 0.0;
    }
    else
    {
        fallAge += 1.0;
    }

    const double sincePickRise = picked ? pickRiseLead(softRisen) : 0.0;

    if (picked)
    {
        softRiseAge = std::numeric_limits<double>::infinity();
        riseValley = ratio;
    }
    else if (((softRisen && !softRising) || valleyRise) && levelDb > gateDb)
    {
        softRiseAge = 0.0;
        readBeforeRise.rise();
        softRiseIndex = detector.getWriteIndex();
        riseValley = ratio;
        periodRise = false;
        heldAfterRise = false;
    }

    softRising = softRisen;
    softRiseAge += 1.0;

    // Gate.
    if (!gateOpen && levelDb > gateDb)
    {
        gateOpen = true;
        notePending = true;
        sinceOnset = 0.0;
        stableCount = 0;
        recentCount = 0;
        noteStart = detector.getWriteIndex();
        pickRun.start(-1.0);
        forgetPickRuns();
    }

    if (gateOpen)
    {
        if (levelDb < gateDb - 14.0)
            closeCounter += 1.0;
        else
            closeCounter = 0.0;

        if (closeCounter > 0.15 * fs)
        {
            gateOpen = false;
            closeCounter = 0.0;
            notePending = false;
            releaseAll();
            currentVoice = -1;
            currentNote = -1.0;
            pickedOverNote = -1.0;
            heldTop.reset();
            agreedRise.reset();
            neighbourRise.reset();
            steadyTop.reset();
            fadingTop.reset();
            topOverBass.reset();
            doubleOctaveRise.reset();
            startReview.reset();
            pairedRinging = -1.0;
            ringsOver = -1.0;
            dampedAtPick = false;
        }
    }

    // The level back over the slow one after the sounding note was damped
    // is a pick, and that note does not play on.
    if (gateOpen && ratio > 1.0 && dampedBeforeRise())
        releaseDampedNote();

    if (picked && gateOpen)
    {
        newPartials.clearNewest();
        quickPartials.clearNewest();
        heldTop.reset();
        risePeriod.release();
        agreedRise.release();
        steadyTop.release();
        topOverBass.release();
        pickedOverNote = -1.0;
        peakDb = levelDb;
        sinceOnset = sincePickRise;
        stableCount = 0;
        recentCount = 0;
        noteStart = sincePickRise > 0.0 ? softRiseIndex : detector.getWriteIndex();
        notePending = true;
        forgetPickRuns();
        pickRun.start(heardBeforePick());
        heardRunCount = 0;
        sharedPeriodRise.reset();
        heardRun = -1.0;
        sureReading.pickHeard();
    }

    sinceOnset += 1.0;
    sinceNote += 1.0;

    // The partials that came in lately, read while the level is near the gate or over it.
    if (detector.hasNewEstimate())
    {
        if (levelDb < gateDb - 20.0)
        {
            newPartials.reset();
            quickPartials.reset();
            risePeriod.reset();
        }
        else if (++newPartialsCounter >= newPartialsEvery)
        {
            newPartialsCounter = 0;
            newPartials.setHeldUnder(estimateOnSounding());
            newPartials.analyse(detector.getWideRing(), PitchDetector::ringMask, detector.getWriteIndex(),
                                onset.getFastLevel());
            quickPartials.analyse(detector.getWideRing(), PitchDetector::ringMask, detector.getWriteIndex(),
                                  onset.getFastLevel());
            steadyTop.read(newPartials);

            // From a smaller jump, the period only backs a harmonic sum
            // that reads clearly, and not right after a detected pick.
            const bool smallJump = quickPartials.getJump() < AgreedRise::firmJump;
            const bool afterPick = notePending || sinceOnset < pickedOverWait * fs;
            sharedPeriodRise.read(newPartials.getNote(), newPartials.getNewShare(), newPartials.getLead(),
                                  newPartials.getRise(), afterPick || sinceNote < pickedOverWait * fs);

            if (quickPartials.tookSpectra() && (!smallJump || (!afterPick && AgreedRise::worthReading(newPartials))))
            {
                risePeriod.read(quickPartials.getNowSpectrum(), quickPartials.getBeforeSpectrum());
                doubleOctaveRise.read(risePeriod);

                if (newPartials.tookSpectra())
                {
                    agreedRise.read(newPartials, risePeriod, heardNote(), heardBefore, &quickPartials);
                    neighbourRise.read(newPartials, risePeriod);
                }

                if (smallJump)
                    risePeriod.drop();
            }
        }

        // A quieter note under the held one's release, while the estimates
        // read less clearly: at every estimate (see ReleaseRise::read).
        if (levelDb >= gateDb - 20.0)
        {
            if (currentNote >= 0.0 && !notePending && detector.getConfidence() < 0.86 &&
                onset.getFastLevel() < onset.getSlowLevel())
                releaseRise.read(detector.getWideRing(), PitchDetector::ringMask, detector.getWriteIndex(),
                                 newPartialsCounter == 0);
            else
                releaseRise.reset();
        }
    }

    if (detector.hasNewEstimate())
    {
        heardBefore = heardNote();
        const double f = detector.getFrequency();
        heldHistory[static_cast<std::size_t>(heldCount++ % heldHistorySize)] = playedNote();

        // A new sure run: the energy at its fundamental before it.
        if (sureReading.add(f > 0.0 && detector.getConfidence() > 0.0 ? frequencyToNote(f) : -1.0,
                            detector.getConfidence()))
            sureReading.setBefore(ownEnergyBefore(sureReading.runNote()));
    }

    // Note tracking and the tracked frequency.
    if (detector.hasNewEstimate() && gateOpen)
    {
        const double frequency = detector.getFrequency();
        double c = detector.getConfidence();
        double p = frequency > 0.0 ? frequencyToNote(frequency) : -1.0;
        const double heard = p, playedBefore = playedNote();
        confidenceDisplay = c;
        ++estimatesTracked;

        if (periodGaveWay())
        {
            softRiseAge = 0.0;
            readBeforeRise.rise();
            softRiseIndex = detector.getWriteIndex();
            periodRise = true;
            heldAfterRise = false;
        }

        readBeforeRise.add(p, c);

        // The held note's third partial, once its attack is over.
        if (currentNote >= 0.0 && !notePending && sinceNote >= attackTime * fs)
            heldThird.watch(playedNote(), energyAtNote(playedNote() + thirdPeriod, 0));
        else
            heldThird.reset();

        octaveRepeat.add(heard, heard >= 0.0 ? OctaveStruckAgain::differenceNear(detector.getDifference(),
                                                                                 detector.getAnalysisRate() /
                                                                                     noteToFrequency(heard + 12.0))
                                             : OctaveRepeat::unrepeated);
        readClearlyWithout = false;
        readWithoutSounding = false;
        ringingPulled = readsRingingPull(p, c);
        followRingingPull(p, c);
        readWithoutRinging(p, c);
        readPastRinging(p, c);
        readRisePeriod(p, c);
        readPastRingingPair(p, c);
        readPickedUnder(p, c);
        followStrumTop(p, c);
        longSelfRead.watch(p, c, currentNote >= 0.0 && !notePending ? playedNote() : -1.0);

        // Picked well after the newest note came in and read surely, the
        // estimate is that pick's note, not a string ringing under the newest.
        const bool pickedSinceNewest = sinceOnset + pickedOverWait * fs <
                                           std::min(quickPartials.getNewestAge(), newPartials.getNewestAge()) * fs &&
                                       c >= SureReading::sureConfidence && std::abs(heard - p) < 0.5;

        if (!longSelfRead.keepsEstimate(quickPartials.isNewestFresh()) && !pickedSinceNewest)
            p = MelodyOnTop::onQuickNewest(quickPartials, p, newPartials.onNewest(p, playedNote()), playedNote());
        p = followPickedOver(p);
        p = followSharedPeriodRise(p);
        p = followDoubleOctaveRise(p);
        p = followTopStepDown(p);
        p = followTopRead(p);
        p = followAgreedRise(p);
        p = followNeighbourRise(p);

        // What came in newest is the note played: its upper partials.
        const bool newestPlayed = newPartials.isNewestFresh() && newPartials.isNewestConfirmed() &&
                                  std::abs(newPartials.getNewest() - playedNote()) < 0.5;

        // No strings ring under a pick that released the note before as
        // damped: what came in over it is that pick's own attack.
        if (const double top = steadyTop.take(p, c, dampedAtPick ? -1.0 : playedNote(),
                                              singleNoteRun.readAlone() && sinceOnset >= sinceNote, newestPlayed);
            top >= 0.0 && !onHarmonicOfSureReading(top))
        {
            changeNote(nearestInt(top), top, true);
            p = top;
            fadingTop.take(top, energyAtNote(top, 0));
        }
        else
            p = steadyTop.onRinging(p, playedNote());

        // The top taken died away as an attack's resonance does, or was
        // the attack of the note read alone: the detector's sure estimate
        // is the note.
        if (fadingTop.watch(playedNote(), heard, c) && !notePending &&
            (fadingTop.faded(energyAtNote(fadingTop.watched(), 0)) ||
             fadingTop.attackOf(heard, c, risePeriodNote(), risePeriod.getConfidence())))
        {
            steadyTop.release();
            changeNote(nearestInt(heard), heard, true);
            p = heard;
        }

        // Not after a soft rise: the estimates on the bass would start it
        // again as a pick of its own.
        // Nor when what rose repeats at the estimate's period.
        const double rose = risePeriod.getConfidence() >= RisePeriod::takeConfidence ? risePeriodNote() : -1.0;

        if (softRiseAge >= softRiseWindow * fs &&
            MelodyOnTop::takesClearNewestOnMultiple(newPartials, p, playedNote(), rose) &&
            !onHarmonicOfSureReading(newPartials.getNewest()))
            p = moveToTop(newPartials.getNewest(), p);

        if (MelodyOnTop::takesNewest(newPartials, p, playedNote()) && !onHarmonicOfSureReading(newPartials.getNewest()))
            p = moveToTop(newPartials.getNewest(), p);

        if (!notePending && MelodyOnTop::readsOctaveUnderPlayed(newPartials, p, playedNote()))
            moveToOwnOctave(p);

        p = topOverBass.follow(heard, playedBefore, p, c, playedNote(), newPartials);

        if (p > 0.0)
        {
            trackNote(p, c, sinceOnset > lateEstimateTime * fs);
            revisesToSureReading();

            // A pick read on the sounding note is still that note while it
            // waits, and the tracked frequency follows it as before. A
            // reading without the sounding note is of another one: no bend
            // of the note played. Two octaves or more away once the pick's
            // attack is over, and three or more from its start, a reading is
            // a bend only close to the note: a string ringing far below lands
            // anywhere beside it. In the attack, a less sure estimate on the
            // note closer to it than the start settles the tracked frequency
            // too: strings ringing under a sharp start can keep every
            // estimate after it less sure.
            const double targetOff = std::abs(logFrequencyToNote(targetLogFrequency) - (currentNote - shift));
            const bool settles = currentNote >= 0.0 && sinceNote < attackTime * fs && c >= settleConfidence &&
                                 targetOff > settledStep &&
                                 std::abs(p - (currentNote - shift)) < std::min(0.5, targetOff);
            // Started where what rose named it, a reading towards the note
            // before is the attack still settling from there.
            const bool settlingFromNamed = currentNote >= 0.0 && riseNamedStart && sinceNote < attackTime * fs &&
                                           RingingPull::between(p, currentNote - shift, ringingNote);

            if (currentNote >= 0.0 && (!notePending || waitedAsSameNote) && (c >= 0.8 || settles) &&
                !(readWithoutSounding && std::abs(p - playedNote()) >= 0.5) && !settlingFromNamed)
            {
                const double played = currentNote - shift;
                const double k = nearestInt((played - p) / 12.0);
                const bool farOff = std::abs(k) >= 2.0 && (sinceOnset >= attackTime * fs || std::abs(k) >= 3.0);

                // Read between it and the note still ringing from before,
                // the estimate is of the two together: the note played is
                // as read without the ringing one. A sure estimate in the
                // attack is of the note as it settles.
                const bool sureInAttack =
                    sinceNote < attackFollowTime * fs && c >= attackSureConfidence && std::abs(p - played) < 1.0;

                if (ringingPulled && !sureInAttack && RingingPull::between(p, played, ringingNote))
                    targetLogFrequency = std::log(noteToFrequency(pulledReading));
                else if (std::abs(12.0 * k + p - played) < (farOff ? farOctaveBend : 2.8))
                {
                    targetLogFrequency = std::log(noteToFrequency(12.0 * k + p));
                    targetSure = c >= attackSureConfidence;
                }
            }
        }
    }

    logFrequency = (logFrequency - targetLogFrequency) * frequencyCoefficient + targetLogFrequency;
    const double tracked = trackedLogFrequency();

    if (referenceKernels)
    {
        trackedFrequency[i] = std::exp(tracked);
    }
    else
    {
        // the smoothing settles on its target, then the value repeats
        if (tracked != expInput)
        {
            expInput = tracked;
            expOutput = FastMath::exp(tracked);
        }

        trackedFrequency[i] = expOutput;
    }

    if (currentNote < 0.0)
        bendTarget = 0.0;

    bend = (bend - bendTarget) * bendCoefficient + bendTarget;

    // Dynamics.
    if (levelDb > peakDb || currentNote < 0.0)
        peakDb = levelDb;

    peakDb -= 0.6 / fs;
    floorDb = std::max(gateDb + 24.0, floorDb - 0.5 / fs);

    double target;

    if (gateOpen)
    {
        const double k = 1.0 - (1.0 - sustain) * (1.0 - sustain);
        target = std::clamp((k * std::max(0.0, peakDb - levelDb) + levelDb - floorDb) / dynamicRange + 1.0, 0.0, 1.0);
    }
    else
    {
        target = 0.999 * dynamicsDisplay;
    }

    dynamics = (dynamics - target) * dynamicsCoefficient + target;
    dynamicsDisplay = dynamics;

    renderVoices(outLeft, outRight);
}

QUARNORVEL_WIDE_VECTORS void ModelPlayer::renderVoices(double& outLeft, double& outRight) noexcept
{
    const double fs = sampleRate;

    const double fade = std::clamp((sinceNote / fs - 0.3) / 0.4, 0.0, 1.0);
    vibratoPhase += 5.4 / fs;

    if (vibratoPhase >= 1.0)
        vibratoPhase -= 1.0;

    const bool reference = referenceKernels;
    const double depth = extraVibrato * 0.32 * fade;
    double vibrato;

    if (reference)
        vibrato = std::sin(2.0 * pi * vibratoPhase) * extraVibrato * 0.32 * fade;
    else
        vibrato = depth != 0.0 ? FastMath::sinTurns(vibratoPhase) * extraVibrato * 0.32 * fade : 0.0;

    const double F = dynamics;
    double w[Bank::numLayers];
    double gain;

    if (reference)
    {
        layerWeights(F, w);
        gain = std::pow(10.0, (18.0 * F - 22.0) / 20.0) * bankGain;
    }
    else
    {
        weightsWith(F, w, FastMath::quarterSine);
        gain = FastMath::pow10((18.0 * F - 22.0) / 20.0) * bankGain;
    }

    double sumLeft = 0.0;
    double sumRight = 0.0;
    int counted = 0;

    if (bank != nullptr)
    {
        for (auto& v : voices)
        {
            if (!v.active)
                continue;

            ++counted;
            v.age += 1.0;
            v.note = (v.note - v.target) * v.glideCoefficient + v.target;

            if (v.releasing)
            {
                v.level -= v.releaseStep;

                if (v.level <= 0.0)
                {
                    v.active = false;
                    continue;
                }
            }
            else
            {
                v.level = std::min(1.0, v.level + v.attackStep);
            }

            const double pitch = v.note + bend + vibrato;
            double voiceLeft = 0.0;
            double voiceRight = 0.0;
            const auto voiceIndex = static_cast<std::size_t>(&v - voices.data());
            const double pitchStep = reference ? 0.0 : FastMath::pow2(pitch / 12.0);

            for (int k = 0; k < Bank::numLayers; ++k)
            {
                auto& layer = v.layers[static_cast<std::size_t>(k)];
                const Bank::Entry* e = layer.entry;

                if (e == nullptr)
                    continue;

                double step;

                if (reference)
                {
                    step = std::pow(2.0, (pitch - e->note - e->tune / 100.0) / 12.0) * bankRate / fs;
                }
                else
                {
                    // 2^(pitch / 12) times the recording's own part, kept while the recording stays
                    auto& scale = recordingSteps[voiceIndex][static_cast<std::size_t>(k)];

                    if (scale.note != e->note || !(scale.tune == e->tune))
                    {
                        scale.note = e->note;
                        scale.tune = e->tune;
                        scale.factor = FastMath::pow2(-(e->note + e->tune / 100.0) / 12.0);
                    }

                    step = pitchStep * scale.factor * bankRate / fs;
                }

                // A tune value far outside any instrument's range leaves the
                // layer silent instead of running its position to infinity.
                if (!std::isfinite(step))
                    continue;

                if (w[k] >= 0.0001)
                {
                    const auto index = static_cast<int>(layer.position);
                    const double t = layer.position - index;
                    double l0, r0, l1, r1, l2, r2, l3, r3;

                    if (!reference && index >= 1 && index + 2 < e->loopEnd)
                    {
                        // all four frames inside the recording as it is: no wrap to work out
                        const auto* f = e->samples.data() + 2 * (static_cast<std::ptrdiff_t>(index) - 1);
                        l0 = f[0] / 32768.0;
                        r0 = f[1] / 32768.0;
                        l1 = f[2] / 32768.0;
                        r1 = f[3] / 32768.0;
                        l2 = f[4] / 32768.0;
                        r2 = f[5] / 32768.0;
                        l3 = f[6] / 32768.0;
                        r3 = f[7] / 32768.0;
                    }
                    else
                    {
                        readFrame(*e, index - 1, l0, r0);
                        readFrame(*e, index, l1, r1);
                        readFrame(*e, index + 1, l2, r2);
                        readFrame(*e, index + 2, l3, r3);
                    }
                    voiceLeft += w[k] * cubicInterpolate(l0, l1, l2, l3, t);
                    voiceRight += w[k] * cubicInterpolate(r0, r1, r2, r3, t);
                }

                layer.position += step;

                if (layer.position >= e->loopEnd)
                {
                    // The same value as subtracting the loop length until the
                    // position is inside the loop (every step is exact), at a
                    // fixed cost however far a large step went.
                    const double loopLength = static_cast<double>(e->loopEnd) - e->loopStart;
                    layer.position = e->loopStart + std::fmod(layer.position - e->loopStart, loopLength);
                }
            }

            const double smooth = (3.0 - 2.0 * v.level) * v.level * v.level;
            sumLeft += voiceLeft * smooth;
            sumRight += voiceRight * smooth;
        }
    }

    outLeft = sumLeft * gain;
    outRight = sumRight * gain;
    voiceCount = counted;
}

void ModelPlayer::forgetPickRuns() noexcept
{
    plainStart.reset();
    earlyRun.reset();
    runGaps.reset();
    runOverPick.reset();
    namedRun.reset();
    thirdBefore.reset();
}

void ModelPlayer::releaseAll() noexcept
{
    for (auto& v : voices)
    {
        if (v.active && !v.releasing)
        {
            v.releasing = true;
            v.releaseStep = v.level / std::max(1.0, sampleRate * releaseMs / 1000.0);
        }
    }
}

void ModelPlayer::noteOn(int note, bool legato) noexcept
{
    const double fs = sampleRate;
    namedRun.reset();
    sharedPeriodRise.reset();
    const double n = note;

    const double lastNoteFor = sinceNote / fs;
    // A run heard before a pick keeps its age over the note's restart.
    heardRunAge -= sinceNote;
    sinceNote = 0.0;
    movedDown = false;
    ringingRepick.reset();
    startedNearPick = sinceOnset < pickedOverWait * fs;
    followsAttack = !legato;
    attackFrom = replacedNote;
    strumTopCount = 0;

    // Started on a strum's later string, the dips from the strum's start
    // stay, and the top is looked for from here on.
    if (!strumTopAfterPick || sinceLaterRise >= strumTopStartWait * fs)
        startDifferenceSet = false;
    else
        sinceLaterRise = 0.0;

    strumTopNote = -1.0;
    currentNote = n;
    onItselfCount = 0;

    // Picked a step from the note before, it may be a run's next note.
    if (legato || replacedNote < 0.0)
        singleNoteRun.start();
    else
        singleNoteRun.startAfter(n - shift - replacedNote, lastNoteFor);

    longSelfRead.reset();
    pickedUnder.reset();
    periodGoneBelow.reset();
    neighbourPeriodRun.reset();
    pickedUnderNote = -1.0;
    ownPartialsLost = false;
    dampedAtPick = false;

    if (bank == nullptr)
    {
        currentVoice = -1;
        return;
    }

    Voice* current = currentVoice >= 0 ? &voices[static_cast<std::size_t>(currentVoice)] : nullptr;
    const bool currentActive = current != nullptr && current->active;
    const double from = legato && currentActive ? current->note : n;

    bool glide = false;
    double attack;

    if (legato)
    {
        if (glideMs > 1.0 && std::abs(from - n) <= 2.5)
        {
            glide = true;
            attack = 0.06;
        }
        else
        {
            attack = 0.035;
        }
    }
    else
    {
        attack = 0.012;
    }

    if (currentActive)
    {
        current->releasing = true;
        current->releaseStep = current->level / std::max(1.0, fs * (legato ? 1.3 * attack : 0.05));

        if (glide)
            current->target = n;
    }

    int chosen = -1;

    for (int i = 0; i < numVoices; ++i)
    {
        if (!voices[static_cast<std::size_t>(i)].active)
        {
            chosen = i;
            break;
        }
    }

    if (chosen < 0)
    {
        // A releasing, quiet, old voice goes first.
        double best = std::numeric_limits<double>::infinity();

        for (int i = 0; i < numVoices; ++i)
        {
            if (i == currentVoice)
                continue;

            const auto& v = voices[static_cast<std::size_t>(i)];
            const double score = v.level * 1000000.0 + (v.releasing ? 0.0 : 1000000000.0) - v.age;

            if (score < best)
            {
                best = score;
                chosen = i;
            }
        }
    }

    if (chosen < 0)
        chosen = (currentVoice + 1) % numVoices;

    if (!legato)
        attack += attackMs / 1000.0;

    // The map covers notes 0..127; a note folded beyond it plays the nearest
    // mapped recording, transposed to the note.
    const int mapNote = std::clamp(note, 0, Bank::numNotes - 1);
    auto& v = voices[static_cast<std::size_t>(chosen)];

    for (int k = 0; k < Bank::numLayers; ++k)
    {
        auto& layer = v.layers[static_cast<std::size_t>(k)];
        layer.entry = bank->getEntry(mapNote, k);
        layer.position = 0.0;

        if (legato && layer.entry != nullptr)
            layer.position = std::min(0.16 * bankRate, static_cast<double>(layer.entry->loopStart));
    }

    v.active = true;
    v.releasing = false;
    v.target = n;
    v.note = glide ? from : n;
    v.level = 0.0;
    v.age = 0.0;
    v.attackStep = 1.0 / std::max(1.0, fs * attack);
    v.glideCoefficient = glide ? std::exp(-1.0 / (fs * glideMs / 1000.0 / 3.0)) : 0.0;
    currentVoice = chosen;
}

double ModelPlayer::trackedLogFrequency() const noexcept
{
    if (!followsAttack || currentNote < 0.0 || sinceNote >= attackFollowTime * sampleRate)
        return logFrequency;

    // Over a sounding note, an estimate off the new note towards the one the
    // pick replaced may still hold some of it; a sure one holds none (an attack
    // that started sharp or flat, settling).
    if (attackFrom >= 0.0 && !targetSure)
    {
        const double played = currentNote - shift;

        if ((logFrequencyToNote(targetLogFrequency) - played) * (attackFrom - played) > 0.0)
            return logFrequency;
    }

    return targetLogFrequency;
}

double ModelPlayer::estimateOnSounding() const noexcept
{
    const double f = detector.getFrequency();

    if (!notePending || currentNote < 0.0 || !(f > 0.0))
        return -1.0;

    const double p = frequencyToNote(f);
    return std::abs(p - (currentNote - shift)) <= 0.5 ? p : -1.0;
}

double ModelPlayer::heardNote() const noexcept
{
    const double f = detector.getFrequency();
    return f > 0.0 && detector.getConfidence() >= AgreedRise::startConfidence ? frequencyToNote(f) : -1.0;
}

double ModelPlayer::foldIntoRange(double o) const noexcept
{
    double b = o + 12.0 * octave;

    while (b < lowestNote - 0.5)
        b += 12.0;

    while (b > highestNote + 0.5 && b - 12.0 >= lowestNote - 0.5)
        b -= 12.0;

    return b - o;
}

} // namespace quarnorvel

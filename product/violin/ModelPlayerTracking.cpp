// The note tracking of ModelPlayer: the octave check, the start of a picked
// note and the rules that follow and correct it.

#include "product/violin/ModelPlayer.h"

#include "product/dsp/Goertzel.h"
#include "product/violin/HalfPeriodStart.h"
#include "product/violin/LowerNotePartials.h"
#include "product/violin/MelodyOnTop.h"
#include "product/violin/NeighbourRise.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/OctaveStruckAgain.h"
#include "product/violin/PartialsRun.h"
#include "product/violin/RingingGlide.h"
#include "product/violin/RingingPairBeat.h"
#include "product/violin/RingingPull.h"
#include "product/violin/RingingStruckAgain.h"
#include "product/violin/RiseNamedStart.h"
#include "product/violin/RiseRunStart.h"
#include "product/violin/RunOctaveBelow.h"
#include "product/violin/StoppedNeighbourRun.h"
#include "product/violin/ThirdPeriodRise.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarnorvel
{

using namespace notes;

double ModelPlayer::analysedSinceOnset() const noexcept
{
    return std::min(static_cast<double>(octaveCheckSize), sinceOnset / detector.getDecimation());
}

int ModelPlayer::fillOctaveWindows() noexcept
{
    // Limited before the conversion: the count can outgrow an int on a gate
    // that stays open for days.
    const int n = static_cast<int>(analysedSinceOnset());

    if (n < 240)
        return n;

    const float* ring = detector.getWideRing();
    const int now = detector.getWriteIndex();
    hannWindow(hann.data(), n);

    for (int j = 0; j < n; ++j)
    {
        const auto w = static_cast<std::size_t>(j);
        beforeOnset[w] = ring[(noteStart - n + j) & PitchDetector::ringMask] * hann[w];
        afterOnset[w] = ring[(now - n + j) & PitchDetector::ringMask] * hann[w];
    }

    return n;
}

void ModelPlayer::fillNewestWindow(int n) noexcept
{
    const float* ring = detector.getWideRing();
    const int now = detector.getWriteIndex();
    hannWindow(hann.data(), n);

    for (int j = 0; j < n; ++j)
    {
        const auto w = static_cast<std::size_t>(j);
        afterOnset[w] = ring[(now - n + j) & PitchDetector::ringMask] * hann[w];
    }
}

bool ModelPlayer::lowerNoteSounds(double note, double sounding, int n, double ringing) noexcept
{
    n = std::clamp(n, 240, octaveCheckSize);
    fillNewestWindow(n);
    return LowerNotePartials::sound(afterOnset.data(), n, detector.getAnalysisRate(), note, sounding, ringing,
                                    ownPartialRatio);
}

bool ModelPlayer::pickedOctaveAbove(double p) noexcept
{
    const int n = fillOctaveWindows();

    if (n < 240)
        return false;

    // Soon after the sounding note's own start its attack may still be
    // brightening its even partials.
    const double sinceStart = sinceNote - sinceOnset;

    if (sinceStart >= 0.0 && sinceStart < repickSettleTime * sampleRate)
        return false;

    const double rate = detector.getAnalysisRate();
    const double f0 = noteToFrequency(p);
    double even = 0.0;
    double evenPeak = 0.0;
    double odd = 0.0;

    // The odd harmonics above the fundamental grow with a re-pick of the
    // same note, and so does the fundamental itself: a note an octave above
    // adds nothing there. A pick that only brightens the sounding note stays
    // below it.
    for (int h = 2; h <= 8 && h * f0 < 3000.0; ++h)
    {
        const double e = std::max(0.0, Goertzel::magnitude(afterOnset.data(), n, h * f0, rate) -
                                           Goertzel::magnitude(beforeOnset.data(), n, h * f0, rate));

        if (h % 2 == 0)
        {
            even += e;
            evenPeak = std::max(evenPeak, e);
        }
        else
        {
            odd = std::max(odd, e);
        }
    }

    const double before = Goertzel::magnitude(beforeOnset.data(), n, f0, rate);
    const double fundamentalRise = Goertzel::magnitude(afterOnset.data(), n, f0, rate) - before;
    return evenPeak > 0.0 && odd < 0.01 * evenPeak && even >= octaveAboveRatio * before &&
           fundamentalRise < repickedFundamental * evenPeak;
}

bool ModelPlayer::resolvesPartials(double note) const noexcept
{
    // the main lobe of a Hann window spans two bins either side
    return analysedSinceOnset() * noteToFrequency(note) > 2.0 * detector.getAnalysisRate();
}

double ModelPlayer::checkOctave(double p, double oddShare) noexcept
{
    const int n = fillOctaveWindows();

    if (n < 240)
        return p;

    const double rate = detector.getAnalysisRate();

    // Energy that came with the note.
    auto newEnergy = [&](double f)
    {
        return std::max(0.0, Goertzel::magnitude(afterOnset.data(), n, f, rate) -
                                 Goertzel::magnitude(beforeOnset.data(), n, f, rate));
    };

    const double f0 = noteToFrequency(p);

    // Only every 4th (then 2nd) harmonic has energy: the estimate was two
    // octaves (one octave) too low.
    const int factors[2][2] = {{4, 16}, {2, 8}};

    for (const auto& fh : factors)
    {
        const int E = fh[0];
        const int H = fh[1];

        if (E * f0 > 1500.0)
            continue;

        double multiples = 0.0;
        double others = 0.0;

        for (int h = 1; h <= H && h * f0 < 3000.0; ++h)
        {
            const double e = newEnergy(h * f0);

            if (h % E == 0)
                multiples = std::max(multiples, e);
            else
                others = std::max(others, e);
        }

        if (multiples > 0.0 && others < 0.01 * multiples)
            return p + 12.0 * std::log2(static_cast<double>(E));
    }

    // Odd harmonics of half the frequency: the estimate was an octave too high.
    const double g = f0 / 2.0;

    if (g < 70.0)
        return p;

    double even = 0.0;
    double odd = 0.0;

    // From above the estimate's own frequency: a pick's thump and the spread
    // of the fundamental in the short window sit at and below it.
    for (int h = 3; h <= 8 && h * g < 3000.0; ++h)
    {
        const double e = newEnergy(h * g);

        if (h % 2 == 0)
            even = std::max(even, e);
        else
            odd = std::max(odd, e);
    }

    if (even > 0.0 && odd >= oddShare * even)
        return p - 12.0;

    return p;
}

void ModelPlayer::changeNote(int note, double p, bool correction) noexcept
{
    movedBy = currentNote >= 0.0 ? note - (currentNote - shift) : 0.0;
    shift = foldIntoRange(note);
    noteOn(nearestInt(shift + note), true);
    movedDown = movedBy < 0.0;
    targetLogFrequency = std::log(noteToFrequency(p));
    targetSure = false;

    if (correction)
        logFrequency = targetLogFrequency;

    legatoCount = 0;
    medianCount = 0;
    awayCount = 0;
    riseNamedStart = false;
    ownOctaveHeld.reset();
    raisedOverSounding = false;
    checkedRaise.start(false);
    keepsOctaveBelow = false;
    pickToStart = std::numeric_limits<double>::infinity();
    heldAgainst = -1.0;
    heldAgainstCount = 0;
    ownOctaveRun = -1;
    replacedNote = -1.0;
    thirdPeriodFrom = -1.0;
    thirdLater = -1.0;
    lowStart = -1.0;
    riseOverLowStart.reset();
    loweredFrom = -1.0;
    readAbove = -1.0;
    ringsOver = -1.0;
    refusedBelow = -1.0;
    previousDeviation = 0.0;
    bendTarget = 0.0;
}

bool ModelPlayer::wholeToneInAttack(int semitones) const noexcept
{
    // A run of such estimates begun in the attack time carries on after it.
    const bool runOn = awayCount > 0 && awayOffset == semitones;

    if (std::abs(semitones) != 2 || (sinceNote >= attackTime * sampleRate && !runOn))
        return false;

    // No bend is followed in the attack time, so a note held a whole tone
    // off the estimates there is the next note of a run, not a bend of it;
    // towards the note still ringing from its pick, they read the two
    // together.
    const double toRinging = ringingNote - (currentNote - shift);
    return ringingNote < 0.0 || semitones * toRinging < 0.0 || std::abs(semitones) > std::abs(toRinging) + 0.5;
}

bool ModelPlayer::movedAway(double p, double confidence) noexcept
{
    const double base = currentNote - shift;

    // A reading an octave below a run under way, on the note the rise's
    // period reads, is that note's own period doubled.
    if (awayCount > 0 && RunOctaveBelow::passesOver(p, base + awayOffset, risePeriodNote(), risePeriod.getConfidence()))
        return false;

    const double r = 12.0 * nearestInt((p - base) / 12.0);

    // Estimates that keep sitting an octave away, or on another note out of
    // a bend's reach, mean the note started wrong (an octave
    // error, a dyad's common period, a pick that was not heard): it moves
    // there like a legato change.
    const int other = nearestInt(p) - nearestInt(base);
    double away = 0.0;

    if (std::abs(r) == 12.0 && std::abs(p - base - r) < 0.5)
        away = r;
    else if (!bendFollowing && (std::abs(other) > 2 || wholeToneInAttack(other)) && std::abs(p - nearestInt(p)) < 0.3)
        away = other;

    // A run of readings below that would have moved the note, latched.
    if (heldAgainstCount < awayChangeEstimates)
    {
        const bool refused = keepsOctaveBelow && away <= -octaveBelow;
        heldAgainstCount = refused && base + away == heldAgainst ? heldAgainstCount + 1 : (refused ? 1 : 0);
        heldAgainst = refused ? base + away : -1.0;
    }

    // The guards keep a note that still sounds under the estimates.
    const double named = NeighbourRise::clearReading(newPartials, risePeriod);
    const bool released =
        guardRelease.releases(away, confidenceBefore, frameDifferenceAt(3.0 * noteToFrequency(p)),
                              std::abs(base + away - ringingNote) < 0.5, named, base + away, dampedBeforeRise());
    const bool namesAway = released && named >= 0.0 && std::abs(named - (base + away)) < GuardRelease::namedWithin;
    const double asRead = away;
    // A sure run an octave or two below while the frame no longer repeats at
    // the played note's period: that note has stopped, and the lower one
    // sounds alone. It does not wait as long, nor for the own-octave guard.
    periodGoneBelow.add(asRead, confidence,
                        PeriodGoneBelow::differenceAt(detector.getDifference(),
                                                      detector.getAnalysisRate() / std::exp(targetLogFrequency)));

    // A note started above a sounding one keeps the estimates of that note
    // below it; one the octave check alone raised there, only for a while.
    const bool raisedHolds = checkedRaise.isRaised() ? checkedRaise.holds(away, onRingingNoteOctaves(base + away))
                                                     : raisedOverSounding && (away == -12.0 || away == -24.0);

    if (raisedHolds || (keepsOctaveBelow && away <= -octaveBelow) || strumOctaveAbove(away))
        away = 0.0;

    const bool ownOctaveKeeps = keepsOwnOctave(away) && !periodGoneBelow.moves();
    const int keptBefore = ownOctaveHeld.add(estimatesTracked, away, ownOctaveKeeps);

    if (ownOctaveKeeps)
        away = 0.0;

    if (partialOfHeldNote(p - base))
        away = 0.0;

    if (ringsOverHeldNote(p) || (away < 0.0 && heldAsStrumTop()))
        away = 0.0;

    if (heldTop.holds(p, confidenceBefore, base))
        away = 0.0;

    if (away != 0.0 && ringingOctaveUnderRisen(base + away, base))
        away = 0.0;

    const bool gone = periodGoneBelow.moves() && away == asRead;

    if (released)
        away = asRead;

    if (away != 0.0)
    {
        awayNamed = (away == awayOffset && awayCount > 0 && awayNamed) || namesAway;
        awayCount = away == awayOffset ? awayCount + 1 : 1;

        if (away == asRead)
            awayCount = std::max(awayCount, keptBefore + 1);

        awayOffset = away;
    }
    else
    {
        awayCount = 0;
    }

    if (gone)
        awayCount = std::max(awayCount, PeriodGoneBelow::estimates);

    // Moved down in its attack onto an attack's sub-octave, a note gives way
    // sooner to the octave above (the frame is read only for that reading).
    const bool upSooner =
        movedDown && away == asRead && away == 12.0 &&
        HalfPeriodStart::movesUpSooner(away, confidence, frameDifferenceAt(noteToFrequency(base)),
                                       frameDifferenceAt(noteToFrequency(base + 12.0)), sinceNote / sampleRate);
    const int needed =
        gone ? PeriodGoneBelow::estimates : (upSooner ? HalfPeriodStart::octaveAboveEstimates : awayChangeEstimates);

    // Estimates an octave or more below the note move it only when the lower
    // note has partials of its own (the note ringing under the played one
    // counts as gone once the played note held the frame alone), when what
    // rose named it, or, an octave or two below, when it rang on as the note
    // fell away.
    if (awayCount >= needed && awayOffset <= -octaveBelow && !awayNamed &&
        !((awayOffset == -12.0 || awayOffset == -24.0) && lowerNoteTakesOver(awayOffset)) &&
        (!lowerNoteSounds(base + awayOffset, base, octaveCheckSize,
                          released && guardRelease.heldAlone() ? -1.0 : replacedNote) ||
         onCommonPeriod(base + awayOffset, base)))
        awayCount = 0;

    // In its attack, a note keeps its octave against sure readings an
    // octave below while its own period still holds the frame: a steel
    // attack repeats at twice the period.
    if (awayCount >= awayChangeEstimates &&
        HalfPeriodStart::keepsOverOctaveBelow(awayOffset, frameDifferenceAt(noteToFrequency(base)),
                                              sinceNote / sampleRate))
        awayCount = 0;

    if (movesOnReleaseRise(p))
        return true;

    if (awayCount >= needed || movesAfterDip())
    {
        changeNote(nearestInt(base + away), p, true);
        return true;
    }

    return false;
}

void ModelPlayer::readPull() noexcept
{
    detector.analyseWithout(noteToFrequency(ringingNote));
    const double f = detector.getOtherFrequency();
    pulledReading = f > 0.0 ? frequencyToNote(f) : -1.0;
    pulledConfidence = detector.getOtherConfidence();
    pullRead = true;
}

bool ModelPlayer::readsRingingPull(double p, double c) noexcept
{
    pullRead = false;

    if (currentNote < 0.0 || c < RingingPull::leastConfidence || (notePending && !waitedAsSameNote))
        return false;

    const double played = currentNote - shift;

    if (!RingingPull::between(p, played, ringingNote))
        return false;

    readPull();
    return RingingPull::readsPlayed(pulledReading, pulledConfidence, played);
}

void ModelPlayer::followRingingPull(double p, double c) noexcept
{
    const double played = currentNote - shift;

    if (currentNote < 0.0 || notePending || !RingingPull::mayPull(p, c, played, ringingNote))
    {
        ringingPull.reset();
        return;
    }

    if (!pullRead)
        readPull();

    const double n = ringingPull.watch(pulledReading, pulledConfidence, played, ringingNote);

    if (n >= 0.0)
        changeNote(nearestInt(n), pulledReading, true);
}

void ModelPlayer::readWithoutRinging(double& p, double& c) noexcept
{
    const bool afterPick =
        notePending ? sinceOnset < softRiseWindow * sampleRate : softRiseAge < softRiseWindow * sampleRate;

    if (currentNote < 0.0 || !afterPick)
        return;

    // An estimate further off than the next note of a run (and not at a
    // multiple of the periods) is kept whatever the second one reads.
    const double sounding = currentNote - shift;
    const double fromSounding = p - sounding;

    if (p > 0.0 && std::abs(fromSounding) > maximumRunStep && fromSounding > -octaveBelow)
        return;

    // The note ringing into the next one pulls the estimate to it, to a
    // point between the two or to a multiple of their periods.
    detector.analyseWithout(std::exp(logFrequency));
    const double f = detector.getOtherFrequency();
    const double other = detector.getOtherConfidence();

    if (other < withoutRingingConfidence || f <= 0.0)
        return;

    const double q = frequencyToNote(f);
    const double step = q - sounding;

    // On a whole multiple of both the sounding note's period and that of the
    // second reading, more than an octave below both (an octave below, they
    // are a lower note's own partials), the estimate is the two notes'
    // common period, as confident as a single note; the new note may lie up
    // to an octave away (the note picked before the sounding one is that one
    // still ringing).
    const bool common = p > 0.0 && onPeriodMultiple(-fromSounding, 3) && onPeriodMultiple(q - p, 3) &&
                        !(ringingNote >= 0.0 && std::abs(q - ringingNote) < 0.7);

    if (other <= c && !common)
        return;

    // The next note of a run lies a few semitones away; what the estimate
    // without the ringing note reads further off is one of its partials.
    if (std::abs(step) < 0.7 || std::abs(step) > (common ? commonPeriodStep : maximumRunStep))
        return;

    // Kept when it reads another note itself. Read clearly between the two
    // notes or at a multiple of their periods, it is the two together. Read
    // on the sounding note after a pick, it is that note unless most of the
    // frame is something else (a re-pick of it, or the other strings of a
    // chord around it, leave less) or another note is read clearly without
    // it.
    const bool between = p <= 0.0 || (fromSounding * (q - p) > 0.0 && std::abs(fromSounding) >= 0.4);
    const bool multiple = fromSounding <= -octaveBelow;
    const bool onSounding = notePending && std::abs(fromSounding) < 0.7 &&
                            (detector.getOtherEnergyRatio() >= newEnergyRatio || readsClearlyWithoutRinging(q, other));

    if (!between && !multiple && !onSounding)
        return;

    readClearlyWithout = onSounding && detector.getOtherEnergyRatio() < newEnergyRatio;
    readWithoutSounding = true;
    p = q;
    c = other;
}

double ModelPlayer::readClearlyBesideSounding() noexcept
{
    detector.analyseWithout(noteToFrequency(currentNote - shift));
    const double f = detector.getOtherFrequency();
    return f > 0.0 && detector.getOtherConfidence() >= withoutRingingConfidence ? frequencyToNote(f) : -1.0;
}

bool ModelPlayer::ringsOverHeldNote(double p) const noexcept
{
    // That note, or its octave, read over the quieter held one.
    const double d = p - ringsOver;
    return ringsOver >= 0.0 && fromOctaves(d) < 0.5;
}

bool ModelPlayer::readsClearlyWithoutRinging(double q, double other) const noexcept
{
    // A re-pick of the sounding note leaves its pick's noise and the note's
    // change of tone, not another note as clear as one sounding alone; a
    // quieter note under a louder one leaves little of the frame's energy.
    // The note the sounding one replaced, still ringing, is read so too.
    return other >= clearWithoutRingingConfidence && !(ringingNote >= 0.0 && std::abs(q - ringingNote) < 0.5);
}

void ModelPlayer::readPastRinging(double& p, double& c) noexcept
{
    if (currentNote < 0.0 || p <= 0.0)
        return;

    // The pair stays while the estimates read around its older note.
    if (pairedRinging >= 0.0 && c >= 0.86 && std::abs(p - pairedRinging) > 2.3)
        pairedRinging = -1.0;

    // Returned to the older note of the pair, struck again, its attack
    // reads between the two while its own partials come in.
    if (!notePending && pairedRinging >= 0.0 && ringingNote >= 0.0 && ringingRepick.returned(playedNote()) &&
        std::abs(pairedRinging - playedNote()) < 0.5 &&
        RingingRepick::comesIn(newPartials.ringRise(pairedRinging, ringingNote, 4)))
        return;

    // A confident estimate is read again only once a pair was found.
    if (c >= 0.86 && pairedRinging < 0.0)
        return;

    // Under a pick the sounding note rings on; once the note has started,
    // the one that sounded at its pick. Once paired, the older of the two
    // rings on (a later start may have been the reading between them).
    const double ringing = pairedRinging >= 0.0 ? pairedRinging : notePending ? currentNote - shift : ringingNote;
    const double fromRinging = p - ringing;

    if (ringing < 0.0 || std::abs(fromRinging) < 0.3 || std::abs(fromRinging) > 1.7)
        return;

    // Two notes a tone apart read as a point between them: without the
    // ringing one, the other is read clearly beyond p.
    detector.analyseWithout(noteToFrequency(ringing));
    const double f = detector.getOtherFrequency();
    const double other = detector.getOtherConfidence();

    if (other < withoutRingingConfidence || f <= 0.0)
        return;

    // The first dip under the threshold may lie at a whole multiple of
    // that note's period.
    const double q = stepBeyond(f, ringing, fromRinging, 2.0);

    if (q >= 0.0)
    {
        p = q;
        c = other;
        pairedRinging = ringing;
    }
}

void ModelPlayer::readPickedUnder(double& p, double& c) noexcept
{
    if (currentNote < 0.0 || notePending)
        return;

    const double played = playedNote();
    const double f = detector.getFrequency();
    const double heard = f > 0.0 ? frequencyToNote(f) : -1.0;

    if (pickedUnderNote >= 0.0)
    {
        if (std::abs(played - pickedUnderNote) > 0.5)
        {
            pickedUnderNote = -1.0;
            return;
        }

        // The note over it read, on its octaves or its period taken up to
        // four times (with the note played under it, their common period):
        // what is left without it says what plays (see PickedUnder::follow).
        if (heard <= 0.0 || std::abs(heard - played) < 0.5)
            return;

        const double ratio = noteToFrequency(pickedUnderFrom) / f;
        const double k = ratio >= 1.0 ? std::round(ratio) : 1.0 / std::round(1.0 / ratio);

        if (!(k > 0.0 && k <= 4.0 && std::abs(frequencyToNote(f * k) - pickedUnderFrom) < 0.5))
            return;

        detector.analyseWithout(f * k);
        const double g = detector.getOtherFrequency();
        const double other = detector.getOtherConfidence();
        const double q = g > 0.0 ? frequencyToNote(g) : -1.0;
        const double ringing = pickedUnderFrom;
        const double heardRinging = frequencyToNote(f * k);
        double to = -1.0;

        switch (pickedUnder.follow(heardRinging, ringing, played, q, other, to))
        {
        case PickedUnder::Follow::reads:
            p = q;
            c = other;
            break;
        case PickedUnder::Follow::nothing:
            p = -1.0;
            c = 0.0;
            break;
        case PickedUnder::Follow::movesTo:
            playPickedUnder(to, ringing);
            p = to;
            c = other;
            break;
        case PickedUnder::Follow::lost:
            changeNote(nearestInt(ringing), heardRinging, true);
            p = heardRinging;
            c = detector.getConfidence();
            break;
        }

        return;
    }

    // The held note read on itself, or on twice its period when that is
    // only the period it shares with a quieter note a fifth above it, read
    // without it.
    const double k = heard > 0.0 && std::abs(heard + 12.0 - played) < 0.5 ? 2.0 : 1.0;

    if (c < 0.86 || heard <= 0.0 || std::abs(frequencyToNote(f * k) - played) >= 0.5)
    {
        pickedUnder.interrupt();
        return;
    }

    // Only a remainder that grew is read.
    const double share = detector.energyRatioWithout(f * k);

    if (!pickedUnder.risen(share, frequencyToNote(f * k)))
        return;

    detector.analyseWithout(f * k);
    const double g = detector.getOtherFrequency();
    const double other = detector.getOtherConfidence();
    const double q = g > 0.0 ? frequencyToNote(g) : -1.0;
    // Read on twice the held note's period, the remainder may be a quieter
    // note an octave under it, unless what rose names another note. Not
    // before the held note held the frame alone: a sub-octave or a hum
    // grows in as it starts to ring.
    const double named = newPartials.getNote();
    const bool below = k == 2.0 && longSelfRead.readLong() && pickedUnder.quieterBelow(share, q, played, named);
    // Clearly new, on the held note's own period (not one it shares with a
    // note a fifth over it), what rose names the note under it too.
    const double witness =
        k == 1.0 ? PickedUnder::witness(named, newPartials.getNewShare(), newPartials.getNewest()) : -1.0;
    const double under = pickedUnder.take(frequencyToNote(f * k), played, q, other, below, witness);

    if (under < 0.0 ||
        (k == 2.0 && !(below && PickedUnder::onOctaveBelow(under, played)) && !onlySharedPeriod(heard, played, under)))
        return;

    playPickedUnder(under, played);
    p = under;
    c = other;
}

bool ModelPlayer::onlySharedPeriod(double low, double held, double read) noexcept
{
    fillNewestWindow(octaveCheckSize);
    return PickedUnder::onlySharedPeriod(afterOnset.data(), octaveCheckSize, detector.getAnalysisRate(), low, held,
                                         read);
}

void ModelPlayer::playPickedUnder(double note, double ringing) noexcept
{
    changeNote(nearestInt(note), note, true);
    pickedUnderNote = playedNote();
    pickedUnderFrom = ringing;
    ringsOver = ringing;
}

void ModelPlayer::readPastRingingPair(double& p, double& c) noexcept
{
    if (!notePending || currentNote < 0.0 || ringingNote < 0.0 || p <= 0.0)
        return;

    const double sounding = currentNote - shift;
    const double fromSounding = p - sounding;
    const double older = std::abs(ringingNote - sounding);

    if (std::abs(fromSounding) < 0.3 || std::abs(fromSounding) > 0.7 || older < 0.7 || older > maximumRunStep)
        return;

    detector.analyseWithoutBoth(noteToFrequency(sounding), noteToFrequency(ringingNote));
    const double f = detector.getOtherFrequency();
    const double other = detector.getOtherConfidence();

    if (other < pairedDipConfidence || f <= 0.0)
        return;

    // The deepest dip may lie at a whole multiple of the new note's period.
    const double q = stepBeyond(f, sounding, fromSounding, 1.0);

    if (q >= 0.0)
    {
        p = q;
        c = other;
    }
}

void ModelPlayer::readRisePeriod(double& p, double& c) noexcept
{
    if (currentNote < 0.0 || p <= 0.0)
        return;

    const double played = currentNote - shift;
    const double q = risePeriod.take(p, c, played);

    if (q >= 0.0)
    {
        changeNote(nearestInt(q), q, true);
        risePeriodRelease.take(q, p, newPartials);
        p = q;
        c = risePeriod.getConfidence();
        return;
    }

    // Held over the notes that rang before it until it has gone, as a note
    // picked over them is; on its own octaves the estimate shares its period.
    const double held = risePeriod.onRinging(p, played);

    if (held != p && fromOctaves(held - p) > 0.5)
        risePeriodRelease.watchUnder(frameDifferenceAt(noteToFrequency(p)));

    if (!risePeriodRelease.gone())
        p = held;
}

double ModelPlayer::stepBeyond(double f, double from, double offset, double interval) const noexcept
{
    for (int k = 1; k <= 4; ++k)
    {
        const double q = frequencyToNote(k * f);
        const double step = q - from;

        if (step * offset > 0.0 && std::abs(std::abs(step) - interval) < 0.3 && std::abs(offset) < std::abs(step) - 0.2)
            return q;
    }

    return -1.0;
}

void ModelPlayer::followStrumTop(double& p, double& c) noexcept
{
    // The strings of a strum after the first come in while the note read at
    // its start (the period they share) sounds; the last and loudest is the
    // top of the voicing, and its pick shows as a later rise of the onset
    // level. Its period's dip is the one that has deepened since the note
    // began, where the ringing strings' stay as they were.
    const auto& d = detector.getDifference();

    if (currentNote < 0.0 || d.size() != startDifference.size())
        return;

    // Held on the top, the period it shares with the strings below is
    // still read while its own dip stays deep: that reading is the top.
    if (strumTopNote >= 0.0 && currentNote == strumTopNote && sinceNote < strumTopHold * sampleRate && p > 0.0)
    {
        const double top = currentNote - shift;
        const double below = top - p;
        const int lag = nearestInt(detector.getAnalysisRate() / noteToFrequency(top));
        bool onSubharmonic = false;

        for (const double s : {12.0, 19.02, 24.0, 27.86, 31.02})
            onSubharmonic = onSubharmonic || std::abs(below - s) < 0.5;

        if (onSubharmonic && lag < static_cast<int>(d.size()) && d[static_cast<std::size_t>(lag)] < strumTopDip)
            p = top;
    }

    if (notePending)
        return;

    if (!startDifferenceSet)
    {
        std::copy(d.begin(), d.end(), startDifference.begin());
        startDifferenceSet = true;
        return;
    }

    if (sinceNote > strumTopWindow * sampleRate || sinceLaterRise > strumTopRead * sampleRate)
    {
        strumTopCount = 0;
        return;
    }

    const double sounding = currentNote - shift;

    const double period = detector.getAnalysisRate() / noteToFrequency(sounding);
    const int hi = std::min(static_cast<int>(d.size()) - 1, static_cast<int>(0.75 * period));
    double q = -1.0;
    double depth = 1.0;

    for (int tau = detector.getMinimumLag(); tau < hi; ++tau)
        if (d[static_cast<std::size_t>(tau)] < strumTopDip &&
            startDifference[static_cast<std::size_t>(tau)] - d[static_cast<std::size_t>(tau)] > strumTopDrop)
        {
            while (tau + 1 < hi && d[static_cast<std::size_t>(tau + 1)] < d[static_cast<std::size_t>(tau)])
                ++tau;

            // A deeper dip at twice the lag is the note an octave below,
            // whose second partial this is.
            for (int twice = 2 * tau; twice + 1 < hi; twice = 2 * tau)
            {
                int m = twice - 1;

                for (int k = twice; k <= twice + 1; ++k)
                    if (d[static_cast<std::size_t>(k)] < d[static_cast<std::size_t>(m)])
                        m = k;

                if (d[static_cast<std::size_t>(m)] >= d[static_cast<std::size_t>(tau)])
                    break;

                tau = m;
            }

            q = frequencyToNote(detector.getAnalysisRate() / tau);
            depth = d[static_cast<std::size_t>(tau)];
            break;
        }

    // The top lies above what the estimate reads, the period it shares
    // with the strings below; after a pick, a whole multiple of the top's.
    if (q < sounding + 2.5 || p > q - 0.5 || (strumTopAfterPick && !onPeriodMultiple(q - p)))
    {
        strumTopCount = 0;
        return;
    }

    strumTopCount = strumTopCount > 0 && std::abs(q - strumTop) < 0.5 ? strumTopCount + 1 : 1;
    strumTop = q;

    if (strumTopCount < 2)
        return;

    changeNote(nearestInt(q), q, true);
    strumTopNote = currentNote;
    startDifferenceSet = true;
    p = q;
    c = 1.0 - depth;
}

bool ModelPlayer::heldAsStrumTop() const noexcept
{
    // The strings below it ring on; only a pick moves it down.
    return strumTopNote >= 0.0 && currentNote == strumTopNote && softRiseAge >= softRiseWindow * sampleRate;
}

double ModelPlayer::followPickedOver(double p) noexcept
{
    const double played = playedNote();
    const double full = newPartials.pickedOver(p, played);
    const bool damped = SingleNoteRun::endOf(dampedAtPick, fallRatio) != SingleNoteRun::End::Ringing;
    const bool sooner = full < 0.0 && MelodyOnTop::readsPickedOverSooner(newPartials, quickPartials, p,
                                                                         detector.getConfidence(), played, damped);
    const NewPartials& over = sooner ? quickPartials : newPartials;
    const double n = sooner ? quickPartials.pickedOver(p, played) : full;

    // Right after a pick, a reading on a multiple of the estimate's period
    // is that note's own brighter partials.
    const bool afterPick = notePending || sinceOnset < pickedOverWait * sampleRate;

    // Save a twelfth over it, when none of the estimate's own partials rose
    // with it, and an octave, when its odd partials kept on as they were
    // (the same note picked again brighter changes them too).
    const bool twelfth = std::abs(n - p - notes::twelfth) < 0.35;
    // While a pick waits, only right after its onset: later in the stroke an
    // octave is a chord tone strummed over the bass just struck.
    const bool octave = (!notePending || sinceOnset < octaveOverWindow * sampleRate) && std::abs(n - p - 12.0) < 0.35;
    const bool clearlyOver =
        (twelfth && over.ringRise(p, n, NewPartials::overPickedHarmonics) < NewPartials::overPickedRingShare) ||
        (octave && over.ringChange(p, n, NewPartials::overPickedHarmonics) < NewPartials::overOctaveRingShare);

    // Nor from a smaller jump: the note picked is settling.
    const bool settling = afterPick && newPartials.getJump() < NewPartials::overSettledJump;

    // Two octaves over it away from a pick, when the estimate's other partials
    // changed: that note was struck again, its 4th partial the brightest; an
    // octave over it, when its partials and period tell so (OctaveStruckAgain).
    const bool twoOctaves = std::abs(n - p - 24.0) < 0.35;
    const bool away = n >= 0.0 && !afterPick && (twoOctaves || std::abs(n - p - 12.0) < OctaveStruckAgain::span);
    const double ownChange = away ? over.ringChange(p, n, NewPartials::overPickedHarmonics) : 0.0;
    const bool struckAgain =
        away &&
        ((twoOctaves && ownChange >= NewPartials::overOctaveRingShare) ||
         OctaveStruckAgain::reads(p, n, ownChange,
                                  OctaveStruckAgain::differenceNear(detector.getDifference(),
                                                                    detector.getAnalysisRate() / noteToFrequency(n)),
                                  newPartials.getJump()));

    // On the octave of the note ringing under the played one, with the
    // estimate near that note: that note struck again.
    const double f = detector.getFrequency();
    const bool ringingAgain =
        RingingStruckAgain::octaveOver(n, f > 0.0 ? frequencyToNote(f) : -1.0, ringingNote, played);

    if (n >= 0.0 && !settling && !struckAgain && !ringingAgain &&
        !(afterPick && notes::onPeriodMultiple(n - p) && !clearlyOver))
    {
        changeNote(nearestInt(n), n, true);

        // Taken before the pick waiting was read, it is that pick's note.
        if (sooner)
            notePending = false;

        pickedOverNote = n;
        pickedOverFrom = p;
        pickedOverRelease.take(n, p, over);
        return n;
    }

    // The note it moved from rings on under it, and with nothing picked
    // since, for as long as it rings, unless the note picked over it has
    // gone or what rose names the lower note anew.
    const bool onPickedOver = pickedOverNote >= 0.0 && std::abs(played - pickedOverNote) <= 0.5;

    const bool onFrom = p >= 0.0 && std::abs(p - pickedOverFrom) <= 0.5;

    if (onPickedOver)
        pickedOverRelease.watch(frameDifferenceAt(noteToFrequency(pickedOverNote)));

    if (onPickedOver && onFrom)
        pickedOverRelease.watchUnder(frameDifferenceAt(noteToFrequency(p)));

    if (onPickedOver && onFrom &&
        !RingingStruckAgain::namesAgain(newPartials.getNote(), newPartials.getNewShare(), pickedOverFrom) &&
        (sinceNote < pickedOverHold * sampleRate || sinceOnset > sinceNote) && !pickedOverRelease.gone())
        return pickedOverNote;

    return p;
}

double ModelPlayer::moveToTop(double top, double p) noexcept
{
    const double from = std::min(p, playedNote());
    changeNote(nearestInt(top), top, true);

    // Taken while a pick waits, the top is that pick's note.
    if (heldTop.take(from, top, notePending))
        notePending = false;

    return top;
}

double ModelPlayer::followTopStepDown(double p) noexcept
{
    const double q = heldTop.stepDown(agreedRise, newPartials, p, playedNote());

    if (q < 0.0)
        return p;

    changeNote(nearestInt(q), q, true);
    return q;
}

double ModelPlayer::followTopRead(double p) noexcept
{
    const double q = heldTop.readTop(newPartials, p, notePending, sinceOnset / sampleRate);
    return q < 0.0 ? p : moveToTop(q, p);
}

double ModelPlayer::followDoubleOctaveRise(double p) noexcept
{
    const double q = doubleOctaveRise.take(p, playedNote(), newPartials);

    if (q < 0.0)
        return p;

    changeNote(nearestInt(q), q, true);
    pickedOverNote = q;
    pickedOverFrom = p;
    return q;
}

double ModelPlayer::followAgreedRise(double p) noexcept
{
    const double played = playedNote();
    agreedAtEstimate = agreedRise.getFreshReading();
    const bool afterPick = notePending || sinceOnset < pickedOverWait * sampleRate;
    const bool softRisen = softRiseAge < softRiseWindow * sampleRate;
    // After a pick, or a smaller rise, the note's start reads it as picked
    // (while the pick waits, always); a start on a ringing note still moves
    // to a melody note far over it. A smaller rise that started no note
    // after one started on a pick of its own: a step down from that note is
    // the next note picked (not from a note reached among ringing strings).
    const bool rose = afterPick || softRisen;
    const bool stepsFromPicked =
        softRisen && sinceNote > softRiseAge && startedNearPick && !(afterPick && sinceNote <= sinceOnset);
    double q =
        notePending ? -1.0 : agreedRise.takeOnEstimate(p, played, detector.getConfidence(), rose, stepsFromPicked);

    // A start this pick made an octave under the note read (the attack's
    // sub-octave) moves up once the estimate reads that note too.
    if (const double r = agreedRise.getFreshReading();
        q < 0.0 && r >= 0.0 && rose && !notePending && sinceNote < sinceOnset)
        q = agreedRise.takeOctaveOnEstimate(p, played, detector.getConfidence(), frameDifferenceAt(noteToFrequency(r)));

    if (q < 0.0)
        q = agreedRise.take(p, played, newPartials, afterPick, detector.getConfidence(), notePending);

    if (q >= 0.0)
    {
        const double sounding = playedNote();
        const double low = lowStart;
        changeNote(nearestInt(q), q, true);
        agreedRelease.take(q, p, newPartials);
        lowStart = riseOverLowStart.take(low, sounding, nearestInt(q));
        lowStartRunCount = 0;
        // The note taken is the smaller rise's pick: the rise starts no
        // other note.
        if (!afterPick)
            softRiseAge = std::numeric_limits<double>::infinity();
        return q;
    }

    // Held over the note it moved from until it has gone, as a note picked
    // over that one is.
    const double held = agreedRise.onRinging(p, played, sinceNote / sampleRate);

    if (held == p)
        return p;

    agreedRelease.watchUnder(frameDifferenceAt(noteToFrequency(p)));
    return agreedRelease.gone() ? p : held;
}

double ModelPlayer::followNeighbourRise(double p) noexcept
{
    // While a pick waits, its start reads the note.
    const double q = neighbourRise.take(p, playedNote(), sinceNote / sampleRate);

    if (q < 0.0 || notePending)
        return p;

    moveToOwnOctave(q);
    return q;
}

bool ModelPlayer::risenBelowSounding(double m) const noexcept
{
    // What rose since the pick, read clearly on the lower note, is that
    // note's own partials: a re-pick of the sounding one read low brings none.
    const double q = NeighbourRise::clearReading(newPartials, risePeriod);
    return q >= 0.0 && std::abs(q - nearestInt(m)) < 0.5;
}

bool ModelPlayer::dampedBeforeRise() const noexcept
{
    return currentNote >= 0.0 && !dampedAtPick && sinceNote >= dampedWindow * sampleRate && fallRatio <= dampedFall;
}

void ModelPlayer::releaseDampedNote() noexcept
{
    releaseAll();
    dampedAtPick = true;

    if (notePending)
        return;

    notePending = true;
    sinceOnset = 0.0;
    stableCount = 0;
    recentCount = 0;
    noteStart = detector.getWriteIndex();
    pickRun.start(heardBeforePick());
    heardRunCount = 0;
    heardRun = -1.0;
}

bool ModelPlayer::onCommonPeriod(double low, double note) const noexcept
{
    // The partials the lower note seems to have of its own are the other
    // note's. (Below two notes an octave apart every octave of the lower
    // one would be such a period; an octave below either, a lower note's
    // octave.)
    const double between = ringingNote - note;

    return ringingNote >= 0.0 && fromOctaves(between) >= 0.7 && onPeriodMultiple(note - low, 3) &&
           onPeriodMultiple(ringingNote - low, 3);
}

double ModelPlayer::frameDifferenceAt(double frequency) const noexcept
{
    const double lag = detector.getAnalysisRate() / frequency;
    const auto& d = detector.getDifference();
    const int centre = static_cast<int>(lag);

    if (centre < 2 || centre + 2 >= static_cast<int>(d.size()))
        return 1.0;

    return std::min(1.0, PeriodGoneBelow::differenceAt(d, lag));
}

bool ModelPlayer::periodGaveWay() noexcept
{
    if (currentNote < 0.0 || notePending || levelDb <= gateDb || currentNote != periodNote)
    {
        // Under the gate the note may still play on. While a pick waits, what
        // the period did until the pick is kept for a re-pick of the note.
        if (notePending && currentNote >= 0.0)
            guardRelease.suspend(currentNote - shift);
        else if (currentNote < 0.0 || currentNote != periodNote)
            guardRelease.reset();

        periodNote = currentNote;
        periodHeldCount = 0;
        return false;
    }

    const double frequency = std::exp(targetLogFrequency);
    const int centre = static_cast<int>(detector.getAnalysisRate() / frequency);

    if (centre < 2 || centre + 2 >= static_cast<int>(detector.getDifference().size()))
        return false;

    const double here = frameDifferenceAt(frequency);

    // Held for a run of estimates, the period stays held until it is lost.
    const bool held = periodHeldCount >= periodHeldEstimates;
    const bool gaveWay = held && here > periodLost;

    if (here < periodHeld)
        ++periodHeldCount;
    else if (!held || gaveWay)
        periodHeldCount = 0;

    guardRelease.watch(here);

    // A rise the period came to hold after was that period's own note (a
    // pick's rise fires again as it settles): it does not hide the next
    // note's pick.
    if (!held && periodHeldCount >= periodHeldEstimates)
        heldAfterRise = softRiseAge < softRiseWindow * sampleRate;

    return gaveWay && (softRiseAge >= softRiseWindow * sampleRate || heldAfterRise);
}

bool ModelPlayer::movesToNeighbourPeriod(double p, double c) noexcept
{
    // Past the held note's attack, and off a bend.
    const bool held =
        !notePending && currentNote >= 0.0 && !bendFollowing && p > 0.0 && sinceNote >= attackTime * sampleRate;
    const double base = playedNote();
    const double at = held ? p - base : 0.0;
    // The frame is looked at only for an estimate that can count.
    const bool beside = std::abs(std::abs(at) - 1.0) < NeighbourPeriodRun::onSemitone;
    const double read = base + (at > 0.0 ? 1.0 : -1.0);
    const int step = neighbourPeriodRun.add(at, c, beside ? frameDifferenceAt(noteToFrequency(read)) : 1.0);

    if (step == 0)
        return false;

    changeNote(nearestInt(base + step), p, false);
    return true;
}

bool ModelPlayer::riseCanStart(double fromSounding) const noexcept
{
    // With the level unchanged, a reading an octave or more below is the
    // common period of the two notes.
    return !periodRise || fromSounding > -octaveBelow;
}

bool ModelPlayer::nextInRun(double p) const noexcept
{
    // The sounding note's partials lie closer to the new note's than the
    // octave check can resolve in the frames since the pick, so where that
    // note fades the new note's odd harmonics seem to have gained nothing.
    const double step = std::abs(p - (currentNote - shift));
    return currentNote >= 0.0 && step >= 0.7 && step <= maximumRunStep;
}

int ModelPlayer::runNeeded(bool afterSoftRise, double p, double c) const noexcept
{
    const auto held = SingleNoteRun::endOf(dampedAtPick, fallRatio);
    const bool afterPick =
        notePending && currentNote >= 0.0 && (readsNeighbour || SingleNoteRun::inTuneAfterPick(p, ringingBefore, held));

    if (!(afterSoftRise && !notePending) && !afterPick)
        return ringingRun;

    // After a smaller rise, an estimate read as a note coming in is one,
    // unless what rose names another note beside it. After a pick, one read
    // settled (the attack no longer glides) counts from the same confidence,
    // though it starts no note on its own.
    const bool elsewhere = SingleNoteRun::namedElsewhere(p, currentNote - shift, risenNote(), risePeriodNote());
    const bool comingIn = !notePending && readComingIn && !elsewhere;
    const bool settled = notePending && readSettled && !elsewhere;
    const double step = readsNeighbour ? SingleNoteRun::leastStep : std::abs(p - (currentNote - shift));
    const int needed =
        singleNoteRun.needed(step, c, sinceNote / sampleRate, frameDifferenceAt(noteToFrequency(currentNote - shift)),
                             held, ringingRun, comingIn || settled);

    // A ringing note that sounded alone has stopped: the next one may start
    // on its first estimate.
    const bool named = std::abs(risenNote() - std::round(p)) < 0.5 || std::abs(risePeriodNote() - p) < 0.5;
    const bool first =
        needed == SingleNoteRun::estimates && held == SingleNoteRun::End::Ringing &&
        (readsNeighbour || SingleNoteRun::startsOnFirst(p, c, logFrequencyToNote(logFrequency), named, comingIn));
    return first ? SingleNoteRun::firstEstimates : needed;
}

bool ModelPlayer::riseRunStartsAtOnce(double p, double before, int estimates) const noexcept
{
    return RiseRunStart::startsAtOnce(p, before, currentNote - shift, estimates, softRiseAge / sampleRate,
                                      PitchDetector::hopSize / detector.getAnalysisRate());
}

bool ModelPlayer::pulledOffSounding(double p) const noexcept
{
    if (currentNote < 0.0)
        return false;

    // What rose last names the held note: a reading beside it, towards the
    // note still ringing, is the two read together.
    const double risen = risenNote();
    return RingingPull::pulledOffHeld(p, currentNote - shift, risen, ringingNote);
}

bool ModelPlayer::onSemitoneAfterRise(double p, double previous) const noexcept
{
    // Estimates passing from one note to the other lie between them and
    // move away from the semitone they start near; a sharp or flat attack
    // moves towards it.
    const double n = nearestInt(p);
    const double off = std::abs(p - n);

    if (off < onSemitone || readsNeighbour)
        return true;

    return off < settlingRunStep && nextInRun(p) &&
           (previous < 0.0 || (nearestInt(previous) == n && off <= std::abs(previous - n)));
}

double ModelPlayer::pickRiseLead(bool softRisen) const noexcept
{
    // Under a ringing note the ratio can climb for some ms from the smaller
    // rise to the pick's threshold, and the estimates change from that rise
    // on. A quick rise reports in time; a note already pending restarts at
    // the pick as before.
    const bool oneRise = softRisen && softRising && !periodRise && !notePending;
    return oneRise && softRiseAge >= slowRiseLead * sampleRate && softRiseAge < lateEstimateTime * sampleRate
               ? softRiseAge
               : 0.0;
}

bool ModelPlayer::pickAtSoftRise() noexcept
{
    runOverPick.pick(!notePending && currentNote >= 0.0 &&
                     !PartialsRun::namesOther(newPartials, runOverPick.getEstimate()));
    notePending = true;
    pickRun.start(heardBeforePick());
    heardRunCount = 0;
    heardRun = -1.0;
    sinceOnset = softRiseAge;
    noteStart = softRiseIndex;
    softRiseAge = std::numeric_limits<double>::infinity();
    return sinceOnset > lateEstimateTime * sampleRate;
}

void ModelPlayer::noteHeardRun(double p, double c, bool awayFromSounding) noexcept
{
    if (notePending || currentNote < 0.0)
    {
        heardRunCount = 0;
        heardRun = -1.0;
        return;
    }

    const bool counts = awayFromSounding && c < 0.86;
    const bool onRun = heardRunCount > 0 && std::abs(p - heardRunEstimate) < 0.5;
    heardRunCount = !counts ? 0 : onRun ? heardRunCount + 1 : 1;

    if (!onRun)
        heardRunEstimate = p;

    if (heardRunCount >= ringingRun && heardBeforePick() < 0.0)
    {
        heardRun = heardRunEstimate;
        heardRunAge = sinceNote;
    }
}

double ModelPlayer::heardBeforePick() const noexcept
{
    const double age = sinceNote - heardRunAge;
    return heardRun > 0.0 && age >= 0.0 && age < softRiseWindow * sampleRate ? heardRun : -1.0;
}

void ModelPlayer::notePickRun(double p, bool awayFromSounding) noexcept
{
    static_assert(PickRun::length == ringingRun);

    if (!notePending)
        return;

    if (currentNote >= 0.0 && !awayFromSounding)
        pickRun.breakOff();
    else
        pickRun.add(p, sinceOnset <= lateEstimateTime * sampleRate);
}

bool ModelPlayer::belowSameStrum(double m) const noexcept
{
    const double under = currentNote - shift - m;

    if (std::abs(under - 12.0) >= 0.7 && std::abs(under - 24.0) >= 0.7)
        return false;

    // The strum over which the note held is picked again.
    if (heldAgainstCount >= awayChangeEstimates && std::abs(m - heldAgainst) < 0.7)
        return true;

    return inSameStrum();
}

bool ModelPlayer::strumOctaveAbove(double offset) const noexcept
{
    // Held as a strum's bass against the period its strings share below it,
    // its readings an octave or two above are those strings.
    return keepsOctaveBelow && heldAgainstCount >= awayChangeEstimates && onOctavesAbove(offset);
}

bool ModelPlayer::inSameStrum() const noexcept
{
    // The note started right after its pick, and this pick came soon after.
    const double window = softRiseWindow * sampleRate;
    return pickToStart < window && sinceNote - sinceOnset < window;
}

void ModelPlayer::countOwnOctave(double p, double c) noexcept
{
    if (notePending || currentNote < 0.0 || c < ringingConfidence || ownOctaveRun < 0 ||
        ownOctaveRun >= awayChangeEstimates)
        return;

    // A less confident reading on a multiple of its period (the ringing
    // note's or the pick's partials) neither counts nor breaks the run.
    const double offset = p - (currentNote - shift);

    if (c < 0.86 && onSubharmonic(offset))
        return;

    ownOctaveRun = std::abs(offset) < 0.5 ? ownOctaveRun + 1 : -1;

    if (ownOctaveRun == awayChangeEstimates)
        ownOctaveDb = levelDb;
}

bool ModelPlayer::keepsOwnOctave(double offset) noexcept
{
    if (ownOctaveRun < awayChangeEstimates || levelDb > ownOctaveDb + 20.0 * std::log10(softRiseRatio))
        return false;

    // A note read on its own octave from its start that the estimates then
    // put on twice, three or four times its period has not moved: the string
    // or the body grows such a sub-octave as the note rings, while a lower
    // note picked under it raises the level, or rings on as the played note
    // falls away.
    if (offset < 0.0 && onSubharmonic(offset))
    {
        if (lowerNoteTakesOver(offset))
            return false;

        // Only a sure reading there is the grown sub-octave: a less sure one
        // is the note changing.
        readBelowOwnOctave = readBelowOwnOctave || confidenceBefore >= GuardRelease::sureConfidence;
        return true;
    }

    // Read below it as well, its readings an octave or two above, and a
    // fifth above (the sub-octave's third partial), are its own partials,
    // until it has died away under them.
    if (readBelowOwnOctave &&
        OctaveAboveAlone::soundsAlone(offset, frameDifferenceAt(noteToFrequency(currentNote - shift + offset)), levelDb,
                                      peakDb))
        return false;

    return readBelowOwnOctave && (onOctavesAbove(offset) || std::abs(offset - 7.02) < 0.5);
}

bool ModelPlayer::lowerNoteTakesOver(double offset) const noexcept
{
    return LowerNoteTakesOver::takesOver(onset.getFastLevel(), onset.getSlowLevel(),
                                         frameDifferenceAt(noteToFrequency(currentNote - shift + offset)));
}

bool ModelPlayer::partialOfHeldNote(double offset) noexcept
{
    // A held note read on itself that the estimates then put on three times
    // its frequency, or on its fifth to eighth partial (its tone thins out
    // to one partial as it dies away), with no rise of the level, is read
    // on its own partial: nothing was picked.
    if (onItselfCount < awayChangeEstimates || softRiseAge < softRiseWindow * sampleRate ||
        !(std::abs(offset - thirdPeriod) < 0.5 || (offset > 0.0 && onPeriodMultiple(offset, 5))))
        return false;

    // Soon after its start the note has not died away yet: with its own
    // first partials gone from under the one read, a note of that pitch
    // sounds (the first estimates read three times its period, or what
    // was picked quietly took over), for as long as the note is played.
    if (!ownPartialsLost && sinceNote < thinningTime * sampleRate)
        ownPartialsLost = !ownPartialsUnder(offset);

    return !ownPartialsLost;
}

bool ModelPlayer::ownPartialsUnder(double offset) noexcept
{
    const int n = octaveCheckSize;
    fillNewestWindow(n);
    const double rate = detector.getAnalysisRate();
    const double f0 = noteToFrequency(currentNote - shift);
    const double own =
        Goertzel::magnitude(afterOnset.data(), n, f0, rate) + Goertzel::magnitude(afterOnset.data(), n, 2.0 * f0, rate);
    return own >= ownPartialRatio * Goertzel::magnitude(afterOnset.data(), n, f0 * std::exp2(offset / 12.0), rate);
}

bool ModelPlayer::ringingNoteBeats(double p) const noexcept
{
    // Two ringing notes beat: their sum swings the level while the period
    // holds, and without the sounding note the other one (or its octave,
    // where its second partial outlasts it) is read as before. A rise seen
    // in the period changed the frame, unless the frame without the other
    // note still reads the sounding one: it holds the two notes alone.
    // Not once the ringing note was found struck again (see RingingRepick).
    return readWithoutSounding && (!periodRise || ringingPulled) && ringingNote >= 0.0 &&
           fromOctaves(p - ringingNote) < 0.5 && !ringingRepick.stood(sinceNote - softRiseAge);
}

bool ModelPlayer::ringingPairBeats(double p) const noexcept
{
    // The estimates kept before the rise all came while the played note
    // sounded.
    const double kept = ReadBeforeRise::window * PitchDetector::hopSize / detector.getAnalysisRate() * sampleRate;
    return (!periodRise || ringingPulled) &&
           RingingPairBeat::beats(p, playedNote(), ringingNote, risePeriodNote(), readBeforeRise.readBefore(p),
                                  sinceNote - softRiseAge >= kept);
}

bool ModelPlayer::onRingingNoteOctaves(double p) const noexcept
{
    return ringingNote >= 0.0 && fromOctaves(p - ringingNote) < 0.7;
}

bool ModelPlayer::ringingOctaveUnderRisen(double n, double played) const noexcept
{
    // What rose since the pick names the note played: a reading on the
    // ringing note's octaves is that note, not where the played one went.
    const double risen = risenNote();
    return fromOctaves(n - played) >= 0.7 && onRingingNoteOctaves(n) && std::abs(n - ringingNote) >= 0.7 &&
           risen >= 0.0 && std::abs(risen - played) < 0.5;
}

void ModelPlayer::moveToOwnOctave(double p) noexcept
{
    changeNote(nearestInt(p), p, true);
    ownOctaveRun = 1;
    readBelowOwnOctave = false;
}

void ModelPlayer::watchThirdPeriodAfterStart(double p, double c) noexcept
{
    if (notePending || currentNote < 0.0 || thirdLater != currentNote - shift ||
        sinceNote >= thirdPeriodWindow * sampleRate)
    {
        thirdBefore.stopAfter();
        return;
    }

    // The note above read since the pick once the estimates after the start
    // count too: the start is its third period as if they had come before.
    if (!thirdBefore.readAfterStart(p, c))
        return;

    thirdPeriodFrom = thirdLater;
    thirdPeriodAbove = true;
    thirdPeriodCount = thirdPeriodEstimates - 1;
}

bool ModelPlayer::confirmsThirdPeriod(double p, double c) noexcept
{
    if (thirdPeriodFrom < 0.0 || notePending || currentNote < 0.0)
        return false;

    if (sinceNote >= thirdPeriodWindow * sampleRate || thirdPeriodFrom != currentNote - shift)
    {
        thirdPeriodFrom = -1.0;
        return false;
    }

    // The note above read at least once since the pick, before the start:
    // what rose naming it alone is its second witness, whether the estimate
    // still reads the start or reads the note above surely (below).
    const bool readAbove = thirdPeriodAbove || thirdPeriodAboveOnce;
    const double above = thirdPeriodFrom + thirdPeriod;

    if (!onRingingNoteOctaves(above) &&
        ThirdPeriodRise::namesAboveStart(p, thirdPeriodFrom, newPartials.getNote(), newPartials.getNewShare(),
                                         newPartials.getLead(), readAbove))
    {
        moveToOwnOctave(above);
        return true;
    }

    const bool sure = c >= thirdPeriodConfidence && std::abs(p - nearestInt(p)) < 0.3;
    const double f = risePeriod.getFrequency();
    if (std::abs(p - thirdPeriodFrom - thirdPeriod) >= 0.5 || onRingingNoteOctaves(p) ||
        !(sure || ThirdPeriodRise::confirms(p, c, f > 0.0 ? frequencyToNote(f) : -1.0, risePeriod.getConfidence())))
    {
        // Read so since the pick, the estimates flip between the two.
        if (!(thirdPeriodAbove && std::abs(p - thirdPeriodFrom) < 0.5))
            thirdPeriodCount = 0;

        return false;
    }

    // One such reading can be the note's own third partial, unless what
    // rose lies on that note's partials alone.
    const bool named = ThirdPeriodRise::namedByPartials(p, newPartials.getNote(), newPartials.getNewShare(),
                                                        newPartials.getLead(), readAbove);

    if (++thirdPeriodCount < thirdPeriodEstimates && !named)
        return false;

    // From here it is a note read on its own octave, as if it had started
    // there.
    moveToOwnOctave(p);
    return true;
}

bool ModelPlayer::confirmsLowOctaveStart(double p, double c) noexcept
{
    const double played = notePending || currentNote < 0.0 ? -1.0 : currentNote - shift;

    const bool named =
        LowOctaveStart::namesAbove(played, newPartials.getNewest(), newPartials.isNewestFresh(), newPartials.getNote(),
                                   newPartials.getNewShare(), newPartials.getLead());

    if (!lowOctaveStart.confirms(p, c, played, sinceNote / sampleRate, named))
        return false;

    moveToOwnOctave(p);
    return true;
}

bool ModelPlayer::confirmsRunStepAfterLowStart(double p, double c) noexcept
{
    if (thirdPeriodFrom < 0.0 || notePending || currentNote < 0.0 || ringingNote < 0.0 ||
        sinceNote >= thirdPeriodWindow * sampleRate || thirdPeriodFrom != currentNote - shift ||
        !onSubharmonic(thirdPeriodFrom - ringingNote))
        return false;

    // The next note of a run, a step from the note it replaced (or read an
    // octave or two from it), soon after a start on a multiple of that
    // note's period: the start was that note's period, read as the new one
    // came in. The readings of the run lie on one octave.
    const double q = p + 12.0 * nearestInt((ringingNote - p) / 12.0);
    const double step = std::abs(q - ringingNote);

    if (c < ringingConfidence || step < 0.7 || step > maximumRunStep || std::abs(p - nearestInt(p)) >= 0.3)
    {
        runStepCount = 0;
        return false;
    }

    runStepCount = runStepCount > 0 && nearestInt(p) == nearestInt(runStepEstimate) ? runStepCount + 1 : 1;
    runStepEstimate = p;

    if (runStepCount < thirdPeriodEstimates)
        return false;

    moveToOwnOctave(q);
    return true;
}

bool ModelPlayer::confirmsLoweredStart(double p, double c) noexcept
{
    if (loweredFrom < 0.0 || notePending || currentNote < 0.0)
        return false;

    if (sinceNote >= loweredStartWindow * sampleRate || loweredFrom != currentNote - shift + 12.0)
    {
        loweredFrom = -1.0;
        return false;
    }

    if (c < loweredStartConfidence || !readsLoweredNote(p))
    {
        loweredCount = 0;
        return false;
    }

    if (++loweredCount < loweredStartEstimates)
        return false;

    // The odd harmonics of half the note that the check found were the
    // note's own, blurred in the short window after the pick.
    moveToOwnOctave(p);
    return true;
}

bool ModelPlayer::readsLoweredNote(double p) const noexcept
{
    if (std::abs(p - loweredFrom) < 0.3)
        return true;

    const double lean = loweredRead - loweredFrom;
    return std::abs(lean) >= 0.3 && std::abs(p - (loweredFrom + (lean > 0.0 ? 1.0 : -1.0))) < 0.3;
}

bool ModelPlayer::confirmsRefusedOctave(double p, double c) noexcept
{
    if (refusedBelow < 0.0 || notePending || currentNote < 0.0 || c < ringingConfidence ||
        ownOctaveRun >= awayChangeEstimates || std::abs(p - refusedBelow) >= 0.5)
        return false;

    // The note that sounded at the start, still ringing, is read there too.
    if (ringingNote >= 0.0 && std::abs(refusedBelow - ringingNote) < 0.7)
        return false;

    // The check and the estimates agree on the lower octave: the sounding
    // note's partials did not fake it.
    if (++refusedCount < awayChangeEstimates)
        return false;

    changeNote(nearestInt(p), p, true);
    return true;
}

bool ModelPlayer::confirmsOctaveBelowStart(double p, double c) noexcept
{
    if (readAbove < 0.0 || notePending || currentNote < 0.0)
        return false;

    if (sinceNote >= loweredStartWindow * sampleRate || readAbove != currentNote - shift)
    {
        readAbove = -1.0;
        return false;
    }

    if (c < loweredStartConfidence || std::abs(p - (readAbove - 12.0)) >= 0.3 || onRingingNoteOctaves(p))
    {
        belowCount = 0;
        return false;
    }

    // Read on itself from its start for a run of estimates, or without
    // partials of its own below, it keeps its octave.
    if (++belowCount < loweredStartEstimates || ownOctaveRun >= awayChangeEstimates ||
        !lowerNoteSounds(nearestInt(p), readAbove, octaveCheckSize, replacedNote))
        return false;

    // The pick's first frames gave the new note's second partial more weight
    // than its fundamental.
    moveToOwnOctave(p);
    return true;
}

bool ModelPlayer::confirmsOtherSideOfBorder(double p) noexcept
{
    if (borderStart < 0.0)
        return false;

    const double start = borderStart;
    borderStart = -1.0;
    const double held = currentNote - shift;

    if (notePending || currentNote < 0.0 || nearestInt(start) != held)
        return false;

    // Only the estimate right after the start decides, and only for the
    // semitone across the border from the held one.
    const double other = held + (start > held ? 1.0 : -1.0);

    if (std::abs(p - other) >= 0.3)
        return false;

    moveToOwnOctave(p);
    borderRise = other;
    borderRiseStep = other - held;
    borderRiseLast = p;
    borderRiseCount = 0;
    return true;
}

bool ModelPlayer::confirmsRiseAfterBorder(double p, double c) noexcept
{
    if (borderRise < 0.0)
        return false;

    if (notePending || currentNote < 0.0 || sinceNote >= attackTime * sampleRate || currentNote - shift != borderRise)
    {
        borderRise = -1.0;
        return false;
    }

    // The attack's pitch went on the way it crossed the border: a run of
    // steady estimates on the next semitone is the note.
    const double next = borderRise + borderRiseStep;

    // Its octave below neither counts nor breaks the run.
    if (std::abs(p - next + 12.0) < 0.3)
        return false;

    // On its way there, past the reading before, it counts too.
    const bool onNext = std::abs(p - next) < 0.3;
    const bool onTheWay = (p - borderRiseLast) * borderRiseStep >= borderRiseProgress &&
                          (next - p) * borderRiseStep > 0.0 && std::abs(next - p) <= 0.5;
    borderRiseCount = c >= borderRiseConfidence && (onNext || onTheWay) ? borderRiseCount + 1 : 0;
    borderRiseLast = p;

    if (borderRiseCount < borderRiseEstimates)
        return false;

    borderRise = -1.0;
    moveToOwnOctave(p);
    return true;
}

bool ModelPlayer::confirmsRunAfterLowStart(double p, double c) noexcept
{
    if (lowStart < 0.0 || notePending || currentNote < 0.0)
        return false;

    const double sounding = currentNote - shift;

    if (sinceNote >= attackTime * sampleRate || (lowStart != sounding && !riseOverLowStart.holds(sounding)))
    {
        lowStart = -1.0;
        riseOverLowStart.reset();
        return false;
    }

    // A shared period lies below the notes that share it. Readings there,
    // on the start's octaves or its third partial, or on the note that rang
    // at the pick neither count nor break the run.
    const double fromStart = p - lowStart;

    if (fromStart < 0.7 || fromOctaves(fromStart) < 0.7 || std::abs(fromStart - thirdPeriod) < 0.7 ||
        onRingingNoteOctaves(p))
        return false;

    if (c < ringingConfidence)
    {
        lowStartRunCount = 0;
        return false;
    }

    lowStartRunCount = lowStartRunCount > 0 && std::abs(p - lowStartRunEstimate) < 0.5 ? lowStartRunCount + 1 : 1;
    lowStartRunEstimate = p;

    if (lowStartRunCount < ringingRun)
        return false;

    // Pulled towards the note that rang at the pick, the run reads a
    // semitone between the two: what rose names the note.
    const double named = RingingPull::namedUnderPull(p, newPartials, ringingNote);

    if (!riseOverLowStart.moves(named, sounding))
        return false;

    moveToOwnOctave(named);
    return true;
}

bool ModelPlayer::ringingReadInRun(double p, double c) const noexcept
{
    // More of them than the run has estimates, and the sounding note still
    // holds the frame.
    const double fromSounding = p - (currentNote - shift);
    return notePending && currentNote >= 0.0 && ringingSkipped < ringingCount && c < 0.86 &&
           std::abs(fromSounding) < 0.7;
}

bool ModelPlayer::namesRun(double run) const noexcept
{
    return std::abs(newPartials.getNote() - run) < 0.5 ||
           (newPartials.isNewestFresh() && std::abs(newPartials.getNewest() - run) < 0.5);
}

int ModelPlayer::runLeadBelowFloor(double p, double c, bool below) noexcept
{
    // A lower note taking over the frame reads more clearly with every
    // estimate; one read on at the same confidence (the period a note picked
    // a fifth above shares with the ringing one) leads into no run.
    const bool leads = below && notePending && currentNote >= 0.0;
    const bool close = leadCount != 0 && std::abs(p - estimateBefore) < 0.5;
    const bool rises = close && leadCount > 0 && c > confidenceBefore;
    const int lead = leads && rises && c >= ringingConfidence ? leadCount : 0;

    if (!leads || c >= ringingConfidence)
        leadCount = 0;
    else if (!close)
        leadCount = 1;
    else
        leadCount = rises ? std::min(leadCount + 1, ringingRun - 2) : -1;

    return lead;
}

int ModelPlayer::countRisingBelow(double p, double c, bool below) noexcept
{
    if (!below || !notePending || currentNote < 0.0)
        risingCount = 0;
    else if (risingCount > 0 && std::abs(p - estimateBefore) < 0.5 && c > confidenceBefore)
        ++risingCount;
    else
        risingCount = 1;

    return risingCount;
}

bool ModelPlayer::shortRunBelowStarts(int count, int rising, double p) noexcept
{
    // A lower note taking over from the ringing one reads more clearly with
    // every estimate from its first on, and the run takes in all of them; a
    // shared period or a thump there reads on at about one confidence, and a
    // note kept under the floor for longer than the run takes in has its
    // whole run to go.
    return count == ringingRun - 1 && rising == count && lowerRunSounds(p);
}

bool ModelPlayer::recentRunBelow(double p, double c, bool below) noexcept
{
    double q = -1.0;

    if (below && notePending && currentNote >= 0.0)
    {
        detector.analyseRecentWithout(std::exp(logFrequency));
        const double f = detector.getRecentFrequency();

        if (f > 0.0 && detector.getRecentConfidence() >= recentBelowConfidence && detector.getRecentConfidence() > c &&
            detector.getRecentEnergyRatio() < ringingHoldsRatio && std::abs(frequencyToNote(f) - p) < 0.7)
            q = frequencyToNote(f);
    }

    const bool close = q > 0.0 && recentBelowCount > 0 && std::abs(q - recentBelow) < 0.5;
    recentBelowCount = q < 0.0 ? 0 : close ? recentBelowCount + 1 : 1;
    recentBelowMean = close ? 0.5 * (q + recentBelow) : q;
    recentBelow = q;
    // A thump fades; the lower note reads more clearly with every estimate.
    return recentBelowCount >= 2 && c > confidenceBefore;
}

bool ModelPlayer::continuesSoftRiseRun(bool withoutSounding) const noexcept
{
    return withoutSounding && softRiseAge > lateEstimateTime * sampleRate && softRiseAge < softRiseWindow * sampleRate;
}

bool ModelPlayer::readsRefusedOctave(double p) const noexcept
{
    return refusedBelow >= 0.0 && std::abs(p - refusedBelow) < 0.7 && inSameStrum();
}

bool ModelPlayer::lowerRunSounds(double m) noexcept
{
    const double sounding = currentNote - shift;
    return m - sounding <= -octaveBelow && resolvesPartials(nearestInt(m)) &&
           lowerNoteSounds(nearestInt(m), sounding, static_cast<int>(analysedSinceOnset()));
}

bool ModelPlayer::runBeforeUncertainStart(double c, bool late) const noexcept
{
    return notePending && late && currentNote < 0.0 && c >= ringingConfidence;
}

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
    // (within a strum, they are its strings an octave up).
    // Under another sounding note the check only raises the estimate: the
    // sounding note's partials can sit on the odd harmonics of half the
    // new note's frequency.
    const bool repick = currentNote >= 0.0 && std::abs(p - (currentNote - shift)) < 0.7;
    // Read on the octave below that the check found for the sounding
    // note's start, within its strum, it is the strum's bass.
    const bool strumBass = readsRefusedOctave(p);
    double m;
    double refused = -1.0;
    double raisedTo = -1.0;

    if (repick)
    {
        m = !inSameStrum() && pickedOctaveAbove(p) ? p + 12.0 : p;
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
    const double underRun = pickRun.octavesBelow(p);

    if (underRun > 0.0)
        m = std::max(m, p + underRun);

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
    m = HalfPeriodStart::start(m, p, c, frameDifferenceAt(noteToFrequency(m + 12.0)),
                               currentNote >= 0.0 ? currentNote - shift : -1.0, repick, sinceNote < sinceOnset);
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
    guardRelease.resume(o);
    const double soundingAtPick = currentNote >= 0.0 ? currentNote - shift : -1.0;
    shift = foldIntoRange(o);
    noteOn(nearestInt(shift + o), false);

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

void ModelPlayer::followHeldNote(double p, double c) noexcept
{
    const double fs = sampleRate;
    // Following the current note.
    const double base = currentNote - shift;
    const double r = 12.0 * nearestInt((p - base) / 12.0);

    // Read on itself by confident estimates since its start.
    if (std::abs(p - base) < 0.5 && onItselfCount < awayChangeEstimates)
        ++onItselfCount;

    singleNoteRun.watch(p, c, base, logFrequencyToNote(logFrequency));

    if (const double q = startReview.take(p, c, base, sinceOnset / fs);
        q >= 0.0 && reviewedNoteSounds(q, base, startReview.getRinging()))
    {
        moveToOwnOctave(q);
        return;
    }

    if (movedAway(p, c))
        return;

    if (r != 0.0 && std::abs(p - base - r) < 1.0)
        p -= r;

    const double deviation = p - base;

    const double ref = recentCount == 5 ? recent[static_cast<std::size_t>(recentIndex)] : p;
    const double k = nearestInt((p - ref) / 12.0);
    const double speed = std::abs(p - (12.0 * k + ref)) / (240.0 * detector.getDecimation() / fs);

    bendDisplay = std::clamp(deviation, -2.99, 2.99) * 100.0;
    const double A = std::abs(deviation);

    if (A < 0.5)
        bendFollowing = false;
    else if (bendEnabled && A <= 2.6 && speed < 15.0 && std::abs(previousDeviation) < 0.6 &&
             sinceNote >= attackTime * fs)
        bendFollowing = true;

    previousDeviation = deviation;

    if (bendFollowing && (A > 2.6 || speed > 60.0))
        bendFollowing = false;

    // Legato: the median of the last estimates settles on another note.
    medianRing[static_cast<std::size_t>(medianIndex)] = p;
    medianIndex = (medianIndex + 1) % 9;
    medianCount = std::min(9, medianCount + 1);

    std::array<double, 9> sorted{};

    for (int j = 0; j < medianCount; ++j)
        sorted[static_cast<std::size_t>(j)] = medianRing[static_cast<std::size_t>((medianIndex - 1 - j + 18) % 9)];

    std::sort(sorted.begin(), sorted.begin() + medianCount);
    const double D = sorted[static_cast<std::size_t>(medianCount / 2)];

    const double C = medianHistory[static_cast<std::size_t>((historyIndex + 1) & 3)];
    medianHistory[static_cast<std::size_t>(historyIndex)] = D;
    historyIndex = (historyIndex + 1) & 3;

    const int G = nearestInt(D);
    const int Hn = nearestInt(base);
    const int dist = std::abs(G - Hn);

    const bool candidate = medianCount == 9 && dist > 0 && std::abs(D - G) < (dist == 1 ? 0.3 : 0.45) &&
                           !bendFollowing && std::abs(D - C) < 0.3 && levelDb > gateDb - 6.0;

    if (candidate)
    {
        if (G == legatoCandidate)
        {
            ++legatoCount;
        }
        else
        {
            legatoCandidate = G;
            legatoCount = 1;
        }
    }
    else
    {
        legatoCount = std::max(0, legatoCount - 1);
    }

    if (legatoCount >= 6 && RingingGlide::holds(G, base, ringingNote, frameDifferenceAt(noteToFrequency(G)),
                                                frameDifferenceAt(noteToFrequency(base))))
        legatoCount = 0;

    if (legatoCount >= 6 && G - base <= -octaveBelow &&
        (keepsOwnOctave(G - base) || keepsOctaveBelow || !lowerNoteSounds(G, base, octaveCheckSize, replacedNote) ||
         onCommonPeriod(G, base)))
        legatoCount = 0;

    if (legatoCount >= 6 && G > base && keepsOwnOctave(G - base))
        legatoCount = 0;

    if (legatoCount >= 6 && strumOctaveAbove(G - base))
        legatoCount = 0;

    if (legatoCount >= 6 && partialOfHeldNote(G - base))
        legatoCount = 0;

    if (legatoCount >= 6 && (ringsOverHeldNote(G) || (G < base && heldAsStrumTop())))
        legatoCount = 0;

    // The note glides to the estimate unless that lies off the note the
    // median settled on (a stray reading as the change completes).
    if (legatoCount >= 6)
    {
        changeNote(G, std::abs(p - G) < 1.0 ? p : static_cast<double>(G), false);
        return;
    }

    if (bendEnabled)
    {
        if (bendFollowing || A < 0.6)
        {
            const double J = std::clamp((A - 0.4) / 0.8, 0.0, 1.0);
            bendTarget = (0.5 + 0.5 * J) * deviation;
        }
    }
    else
    {
        bendTarget = 0.0;
    }
}

bool ModelPlayer::reviewedNoteSounds(double q, double played, double ringing) noexcept
{
    const double n = nearestInt(q);

    // Further below than a run's step, the reading is a whole multiple of
    // the period of a note that holds the frame (the played one, or the one
    // that rang at the pick) unless that period has left it.
    auto left = [this, n](double note) {
        return note < 0.0 || !onPeriodMultiple(note - n) || frameDifferenceAt(noteToFrequency(note)) > reviewPeriodLost;
    };

    if (n - played < -maximumRunStep)
        return frameDifferenceAt(noteToFrequency(played)) > reviewPeriodLost && left(ringing);

    // An octave or more above, on one of its harmonics, the reading is a
    // partial of the played note unless that note has none of its own.
    if (n - played >= octaveBelow && onHarmonic(noteToFrequency(n), noteToFrequency(played)))
        return !lowerNoteSounds(played, n, octaveCheckSize);

    return true;
}

bool ModelPlayer::startsPlainly(double p, double c, bool inRun) noexcept
{
    const bool runSoFar = ringingCount + 1 >= PlainStart::estimates;
    plainStart.add(p, c);
    return inRun && runSoFar && plainStart.plain();
}

bool ModelPlayer::movesAfterDip() const noexcept
{
    // In the sounding note's release the level shows no pick; the
    // estimates falling away and a plain run on another note after it do.
    return awayCount >= ringingRun && awayOffset > -octaveBelow && plainStart.plain() &&
           plainStart.sinceDip() <= ringingRun + 2 && onset.getFastLevel() < onset.getSlowLevel();
}

bool ModelPlayer::movesOnReleaseRise(double p) noexcept
{
    // The estimate reads the falling note and a new one together; what rose
    // reads the new one alone.
    const double base = currentNote - shift;

    if (bendFollowing || confidenceBefore >= 0.86 || !inHeldRelease())
        return false;

    const double n = releaseRise.noteOver(p, base);

    if (n < 0.0)
        return false;

    changeNote(nearestInt(n), n, true);
    return true;
}

bool ModelPlayer::movesOnConfirmedReleaseRise(double c) noexcept
{
    // The estimates lose their confidence on the mix; what rose, read alike
    // twice, is the new note.
    if (notePending || currentNote < 0.0 || bendFollowing || c >= ringingConfidence || !inHeldRelease())
        return false;

    const double n = releaseRise.confirmedNote(currentNote - shift);

    if (n < 0.0)
        return false;

    changeNote(nearestInt(n), n, true);
    return true;
}

bool ModelPlayer::inHeldRelease() const noexcept
{
    // A note held a while, now falling: a run's next note comes sooner.
    return sinceNote >= heldReleaseTime * sampleRate && onset.getFastLevel() < onset.getSlowLevel();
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

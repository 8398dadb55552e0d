// The held note: its legato changes, the moves to where the estimates
// settle away from it, and the bend.

#include "product/violin/ModelPlayer.h"

#include "product/violin/legato/RingingGlide.h"
#include "product/violin/legato/RunOctaveBelow.h"
#include "product/violin/octave/HalfPeriodStart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quarnorvel
{

using namespace notes;

void ModelPlayer::changeNote(int note, double p, bool correction) noexcept
{
    movedBy = currentNote >= 0.0 ? note - (currentNote - shift) : 0.0;
    movedFrom = currentNote >= 0.0 ? currentNote - shift : -1.0;
    shift = foldIntoRange(note);
    noteOn(nearestInt(shift + note), true);
    movedDown = movedBy < 0.0;

    // A correction to the semitone beside is the same note settling; a move
    // further is to another note, read from here on.
    if (correction)
        sureReading.noteCorrected(sinceOnset / (PitchDetector::hopSize * detector.getDecimation()),
                                  std::abs(movedBy) < SureReading::settlingStep);
    else
        sureReading.noteChanged(note);

    startedAnew = !correction || (startedAnew && std::abs(movedBy) < SureReading::settlingStep);
    targetLogFrequency = std::log(noteToFrequency(p));
    targetSure = false;

    if (correction)
        logFrequency = targetLogFrequency;

    legatoCount = 0;
    medianCount = 0;
    awayCount = 0;
    riseNamedStart = false;
    raisedOver = -1.0;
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
        // Read surely as a note that came after the one held, it started.
        const bool anew = sureReading.readsAfterNote(base + away);
        changeNote(nearestInt(base + away), p, true);
        startedAnew = anew;
        return true;
    }

    return false;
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

bool ModelPlayer::movesAfterDip() const noexcept
{
    // In the sounding note's release the level shows no pick; the
    // estimates falling away and a plain run on another note after it do.
    return awayCount >= ringingRun && awayOffset > -octaveBelow && plainStart.plain() &&
           plainStart.sinceDip() <= ringingRun + 2 && onset.getFastLevel() < onset.getSlowLevel();
}

} // namespace quarnorvel

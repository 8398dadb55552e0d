// The runs of estimates that start a picked note: how many a run needs,
// and a smaller rise of the level taken as a pick.

#include "product/violin/ModelPlayer.h"

#include "product/violin/picks/PartialsRun.h"
#include "product/violin/picks/RiseRunStart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarnorvel
{

using namespace notes;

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

} // namespace quarnorvel

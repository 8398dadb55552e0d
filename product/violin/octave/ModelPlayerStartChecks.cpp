// The checks soon after a start that move it to the octave or semitone
// its next estimates read.

#include "product/violin/ModelPlayer.h"

#include "product/violin/octave/ThirdPeriodRise.h"

#include <cmath>

namespace quarnorvel
{

using namespace notes;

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

} // namespace quarnorvel

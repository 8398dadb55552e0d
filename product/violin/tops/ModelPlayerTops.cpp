// Chord tops: the melody note over a strum or over ringing strings, read
// from what rose since the pick.

#include "product/violin/ModelPlayer.h"

#include "product/violin/octave/StartHarmonic.h"
#include "product/violin/octave/SureReading.h"
#include "product/violin/tops/MelodyOnTop.h"
#include "product/violin/tops/OctaveStruckAgain.h"
#include "product/violin/tops/OwnNoteStruckAgain.h"
#include "product/violin/tops/RingingStruckAgain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarnorvel
{

using namespace notes;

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
    // Not on a harmonic of a note just started that the detector reads
    // surely, with no string come in since: that dip is its own partial.
    if (q < sounding + 2.5 || p > q - 0.5 || (strumTopAfterPick && !onPeriodMultiple(q - p)) ||
        onHarmonicOfSureReading(q, true))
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
    const double f = detector.getFrequency();
    const double heard = f > 0.0 ? frequencyToNote(f) : -1.0;
    const double full = newPartials.pickedOver(p, played);
    const bool damped = SingleNoteRun::endOf(dampedAtPick, fallRatio) != SingleNoteRun::End::Ringing;
    const bool sooner = full < 0.0 && MelodyOnTop::readsPickedOverSooner(newPartials, quickPartials, p,
                                                                         detector.getConfidence(), played, damped);
    const NewPartials& over = sooner ? quickPartials : newPartials;
    const double n = sooner ? quickPartials.pickedOver(p, played) : full;

    // Right after a pick, a reading on a multiple of the estimate's period
    // is that note's own brighter partials.
    const bool afterPick = notePending || sinceOnset < pickedOverWait * sampleRate;

    // How much the estimate's own partials changed, against the rise at n.
    const double ownChange = n >= 0.0 ? over.ringChange(p, n, NewPartials::overPickedHarmonics) : 0.0;

    // Save a twelfth over it, when none of the estimate's own partials rose
    // with it, and an octave, when its odd partials kept on as they were
    // (the same note picked again brighter changes them too).
    const bool twelfth = std::abs(n - p - notes::twelfth) < 0.35;
    // While a pick waits, only right after its onset: later in the stroke an
    // octave is a chord tone strummed over the bass just struck.
    const bool octave = (!notePending || sinceOnset < octaveOverWindow * sampleRate) && std::abs(n - p - 12.0) < 0.35;
    const bool clearlyOver =
        (twelfth && over.ringRise(p, n, NewPartials::overPickedHarmonics) < NewPartials::overPickedRingShare) ||
        (octave && ownChange < NewPartials::overOctaveRingShare);

    // Nor from a smaller jump: the note picked is settling.
    const bool settling = afterPick && newPartials.getJump() < NewPartials::overSettledJump;

    // Two octaves over it away from a pick, when the estimate's other partials
    // changed: that note was struck again, its 4th partial the brightest; an
    // octave over it, when its partials and period tell so (OctaveStruckAgain).
    const bool twoOctaves = std::abs(n - p - 24.0) < 0.35;
    const bool away = n >= 0.0 && !afterPick && (twoOctaves || std::abs(n - p - 12.0) < OctaveStruckAgain::span);
    const bool struckAgain =
        away &&
        ((twoOctaves && ownChange >= NewPartials::overOctaveRingShare) ||
         OctaveStruckAgain::reads(p, n, ownChange,
                                  OctaveStruckAgain::differenceNear(detector.getDifference(),
                                                                    detector.getAnalysisRate() / noteToFrequency(n)),
                                  newPartials.getJump()));

    // On the octave of the note ringing under the played one, with the
    // estimate near that note: that note struck again.
    const bool ringingAgain = RingingStruckAgain::octaveOver(n, heard, ringingNote, played);

    // An octave over the note read surely that nothing repeating at its
    // period came with (OctaveRepeat), while that note's odd partials
    // changed with the rise: that note picked again.
    const bool playedAgain = std::abs(p - heard) < OctaveRepeat::sameNote &&
                             detector.getConfidence() >= SureReading::sureConfidence && octaveRepeat.noNoteAt(n) &&
                             ownChange >= NewPartials::overOctaveRingShare;

    // Off those, a reading with which the estimate's own partials changed:
    // the sounding note picked again, its attack brightest higher up.
    const bool ownAgain = OwnNoteStruckAgain::reads(p, n, heard, detector.getConfidence(), ownChange);

    if (n >= 0.0 && !settling && !struckAgain && !ringingAgain && !playedAgain && !ownAgain &&
        !(afterPick && notes::onPeriodMultiple(n - p) && !clearlyOver) && !onHarmonicOfStart(n))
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

    if (q < 0.0 || onHarmonicOfStart(q))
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

    if (q >= 0.0 && !onHarmonicOfStart(q))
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

bool ModelPlayer::onHarmonicOfStart(double n) noexcept
{
    if (onHarmonicOfSureReading(n))
        return true;

    // The detector's own estimate: the readings before may have moved it.
    const double f = detector.getFrequency();
    const bool startedByPick =
        !notePending && currentNote >= 0.0 && sinceNote < sinceOnset && sinceOnset < pickedOverWait * sampleRate;
    return startedByPick && f > 0.0 &&
           StartHarmonic::ownPartial(n, playedNote(), frequencyToNote(f), detector.getConfidence(), confidenceBefore,
                                     risePeriodNote(), risePeriod.getConfidence(), ringingNote,
                                     sinceLaterRise < sinceOnset);
}

bool ModelPlayer::onHarmonicOfSureReading(double n, bool risenAtStart) noexcept
{
    // Read surely as a new reading, however it started; or, another note
    // than the one before, read surely by the detector's own estimate now.
    const bool justStarted = !notePending && currentNote >= 0.0 && sinceNote < pickedOverWait * sampleRate;
    const double f = detector.getFrequency();
    const double own = f > 0.0 ? frequencyToNote(f) : -1.0;
    double reading = sureReading.freshRun(freshStartEstimates);
    const bool readBefore = reading < 0.0;

    if (reading < 0.0 && startedAnew && detector.getConfidence() >= SureReading::sureConfidence &&
        std::abs(own - playedNote()) < 0.5)
        reading = own;

    const bool strummed = risenAtStart ? sinceLaterRise < sinceNote : sinceLaterRise < std::max(sinceOnset, sinceNote);

    if (!justStarted || !StartHarmonic::onSureReading(n, playedNote(), reading, strummed))
        return false;

    // Read surely before the pick too, or new since and not the note that
    // sounded then, with none of its own partials risen since: a string
    // ringing from before under the note picked over it. A reading new
    // since may stand beside the note that sounded, whose leak fills the
    // block before; one read before rang there itself.
    const bool picked = sinceNote <= sinceOnset && sinceOnset < pickedOverWait * sampleRate;
    const bool newBeside = startedAnew && (ringingNote < 0.0 || std::abs(reading - ringingNote) >= 0.5);

    if (!picked || !(readBefore || newBeside))
        return true;

    return readingOwnPartials.rose(detector.getWideRing(), PitchDetector::ringMask, detector.getWriteIndex(),
                                   sinceOnset / detector.getDecimation(), static_cast<int>(analysedSinceOnset()),
                                   detector.getAnalysisRate(), reading, n, readBefore ? -1.0 : ringingNote);
}

bool ModelPlayer::risenBelowSounding(double m) const noexcept
{
    // What rose since the pick, read clearly on the lower note, is that
    // note's own partials: a re-pick of the sounding one read low brings none.
    const double q = NeighbourRise::clearReading(newPartials, risePeriod);
    return q >= 0.0 && std::abs(q - nearestInt(m)) < 0.5;
}

} // namespace quarnorvel

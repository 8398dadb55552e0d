// Readings of the estimate under a note still ringing: the detector with
// that note taken out, a pair read between, a note picked under it.

#include "product/violin/ModelPlayer.h"

#include "product/violin/ringing/RingingPairBeat.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

using namespace notes;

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

double ModelPlayer::followSharedPeriodRise(double p) noexcept
{
    const double f = detector.getFrequency();

    if (currentNote < 0.0 || notePending || f <= 0.0)
        return p;

    const double heard = frequencyToNote(f);
    const double named = sharedPeriodRise.runNamed();

    // Held over the note it was picked over, another note picked over that
    // one shares its period instead (that one struck again does not).
    const bool overHeld = pickedOverNote >= 0.0 && std::abs(playedNote() - pickedOverNote) <= 0.5 &&
                          std::abs(heard - pickedOverFrom) <= 0.5 &&
                          std::abs(named - pickedOverFrom) >= SharedPeriodRise::leastStep;
    const double played = overHeld ? pickedOverFrom : playedNote();

    if (named >= 0.0 && std::abs(named - playedNote()) < SharedPeriodRise::leastStep)
        return p;

    // Neither the note played nor one at the estimate itself changed beside
    // the named note. Under the note held over it, only a rise counts: that
    // note fades on the harmonics the two share.
    const int h = NewPartials::overPickedHarmonics;
    const auto changed = [&](double under)
    { return overHeld ? newPartials.ringRise(under, named, h) : newPartials.ringChange(under, named, h); };
    const double ring =
        named >= 0.0 ? std::max(changed(played), std::abs(heard - played) < 0.5 ? 0.0 : changed(heard)) : 1.0;
    const double n = sharedPeriodRise.take(heard, detector.getConfidence(), played, ring);

    if (n < 0.0)
        return p;

    // The top held before was the note before's: readings under it are no
    // longer that note's strings ringing.
    changeNote(nearestInt(n), n, true);
    steadyTop.release();

    // Over the estimate, it is held there as a note picked over the one read.
    if (n > heard + 0.5)
    {
        pickedOverNote = n;
        pickedOverFrom = heard;
        pickedOverRelease.take(n, heard, newPartials);
    }

    return n;
}

} // namespace quarnorvel

// The octave check of a start and the guards that keep the held note
// off its own partials, sub-octaves and shared periods.

#include "product/violin/ModelPlayer.h"

#include "product/dsp/Goertzel.h"
#include "product/violin/octave/LowerNotePartials.h"

#include <algorithm>
#include <cmath>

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

bool ModelPlayer::ownFundamentalHeard(double note) noexcept
{
    const int n = octaveCheckSize;
    fillNewestWindow(n);
    const double rate = detector.getAnalysisRate();
    const double f0 = noteToFrequency(note);
    return Goertzel::magnitude(afterOnset.data(), n, f0, rate) >=
           ownPartialRatio * Goertzel::magnitude(afterOnset.data(), n, 2.0 * f0, rate);
}

double ModelPlayer::energyAtNote(double note, int age) noexcept
{
    const int n = octaveCheckSize;
    const float* ring = detector.getWideRing();
    const int end = detector.getWriteIndex() - age;

    if (readingHann[0] == 0.0)
        hannWindow(readingHann.data(), n);

    for (int j = 0; j < n; ++j)
    {
        const auto w = static_cast<std::size_t>(j);
        readingWindow[w] = ring[(end - n + j) & PitchDetector::ringMask] * readingHann[w];
    }

    return Goertzel::magnitude(readingWindow.data(), n, noteToFrequency(note), detector.getAnalysisRate());
}

double ModelPlayer::ownEnergyBefore(double note) noexcept
{
    constexpr int age = PitchDetector::ringMask + 1 - octaveCheckSize;
    constexpr int hop = PitchDetector::hopSize;
    static_assert((PitchDetector::ringMask + 1) / hop < heldHistorySize, "the history spans the ring");
    const double bin = detector.getAnalysisRate() / octaveCheckSize;
    double e = energyAtNote(note, age);
    double counted[4] = {-1.0, -1.0, -1.0, -1.0};

    // The notes played while the window's samples were written, each once.
    for (long long k = (PitchDetector::ringMask + 1) / hop; k >= age / hop && k < heldCount; --k)
    {
        const double held = heldHistory[static_cast<std::size_t>((heldCount - 1 - k) % heldHistorySize)];

        if (held < 0.0 || std::abs(held - note) < 0.5 ||
            std::find(std::begin(counted), std::end(counted), held) != std::end(counted))
            continue;

        *std::find(std::begin(counted), std::end(counted), -1.0) = held;
        e -= LowerNotePartials::hannLeak((noteToFrequency(note) - noteToFrequency(held)) / bin) *
             energyAtNote(held, age);

        if (counted[3] >= 0.0)
            break;
    }

    return std::max(0.0, e);
}

bool ModelPlayer::revisesToSureReading() noexcept
{
    sureReading.riseNamed(newPartials.getNote());

    if (notePending || currentNote < 0.0 || dampedAtPick)
        return false;

    const double played = playedNote();
    const double q = sureReading.candidate(played);

    if (q < 0.0)
        return false;

    const double reading = sureReading.runNote();

    // A reading back after the pick is the string that sounded before it
    // ringing on under the note picked over it where what rose with the
    // pick reads that note surely, and where the start kept a strum's
    // note over the period its strings share.
    if (sureReading.returnedRun() &&
        ((std::abs(risePeriodNote() - played) < 0.5 && risePeriod.getConfidence() >= SureReading::sureConfidence) ||
         keepsOctaveBelow))
        return false;

    const bool ownPartials = q > played || lowerNoteSounds(q, played, octaveCheckSize);
    const bool risenOnReading =
        std::abs(risePeriodNote() - q) < 0.5 && risePeriod.getConfidence() >= SureReading::sureConfidence;

    if (!sureReading.revises(played, energyAtNote(reading, 0), energyAtNote(reading + 12.0, 0), energyAtNote(played, 0),
                             ownPartials, q == raisedOver, risenOnReading))
        return false;

    changeNote(nearestInt(q), reading, true);
    return true;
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
    // on its own partial: nothing was picked. On its third, only while the
    // energy there has not grown since its attack: a note picked a twelfth
    // over it too softly for a pick brings energy the partial never gains.
    const bool third = std::abs(offset - thirdPeriod) < 0.5;

    if (onItselfCount < awayChangeEstimates || softRiseAge < softRiseWindow * sampleRate ||
        !(third || (offset > 0.0 && onPeriodMultiple(offset, 5))) || (third && heldThird.grew()))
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

} // namespace quarnorvel

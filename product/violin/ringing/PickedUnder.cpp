#include "product/violin/ringing/PickedUnder.h"

#include "product/dsp/Goertzel.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

using namespace notes;

void PickedUnder::reset() noexcept
{
    least = 0.0;
    alone = -1.0;
    leastCount = 0;
    highest = 0.0;
    runNote = -1.0;
    runCount = 0;
    missedCount = 0;
}

bool PickedUnder::risen(double energyRatio, double heard) noexcept
{
    if (leastCount >= leastEstimates && energyRatio >= leastShare && energyRatio >= riseRatio * least)
    {
        highest = std::max(highest, energyRatio);
        return true;
    }

    highest = 0.0;

    least = leastCount == 0 ? energyRatio : std::min(least, energyRatio);
    alone = heard;
    ++leastCount;
    runCount = 0;
    return false;
}

bool PickedUnder::onOctaveBelow(double q, double held) noexcept
{
    return std::abs(q - held + 12.0) < octaveOff;
}

bool PickedUnder::quieterBelow(double energyRatio, double q, double held, double named) const noexcept
{
    return energyRatio <= belowMostShare && energyRatio >= belowKeptShare * highest && onOctaveBelow(q, held) &&
           !(named >= 0.0 && fromOctaves(named - q) >= octaveOff);
}

double PickedUnder::witness(double named, double share, double newest) noexcept
{
    if (named < 0.0 || share < witnessShare || (newest >= 0.0 && std::abs(newest - named) >= witnessWithin))
        return -1.0;

    return named;
}

double PickedUnder::take(double heard, double held, double q, double confidence, bool octaveBelow,
                         double named) noexcept
{
    const double step = q - held;
    const bool below = octaveBelow && onOctaveBelow(q, held);

    if (!(q > 0.0 && confidence >= sureConfidence &&
          (below || (fromOctaves(step) >= 0.7 && !onPeriodMultiple(step) && step > -belowReach))))
    {
        runCount = 0;
        return -1.0;
    }

    // Below the held note, a run spread too wide starts over from this
    // reading: a quiet note's first readings settle onto it.
    const bool settling = step < 0.0 && runCount > 0 && std::max(runHigh, q) - std::min(runLow, q) >= runSpread;
    const bool first = runCount == 0 || std::abs(q - runNote) >= runStep || settling;
    runCount = first ? 1 : runCount + 1;
    runNote = q;
    runSum = first ? q : runSum + q;
    runLow = first ? q : std::min(runLow, q);
    runHigh = first ? q : std::max(runHigh, q);
    heardLow = first ? heard : std::min(heardLow, heard);
    heardHigh = first ? heard : std::max(heardHigh, heard);

    const double mean = runSum / runCount;
    const bool together = runHigh - runLow < runSpread;
    // Not moved from where the held note read while it sounded alone (the
    // note played, when that is not known): a guitar tuned off A = 440 Hz
    // holds its notes off their semitones.
    const double from = alone >= 0.0 ? alone : held;
    const bool steady = heardHigh - heardLow < steadyWithin && std::abs(heard - from) < heldWithin;
    // On the guitar's own tuning: a whole number of semitones from the held
    // note as it reads, wherever that lies against A = 440 Hz.
    const double fromHeard = mean - heard;

    // An octave under the held note, the remainder must last: a knock's
    // burst reads there for a while too.
    // What rose naming the same note is a second witness.
    const bool witnessed = !below && named >= 0.0 && std::abs(named - mean) < witnessWithin;
    const int needed = below ? belowRunEstimates : witnessed ? witnessedRunEstimates : runEstimates;

    if (runCount < needed || !together || !steady || std::abs(fromHeard - nearestInt(fromHeard)) >= onSemitone)
        return -1.0;

    runCount = 0;
    missedCount = 0;
    return mean;
}

PickedUnder::Follow PickedUnder::follow(double heard, double held, double played, double q, double confidence,
                                        double& to) noexcept
{
    if (q > 0.0 && confidence >= sureConfidence && std::abs(q - played) < 0.5)
    {
        missedCount = 0;
        return Follow::reads;
    }

    to = take(heard, held, q, confidence);

    if (to >= 0.0)
        return fromOctaves(to - played) >= 0.7 ? Follow::movesTo : Follow::lost;

    return ++missedCount >= lostEstimates ? Follow::lost : Follow::nothing;
}

bool PickedUnder::onlySharedPeriod(const double* window, int n, double rate, double low, double held,
                                   double read) noexcept
{
    const double f = noteToFrequency(low);
    const double g = noteToFrequency(held);
    const double r = noteToFrequency(read);
    const double atRead = Goertzel::magnitude(window, n, r, rate);
    double own = 0.0;

    // Its fundamental, fifth and seventh partials are neither note's.
    for (int h = 1; h <= 8 && h * f < 3000.0; ++h)
        if (!onHarmonic(h * f, g) && !onHarmonic(h * f, r))
            own = std::max(own, Goertzel::magnitude(window, n, h * f, rate));

    return own < lowerOwnRatio * atRead && atRead <= Goertzel::magnitude(window, n, g, rate);
}

} // namespace quarnorvel

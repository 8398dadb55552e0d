#include "product/dsp/OnsetDetector.h"

#include <cmath>

namespace quarnorvel
{

void OnsetDetector::setup(double rate, double fastAttack, double fastRelease, double slowAttack,
                          double slowRelease) noexcept
{
    sampleRate = rate;
    fast.setTimes(fastAttack, fastRelease, rate);
    slow.setTimes(slowAttack, slowRelease, rate);
}

void OnsetDetector::reset() noexcept
{
    fast.value = 0.0;
    slow.value = 0.0;
    holdOff = 0.0;
    quiet = 1e9;
    history.fill(0.0);
    historyIndex = 0;
    historyPhase = 0.0;
    sinceOnset = 1e9;
    sinceLaterRise = 1e9;
    laterArmed = true;
    laterRise = false;
}

void OnsetDetector::setLaterRiseThreshold(double db) noexcept
{
    laterRatio = db > 0.0 ? std::pow(10.0, db / 20.0) : 0.0;
    laterRearm = std::sqrt(laterRatio);
}

void OnsetDetector::followLaterRise(double gateDb, bool onsetNow) noexcept
{
    laterRise = false;
    sinceOnset = onsetNow ? 0.0 : sinceOnset + 1.0;
    sinceLaterRise += 1.0;

    historyPhase += 1.0;

    if (historyPhase >= 0.001 * sampleRate)
    {
        historyPhase = 0.0;
        history[static_cast<std::size_t>(historyIndex)] = fast.value;
        historyIndex = (historyIndex + 1) % historySize;
    }

    // The onset's own rise is no later one.
    if (onsetNow)
        laterArmed = false;

    if (laterRatio <= 0.0 || onsetNow)
        return;

    const int back = static_cast<int>(laterRiseTime * 1000.0);
    const double before = history[static_cast<std::size_t>((historyIndex - back + historySize) % historySize)];
    const double rise = fast.value / (before + 1e-9);

    // Once per rise: the rise over the window falls back first.
    if (rise < laterRearm)
        laterArmed = true;

    if (!laterArmed || rise <= laterRatio || sinceOnset > laterRiseWindow * sampleRate ||
        sinceLaterRise < laterRiseGap * sampleRate || 20.0 * std::log10(fast.value + 1e-9) <= gateDb)
        return;

    laterRise = true;
    laterArmed = false;
    sinceLaterRise = 0.0;
}

bool OnsetDetector::process(double rectified, double gateDb) noexcept
{
    fast.process(rectified);
    slow.process(rectified);
    const bool onsetNow = detect(gateDb);
    followLaterRise(gateDb, onsetNow);
    return onsetNow;
}

bool OnsetDetector::detect(double gateDb) noexcept
{
    const bool holding = holdOff > 0.0;

    if (holding)
        holdOff -= 1.0;

    if (holding && quiet >= rearmTime * sampleRate)
        return false;

    // A pick whose rise outlasts the hold-off is still one pick: the next
    // onset waits until the levels have stayed under the threshold for a
    // while, so the ripple of one rise cannot report it twice.
    if (!risen(gateDb))
    {
        quiet += 1.0;
        return false;
    }

    const bool rearmed = quiet >= rearmTime * sampleRate;
    quiet = 0.0;

    if (holding || !rearmed)
        return false;

    holdOff = 0.07 * sampleRate;
    return true;
}

bool OnsetDetector::risen(double gateDb) noexcept
{
    if (!referenceKernels)
    {
        // Both dB comparisons are skipped where the linear levels are
        // clearly short of them; the margin is far above the rounding of
        // log10 and pow, so the result is that of the comparisons.
        if (gateDb != boundGateDb || threshold != boundThreshold)
        {
            boundGateDb = gateDb;
            boundThreshold = threshold;
            gateBound = std::pow(10.0, gateDb / 20.0) * (1.0 - 1e-9);
            ratioBound = std::pow(10.0, threshold / 20.0) * (1.0 - 1e-9);
        }

        const double f = fast.value + 1e-9;

        if (f < gateBound || f < (slow.value + 1e-9) * ratioBound)
            return false;
    }

    const double fastDb = 20.0 * std::log10(fast.value + 1e-9);
    return fastDb > gateDb && fastDb - 20.0 * std::log10(slow.value + 1e-9) > threshold;
}

} // namespace quarnorvel

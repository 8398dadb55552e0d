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
}

bool OnsetDetector::process(double rectified, double gateDb) noexcept
{
    fast.process(rectified);
    slow.process(rectified);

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

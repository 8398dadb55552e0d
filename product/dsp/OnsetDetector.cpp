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

bool OnsetDetector::process(double rectified, double gateDb) noexcept
{
    fast.process(rectified);
    slow.process(rectified);

    if (holdOff > 0.0)
    {
        holdOff -= 1.0;
        return false;
    }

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

    if (fastDb > gateDb && fastDb - 20.0 * std::log10(slow.value + 1e-9) > threshold)
    {
        holdOff = 0.07 * sampleRate;
        return true;
    }

    return false;
}

} // namespace quarnorvel

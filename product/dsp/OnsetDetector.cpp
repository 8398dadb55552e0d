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

    const double fastDb = 20.0 * std::log10(fast.value + 1e-9);

    if (fastDb > gateDb && fastDb - 20.0 * std::log10(slow.value + 1e-9) > threshold)
    {
        holdOff = 0.07 * sampleRate;
        return true;
    }

    return false;
}

} // namespace quarnorvel

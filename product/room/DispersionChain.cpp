/*
 * Each sample is highpassed, joined by the damped loop output times the feedback gain, and sent
 * through the allpass cascade; the result is returned and also written to the loop line. The
 * delayed read waits in loopOutput and is fed back on the next call. prepare comes before the
 * first sample.
 */
#include "product/room/DispersionChain.h"

#include "product/dsp/OnePole.h"

#include <cmath>

namespace quarnorvel
{

double AllpassChain::process(AllpassChain& chain, double x) noexcept
{
    const double a = chain.coefficient;

    for (int n = 0; n < numStages; ++n)
    {
        // From rest with a = 0.6, an impulse of 1 leaves one stage as 0.6, 0, 0.64, 0, -0.384.
        const double y = a * x + chain.x2[n] - a * chain.y2[n];
        chain.x2[n] = chain.x1[n];
        chain.x1[n] = x;
        chain.y2[n] = chain.y1[n];
        chain.y1[n] = y;
        x = y;
    }

    return x;
}

void DispersionChain::prepare(double fs, double loopSeconds)
{
    loopLine.setSize(static_cast<int>(0.2 * fs) + 8);
    loopLength = fs * loopSeconds;
    highpass.design(Biquad::Highpass, fs, 180.0, 0.7, 0.0);
}

void DispersionChain::clearLine() noexcept
{
    loopLine.clear();

    // a NaN inside a recursive state would otherwise never leave it
    flushNonFinite(dampingState);
    flushNonFinite(loopOutput);
    flushNonFinite(highpass.z1);
    flushNonFinite(highpass.z2);

    for (int n = 0; n < AllpassChain::numStages; ++n)
    {
        flushNonFinite(stages.x1[n]);
        flushNonFinite(stages.x2[n]);
        flushNonFinite(stages.y1[n]);
        flushNonFinite(stages.y2[n]);
    }
}

double DispersionChain::process(double x) noexcept
{
    dampingState = (dampingState - loopOutput) * dampingPole + loopOutput;
    const double v = dampingState * feedbackGain + highpass.process(x);
    const double y = AllpassChain::process(stages, v);

    loopLine.write(y);
    loopOutput = loopLine.readCubic(loopLength);

    // Caught here, a non-finite read does not reach dampingState on the next call.
    if (!std::isfinite(loopOutput))
    {
        loopOutput = 0.0;
        loopLine.clear();
    }

    return y;
}

} // namespace quarnorvel

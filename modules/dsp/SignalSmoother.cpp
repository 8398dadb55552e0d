/*
 * Smooths up to two channels in place, each with its own smoother state but a common smoothing
 * time.
 */
#include "modules/dsp/SignalSmoother.h"

namespace runa
{
namespace ScriptingDsp
{

void SignalSmoother::prepareToPlay(double sampleRate, int)
{
    for (auto& s : smoothers)
        s.prepareToPlay(sampleRate);
}

void SignalSmoother::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr)
        return;

    smoothers[0].smoothBlockLocked(data[0], numSamples);

    // The second channel is processed only when there are exactly two.
    if (numChannels == 2 && data[1] != nullptr)
        smoothers[1].smoothBlockLocked(data[1], numSamples);
}

float SignalSmoother::getParameter(int) const
{
    // setParameter() gives both smoothers the same time, so the first answers for both.
    return smoothers[0].getSmoothingTime();
}

void SignalSmoother::setParameter(int, float newValue)
{
    for (auto& s : smoothers)
        s.setSmoothingTime(newValue);
}

} // namespace ScriptingDsp
} // namespace runa

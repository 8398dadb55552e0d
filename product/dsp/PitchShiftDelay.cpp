/*
 * Shifts pitch by sweeping two delay taps whose sine fades are zero where each tap's delay wraps.
 */
#include "product/dsp/PitchShiftDelay.h"

#include <cmath>

namespace quarnorvel
{

void PitchShiftDelay::prepare(int lineCount, double periodSamples)
{
    line.setSize(lineCount);
    period = periodSamples;
    phase = 0.0;
}

double PitchShiftDelay::process(double x, double ratio) noexcept
{
    constexpr double pi = 3.14159265358979323846;

    line.write(x);

    // With ratio 2 and period 2400, phase falls 1/2400, so delay shrinks one sample per sample.
    phase += (1.0 - ratio) / period;
    phase -= std::floor(phase);

    double p2 = phase + 0.5;

    if (p2 >= 1.0)
        p2 -= 1.0;

    return line.readCubic(phase * period + 2.0) * std::sin(pi * phase) +
           line.readCubic(p2 * period + 2.0) * std::sin(pi * p2);
}

} // namespace quarnorvel

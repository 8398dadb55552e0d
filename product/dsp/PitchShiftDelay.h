#pragma once

#include "product/dsp/DelayLine.h"

namespace quarnorvel
{

/** Two-tap pitch shifter: two read taps sweep through a delay line half a
    period apart, each faded by a sine window where its delay jumps. */
class PitchShiftDelay
{
public:
    /** Sizes and clears the line for lineCount samples, sets the sweep
        period (samples) and puts the phase at 0. */
    void prepare(int lineCount, double periodSamples);

    /** Clears the line; phase and period stay. */
    void clear() noexcept { line.clear(); }

    /** One output sample; ratio 2 is an octave up, 0.5 an octave down. */
    double process(double x, double ratio) noexcept;

    double getPhase() const noexcept { return phase; }
    double getPeriod() const noexcept { return period; }
    const DelayLine& getLine() const noexcept { return line; }

private:
    DelayLine line;
    double phase = 0.0;
    double period = 2400.0;
};

} // namespace quarnorvel

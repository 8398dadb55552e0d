#pragma once

#include "product/dsp/Biquad.h"
#include "product/dsp/DelayLine.h"

namespace quarnorvel
{

/** 48 first-order allpasses in z^-2 in series, sharing one coefficient. */
struct AllpassChain
{
    static constexpr int numStages = 48;

    /** Runs x through every stage: y = a x + x[n-2] - a y[n-2]. */
    static double process(AllpassChain& chain, double x) noexcept;

    double coefficient = 0.6;
    double x1[numStages] = {};
    double x2[numStages] = {};
    double y1[numStages] = {};
    double y2[numStages] = {};
};

/** Spring-like loop: a dispersive allpass chain inside a damped, highpassed
    feedback delay. */
class DispersionChain
{
public:
    /** Sizes and clears the loop line (0.2 s), sets the loop length and the
        180 Hz input highpass. */
    void prepare(double sampleRate, double loopSeconds);

    double process(double x) noexcept;

    /** Clears the loop line; the stage and filter states stay unless they
        have turned non-finite (then they restart from 0). */
    void clearLine() noexcept;

    void setCoefficient(double a) noexcept { stages.coefficient = a; }
    void setFeedbackGain(double g) noexcept { feedbackGain = g; }
    void setDampingPole(double p) noexcept { dampingPole = p; }

    double getCoefficient() const noexcept { return stages.coefficient; }
    double getFeedbackGain() const noexcept { return feedbackGain; }
    double getDampingPole() const noexcept { return dampingPole; }
    double getLoopLength() const noexcept { return loopLength; }
    const DelayLine& getLine() const noexcept { return loopLine; }

private:
    AllpassChain stages;
    DelayLine loopLine;
    double dampingPole = 0.0;
    double dampingState = 0.0;
    Biquad highpass;
    double loopLength = 1000.0;
    double feedbackGain = 0.7;
    double loopOutput = 0.0;
};

} // namespace quarnorvel

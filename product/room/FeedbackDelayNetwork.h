#pragma once

#include "product/dsp/DelayLine.h"

namespace quarnorvel
{

/** Eight modulated, damped delay lines mixed by a normalised Hadamard matrix,
    with feedback gains set from a decay time and DC blockers on the way back
    in. The reverberation core of most room types. */
class FeedbackDelayNetwork
{
public:
    static constexpr int numLines = 8;

    /** Sizes and clears the lines; lengths snap to the table at size 1. */
    void prepare(double sampleRate);

    /** Target lengths, feedback gains and damping for a size scale, a decay
        time (seconds to fall 60 dB), a damping frequency, a modulation depth
        (samples), an LFO rate factor and freeze. */
    void setDecay(double sizeScale, double decaySeconds, double dampingHz, double modulationDepth, double rateFactor,
                  bool freeze) noexcept;

    /** One stereo step. */
    void process(double inLeft, double inRight, double& outLeft, double& outRight) noexcept;

    /** n stereo steps, the same as process() on each sample in turn. */
    void processBlock(const double* inLeft, const double* inRight, double* outLeft, double* outRight, int n) noexcept;

    /** Clears the lines; damping and DC-blocker states stay unless they have
        turned non-finite. */
    void clear() noexcept;

    /** Every line's length jumps to its target instead of gliding there;
        for a network that holds no sound. */
    void jumpToTargetLengths() noexcept;

    /** Selects the straightforward loop (one line after the other, sin on
        every sample) the fast one is checked against; tests and benchmarks. */
    void setReferenceKernels(bool useReference) noexcept { referenceKernels = useReference; }

    double getTargetLength(int k) const noexcept { return targetLength[k]; }
    double getSmoothedLength(int k) const noexcept { return smoothedLength[k]; }
    double getFeedbackGain(int k) const noexcept { return feedbackGain[k]; }
    double getDampingPole(int k) const noexcept { return dampingPole[k]; }
    const DelayLine& getLine(int k) const noexcept { return lines[k]; }

private:
    /** The fast form of n steps. */
    __attribute__((always_inline)) void processFast(const double* inLeft, const double* inRight, double* outLeft,
                                                    double* outRight, int n) noexcept;
    void processReference(double inLeft, double inRight, double& outLeft, double& outRight) noexcept;

    /** The LFO phase steps and their rotations; the phasors restart from
        the phases at the next sample. */
    void setLfoSteps() noexcept;

    /** Samples between two restarts of the phasors from the phases. */
    static constexpr int phasorPeriod = 256;

    double sampleRate = 48000.0;
    DelayLine lines[numLines];
    double dampingPole[numLines] = {};
    double dampingState[numLines] = {};
    double dcPole = 0.0;
    double dcState[numLines] = {};
    double phase[numLines] = {};
    double smoothedLength[numLines] = {};
    double targetLength[numLines] = {};
    double feedbackGain[numLines] = {};
    double modulationDepth = 0.0;
    double rateFactor = 1.0;
    bool frozen = false;
    bool referenceKernels = false;

    // the fast form keeps each LFO as a rotating phasor beside its phase
    double phaseStep[numLines] = {};
    double rotationCos[numLines] = {};
    double rotationSin[numLines] = {};
    double lfoSin[numLines] = {};
    double lfoCos[numLines] = {};
    int phasorCountdown = 0;
};

} // namespace quarnorvel

#pragma once

#include "product/dsp/DelayLine.h"

namespace quarnorvel
{

/** Figure-of-eight plate tank in the Dattorro layout: reference lengths are
    samples at 29761 Hz, scaled by the rate and a size factor. */
class PlateReverb
{
public:
    /** Line indices in the order of the reference lengths. */
    enum Line
    {
        InputA,      // 142
        InputB,      // 107
        InputC,      // 379
        InputD,      // 277
        ModLeft,     // 672
        ModRight,    // 908
        DelayLeftA,  // 4453
        DelayRightA, // 4217
        DecayLeft,   // 1800
        DecayRight,  // 2656
        DelayLeftB,  // 3720
        DelayRightB, // 3163
        numLines
    };

    /** Sizes every line for the largest size and the full excursion. */
    void prepare(double sampleRate);

    /** Size 0..1, decay seconds, damping frequency, modulation amount,
        shape (input diffusion) and freeze. */
    void setDecay(double size, double decaySeconds, double dampingHz, double modulation, double shape,
                  bool freeze) noexcept;

    void process(double inLeft, double inRight, double& outLeft, double& outRight) noexcept;

    /** Clears the lines and both tank outputs; filter states restart from 0
        only when they have turned non-finite. */
    void clear() noexcept;

    /** Selects the library sin for the LFO (the fast form uses a
        polynomial); tests and benchmarks only. */
    void setReferenceKernels(bool useReference) noexcept { referenceKernels = useReference; }

    double getDecay() const noexcept { return decay; }
    double getSizeFactor() const noexcept { return sizeFactor; }
    double getScale() const noexcept { return scale; }
    double getBandwidthPole() const noexcept { return bandwidthPole; }
    double getDampingPole() const noexcept { return dampingPole[0]; }
    double getExcursion() const noexcept { return excursion; }
    const DelayLine& getLine(int i) const noexcept { return lines[i]; }

private:
    double read(Line line, double referenceLength) const noexcept
    {
        return lines[line].readCubic(referenceLength * scale);
    }

    double sampleRate = 48000.0;
    double scale = 48000.0 / 29761.0;
    double bandwidthPole = 0.0;
    double bandwidthState = 0.0;
    double dampingPole[2] = {};
    double dampingState[2] = {};
    DelayLine lines[numLines];
    double lfoPhase = 0.0;
    double leftTank = 0.0;
    double rightTank = 0.0;
    double decay = 0.5;
    double inputDiffusion1 = 0.75;
    double inputDiffusion2 = 0.625;
    double excursion = 16.0;
    double sizeFactor = 1.0;
    bool frozen = false;
    bool referenceKernels = false;
};

} // namespace quarnorvel

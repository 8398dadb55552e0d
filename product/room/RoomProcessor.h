#pragma once

#include "product/dsp/DelayLine.h"
#include "product/dsp/OnePole.h"
#include "product/dsp/PitchShiftDelay.h"
#include "product/room/DispersionChain.h"
#include "product/room/FeedbackDelayNetwork.h"
#include "product/room/PlateReverb.h"

namespace quarnorvel
{

/** The stereo room: ten room types selected by number. Most share a soft
    limiter, a pre-delay, early reflections, allpass diffusers, an optional
    octave shimmer and the feedback delay network; type 7 adds a gate, type
    8 a reversed read-out, type 1 is a plate and type 4 a spring. */
class RoomProcessor
{
public:
    static constexpr int numTypes = 10;

    RoomProcessor();

    /** Sizes and clears every line and derives the rate-dependent poles. */
    void prepare(double sampleRate);

    /** Sets the room: type 0..9 (others are clamped), decay seconds, size
        0..1, pre-delay ms, the shapes d, e, f, modulation g and freeze. A type
        change clears the reverberation. */
    void setType(int type, double decaySeconds, double size, double preDelayMs, double shapeD, double shapeE,
                 double shapeF, double modulation, bool freeze) noexcept;

    /** One stereo sample. */
    void process(double inLeft, double inRight, double& outLeft, double& outRight) noexcept;

    /** n stereo samples, the same as process() on each in turn. */
    void processBlock(const double* inLeft, const double* inRight, double* outLeft, double* outRight, int n) noexcept;

    /** Clears the reverberation: network, plate, spring loops, shimmer,
        reverse and diffuser lines and the shimmer feedback. Pre-delay lines
        and filter states stay (a filter state that has turned non-finite
        restarts from 0, so the room recovers). */
    void reset() noexcept;

    /** The settings take effect at once, without the glide of the network's
        lengths; for a room that holds no sound. */
    void jumpToSettings() noexcept { network.jumpToTargetLengths(); }

    /** Selects the straightforward kernels (library tanh and sin, every
        fixed read worked out on every sample, settings redone every time)
        the fast ones are checked against, here and in the network and
        plate; tests and benchmarks only. */
    void setReferenceKernels(bool useReference) noexcept;

    int getType() const noexcept { return type; }
    double getPreDelaySamples() const noexcept { return preDelay; }
    double getSizeScale() const noexcept { return sizeScale; }
    double getEarlyReflections() const noexcept { return earlyAmount; }
    double getDiffusion() const noexcept { return diffusion; }
    double getExtraDiffusion() const noexcept { return extraDiffusion; }
    double getOutputGain() const noexcept { return outputGain; }
    double getShimmerAmount() const noexcept { return shimmerAmount; }
    double getInputDrive() const noexcept { return inputDrive; }
    double getModulationDepth() const noexcept { return modulationDepth; }
    double getLfoRateFactor() const noexcept { return lfoRateFactor; }
    double getNetworkDecay() const noexcept { return networkDecay; }
    double getDampingHz() const noexcept { return dampingHz; }
    double getGateHold() const noexcept { return gateHold; }
    double getReversePeriod() const noexcept { return reversePeriod; }

    /** Samples per table millisecond of the diffusers (left chain). */
    double getDiffuserBase() const noexcept;

    const FeedbackDelayNetwork& getNetwork() const noexcept { return network; }
    const PlateReverb& getPlate() const noexcept { return plate; }
    const DispersionChain& getSpring(int channel) const noexcept { return springs[channel]; }

private:
    /** Samples processBlock() takes stage by stage. */
    static constexpr int chunk = 32;

    static double allpass(DelayLine& line, double delay, double g, double input) noexcept;
    static double allpass(DelayLine& line, const DelayLine::Tap& tap, double g, double input) noexcept
    {
        const double v = line.read(tap);
        const double w = g * v + input;
        line.write(w);
        return v - g * w;
    }

    /** allpass() on each of count (at most the chunk of processBlock())
        samples of x in turn, in place. */
    static void allpassChunk(DelayLine& line, const DelayLine::Tap& tap, double g, double* x, int count) noexcept;

    // The steps of process(): the soft limiter and pre-delay (a, b are the
    // limited inputs, dL, dR the delayed ones), the early reflections, the
    // diffusers, and everything after the network.
    void limit(const double* inLeft, const double* inRight, double* a, double* b, double* dL, double* dR,
               int count) noexcept;
    void early(double& erL, double& erR) const noexcept;
    /** early() for the last count samples written, all at once. */
    void earlyChunk(int count, double* erL, double* erR) const noexcept;
    void diffuse(double& dL, double& dR) noexcept;
    void finish(double a, double b, double nL, double nR, double erL, double erR, double& outLeft,
                double& outRight) noexcept;

    /** The fixed reads of the pre-delay, the early reflections and the
        diffusers for the present settings. */
    void makeTaps() noexcept;

    double sampleRate = 48000.0;

    DelayLine preDelayLines[2];
    DelayLine reverseLines[2];
    DelayLine diffusers[16]; // 4 left, 4 right, 4 extra left, 4 extra right
    FeedbackDelayNetwork network;
    PlateReverb plate;
    DispersionChain springs[2];
    PitchShiftDelay shimmer;

    double shimmerLowpassPole = 0.0;
    double shimmerLowpassState = 0.0;
    double shimmerHighpassPole = 0.0;
    double shimmerHighpassState = 0.0;
    double shimmerFeedback = 0.0;

    double reversePhase = 0.0;
    LevelFollower gateFollower;
    Smoother gate;
    double gateCounter = 0.0;

    int type = 2;
    int lastType = -1;
    double preDelay = 0.0;
    double sizeScale = 1.0;
    double earlyAmount = 0.0;
    double diffusion = 0.6;
    double extraDiffusion = 0.0;
    double outputGain = 1.0;
    double shimmerAmount = 0.0;
    double reversePeriod = 24000.0;
    double gateHold = 0.3;
    double inputDrive = 1.0;
    bool frozen = false;

    // kept for inspection; the network and plate hold their own copies
    double modulationDepth = 0.0;
    double lfoRateFactor = 1.0;
    double networkDecay = 0.0;
    double dampingHz = 0.0;

    bool referenceKernels = false;
    bool settingsKnown = false; ///< the inputs of the last setType, for skipping repeats
    double lastSettings[9] = {};

    DelayLine::Tap preDelayTaps[2];
    DelayLine::Tap earlyTaps[2][10]; ///< with the reflection weights folded in
    DelayLine::Tap diffuserTaps[16];
    bool earlyReadsLater = true; ///< every reflection reads samples written before its own
};

} // namespace quarnorvel

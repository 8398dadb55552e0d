#pragma once

#include "product/bow/Oversampler.h"
#include "product/dsp/Biquad.h"
#include "product/dsp/DelayLine.h"
#include "product/dsp/OnePole.h"
#include "product/dsp/OnsetDetector.h"

#include <cstdint>

namespace quarnorvel
{

/** The bow voice: reshapes the guitar's own signal sample by sample with a
    9 ms pre-delay, two tuned combs, a swell after every onset, sustain
    compensation, rosin saturation and noise, a violin-body filter bank and a
    delayed-onset vibrato. */
class BowSection
{
public:
    static constexpr int numBodyFilters = 8;

    BowSection();

    /** Sizes and clears the delay lines and derives the rate-dependent
        coefficients. Filter states are kept. */
    void prepare(double sampleRate);

    /** One output sample for input x and the tracked frequency f (Hz). */
    double processSample(double x, double frequency) noexcept;

    /** n output samples, the same as processSample() on each in turn; the
        settings hold for the whole block. */
    void processBlock(const double* x, const double* frequency, double* out, int n) noexcept;

    /** Redesigns the body bank when b moved by 0.0001 or more. */
    void setBody(double b) noexcept;

    void setAttackMs(double v) noexcept { attackMs = v; }
    void setSensitivity(double v) noexcept { sensitivity = v; }
    void setSustain(double v) noexcept { sustain = v; }
    void setBodyAmount(double v) noexcept { body = v; }
    void setRosin(double v) noexcept { rosin = v; }
    void setVibratoDepth(double v) noexcept { vibratoDepth = v; }
    void setVibratoRate(double v) noexcept { vibratoRate = v; }
    void setOnsetGateDb(double v) noexcept { onsetGateDb = v; }

    /** Selects the straightforward kernels (library pow, log, sin, cos and
        tanh on every sample) the fast ones are checked against; tests and
        benchmarks only. */
    void setReferenceKernels(bool useReference) noexcept;

    /** The swell envelope shown as display slot 5. */
    double getSwellDisplay() const noexcept { return swellDisplay; }

    double getSampleRate() const noexcept { return sampleRate; }
    double getPreDelay() const noexcept { return preDelay; }
    double getBoostDb() const noexcept { return boostDb; }
    double getBoost() const noexcept { return boost.value; }
    double getPeakDb() const noexcept { return peakDb; }
    double getOnsetThreshold() const noexcept { return onsets.getThreshold(); }
    const DelayLine& getPreDelayLine() const noexcept { return preDelayLine; }
    const DelayLine& getVibratoLine() const noexcept { return vibratoLine; }
    const DelayLine& getResonatorLine(int i) const noexcept { return resonators[i]; }
    const Biquad& getBodyFilter(int i) const noexcept { return bodyBank[i]; }

private:
    static constexpr int chunkSize = 32;

    /** Everything before the saturation for count (at most chunkSize)
        samples; fade is the vibrato's depth. */
    void shape(const double* x, const double* frequency, double* y, double* fade, int count) noexcept;
    /** The body filters over count samples of y, in place. */
    void runBodyBank(double* y, int count) noexcept;
    /** The rosin saturation and noise over count (at most chunkSize)
        samples of y, in place. */
    void saturate(double* y, int count) noexcept;
    /** The vibrato delay after the body filters. */
    double vibrato(double s, double fade) noexcept;

    double sampleRate = 48000.0;

    DelayLine preDelayLine;
    DelayLine vibratoLine;
    DelayLine resonators[2];

    OnsetDetector onsets;
    LevelFollower combFollower;
    Smoother swell;
    Smoother boost;
    Oversampler oversampler;

    Biquad bodyBank[numBodyFilters];
    Biquad noiseHighpass;
    Biquad noiseLowpass;
    Biquad lowCut;

    double rosinPole = 0.0;
    double rosinState = 0.0;
    std::uint32_t noiseSeed = 22222;

    double preDelay = 0.0;
    double attackMs = 220.0;
    double sensitivity = 0.5;
    double sustain = 0.6;
    double body = 0.7;
    double rosin = 0.35;
    double vibratoDepth = 0.35;
    double vibratoRate = 5.6;
    double onsetGateDb = -62.0;

    double attackCounter = 1e9;
    double vibratoPhase = 0.0;
    double vibratoCounter = 1e9;
    double lastBody = -1.0;
    double swellDisplay = 0.0;
    double swellStart = 1.0;
    double peakDb = -100.0;
    double boostDb = 0.0;

    bool referenceKernels = false;
    // the vibrato delay's centre for the depth and rate it was made from
    double delayDepth = -1.0;
    double delayRate = -1.0;
    double delayCentre = 0.0;
    DelayLine::Tap preDelayTap;
};

} // namespace quarnorvel

#pragma once

#include "modules/dsp/EnvelopeDetector.h"

namespace runa
{

/** What the compressor, gate and limiter share: the envelope's times and
    rate, and the gain of the last sample. */
class DynamicsProcessorBase
{
public:
    void setSampleRate(double sampleRate) { detector.setSampleRate(sampleRate); }
    void setAttack(double ms) { detector.setAttack(ms); }
    void setRelease(double ms) { detector.setRelease(ms); }

    /** The share of the signal the current reduction takes away, 0 to 1. */
    double getEnvelopeValue() const noexcept { return 1.0 - gain; }

protected:
    EnvelopeDetector detector;
    double gain = 1.0;
};

/** A feed-forward compressor: the louder channel's level in dB above the
    threshold is smoothed by the envelope and reduced by (1 - ratio), where
    the ratio is the slope above the threshold (1 / r for an r:1 curve). */
class SimpleCompressor : public DynamicsProcessorBase
{
public:
    void setThresh(double dB) noexcept { thresholdDb = dB; }
    void setRatio(double slope) noexcept { ratio = slope; }

    double getRatio() const noexcept { return ratio; }
    double getThresh() const noexcept { return thresholdDb; }

    /** Compresses the pair in place, detecting on the keys. */
    void process(double& left, double& right, double keyLeft, double keyRight) noexcept;
    void process(double& left, double& right) noexcept { process(left, right, left, right); }

private:
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double overshootDb = 0.0;
};

/** A gate: the gain follows 1 while the louder key is above the threshold
    and 0 below, with the attack and release of the envelope. */
class SimpleGate : public DynamicsProcessorBase
{
public:
    SimpleGate() { gain = 0.0; }

    void setThresh(double dB) noexcept { threshold = linearThreshold(dB); }

    double getLinearThreshold() const noexcept { return threshold; }

    void process(double& left, double& right, double keyLeft, double keyRight) noexcept;
    void process(double& left, double& right) noexcept { process(left, right, left, right); }

private:
    double threshold = 1.0;
};

/** A peak limiter: the louder key's peak is held for the attack time (at
    most 4095 samples), smoothed by the envelope, and the signal is scaled
    down to the threshold wherever that envelope passes it. */
class SimpleLimiter : public DynamicsProcessorBase
{
public:
    static constexpr int MaxHoldSamples = 4095;
    static constexpr double MinAttack = 0.02;

    void setSampleRate(double sampleRate);
    void setAttack(double ms);
    void setThresh(double dB) noexcept { threshold = linearThreshold(dB); }

    double getLinearThreshold() const noexcept { return threshold; }
    double getAttack() const noexcept { return detector.getAttack(); }
    int getHoldSamples() const noexcept { return holdSamples; }

    void process(double& left, double& right, double keyLeft, double keyRight) noexcept;
    void process(double& left, double& right) noexcept { process(left, right, left, right); }

private:
    void updateHold();

    double threshold = 1.0;
    double envelope = 0.0;
    double heldPeak = 0.0;
    int holdCounter = 0;
    int holdSamples = 0;
};

} // namespace runa

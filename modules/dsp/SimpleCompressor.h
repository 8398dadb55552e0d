#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/dsp/EnvelopeDetector.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace runa
{

/** What the compressor, gate and limiter share: the envelope's times and
    rate, and the gain of the last sample. The key of a stereo pair is the
    larger magnitude of the two keys. */
class DynamicsProcessorBase
{
public:
    /** Attacks below this are taken as this. */
    static constexpr double MinAttack = 0.02;

    void setSampleRate(double sampleRate) { detector.setSampleRate(sampleRate); }
    void setAttack(double ms) { detector.setAttack(ms < MinAttack ? MinAttack : ms); }
    void setRelease(double ms) { detector.setRelease(ms); }

    double getAttack() const noexcept { return detector.getAttack(); }
    double getRelease() const noexcept { return detector.getRelease(); }
    double getSampleRate() const noexcept { return detector.getSampleRate(); }

    /** The gain factor of the last sample, 0 to 1. */
    double getGainFactor() const noexcept { return gain; }

protected:
    EnvelopeDetector detector;
    double gain = 1.0;
};

/** A feed-forward compressor: the louder channel's level in dB above the
    threshold is smoothed by the envelope and reduced by (1 - ratio), where
    the ratio is the slope above the threshold (1 / r for an r:1 curve);
    hard knee. */
class SimpleCompressor : public DynamicsProcessorBase
{
public:
    void setThresh(double dB) noexcept { thresholdDb = dB; }
    void setRatio(double slope) noexcept { ratio = slope; }

    double getRatio() const noexcept { return ratio; }
    double getThresh() const noexcept { return thresholdDb; }

    void prepare(double sampleRate);
    void reset() noexcept;

    /** Compresses the pair in place, detecting on the keys. */
    void process(double& left, double& right, double keyLeft, double keyRight) noexcept;
    void process(double& left, double& right) noexcept { process(left, right, left, right); }

private:
    // set from any thread while it processes
    RelaxedAtomic<double> thresholdDb{0.0};
    RelaxedAtomic<double> ratio{1.0};
    double overshootDb = 0.0;
};

/** A gate: the gain follows 1 while the louder key is above the threshold
    and 0 below, with the attack and release of the envelope. */
class SimpleGate : public DynamicsProcessorBase
{
public:
    SimpleGate() { gain = 0.0; }

    void setThresh(double dB) noexcept { thresholdDb = dB, threshold = linearThreshold(dB); }

    double getThresh() const noexcept { return thresholdDb; }
    double getLinearThreshold() const noexcept { return threshold; }

    void prepare(double sampleRate);
    void reset() noexcept;

    void process(double& left, double& right, double keyLeft, double keyRight) noexcept;
    void process(double& left, double& right) noexcept { process(left, right, left, right); }

private:
    RelaxedAtomic<double> thresholdDb{0.0};
    RelaxedAtomic<double> threshold{1.0};
};

/** A look-ahead peak limiter. The signal is delayed by the attack time (at
    most 4095 samples); the gain is min(1, threshold / peak) of the keys
    over that look-ahead, released with the release time and faded in over
    the look-ahead, so a peak leaves the delay at or below the threshold.

    Without prepare() (which makes the delay buffers) it limits without
    look-ahead. The attack may be set from another thread: the new
    look-ahead is taken over by the next processed sample. */
class SimpleLimiter : public DynamicsProcessorBase
{
public:
    static constexpr int MaxLookahead = 4095;

    SimpleLimiter();

    void prepare(double sampleRate);
    void reset() noexcept;

    void setSampleRate(double sampleRate);
    void setAttack(double ms);
    void setThresh(double dB) noexcept { thresholdDb = dB, threshold = linearThreshold(dB); }

    double getThresh() const noexcept { return thresholdDb; }
    double getLinearThreshold() const noexcept { return threshold; }

    /** The delay of the output in samples (0 before prepare). */
    int getLatency() const noexcept;

    void process(double& left, double& right, double keyLeft, double keyRight) noexcept;
    void process(double& left, double& right) noexcept { process(left, right, left, right); }

private:
    static constexpr int RingSize = MaxLookahead + 1;
    static constexpr int QueueSize = 2 * RingSize;

    void updateLookahead();
    void takeLookahead(int newLookahead) noexcept;

    RelaxedAtomic<double> thresholdDb{0.0};
    RelaxedAtomic<double> threshold{1.0};

    std::atomic<int> requestedLookahead{0};
    int lookahead = 0;

    // delayed input, and the released gains the fade averages
    std::vector<double> delayLeft, delayRight, released;
    double releasedSum = 0.0, releasedGain = 1.0;
    int position = 0;

    // the minimum of the gains over the look-ahead: a queue of rising values
    std::vector<double> queueValues;
    std::vector<std::int64_t> queueTimes;
    std::int64_t queueHead = 0, queueTail = 0, time = 0;
};

} // namespace runa

/*
 * Three dynamics processors that derive one gain from the louder of two key signals and apply it
 * to both audio channels, which preserves their balance. The compressor and gate smooth their
 * control value through the detector and act at once. The limiter holds the lowest recent gain,
 * releases it, averages it over the look-ahead and applies it to delayed audio. Its setters only
 * publish a requested look-ahead, which process() adopts; prepare() must have created the rings
 * for any delay to exist.
 */
#include "modules/dsp/SimpleCompressor.h"

#include "core/util/FloatSanitizers.h"

#include <algorithm>

namespace runa
{

namespace simple_compressor_cpp_helpers
{
double louder(double a, double b) noexcept
{
    return std::max(std::abs(a), std::abs(b));
}
} // namespace simple_compressor_cpp_helpers

void SimpleCompressor::prepare(double sampleRate)
{
    setSampleRate(sampleRate);
    reset();
}

void SimpleCompressor::reset() noexcept
{
    overshootDb = 0.0;
    gain = 1.0;
}

void SimpleCompressor::process(double& left, double& right, double keyLeft, double keyRight) noexcept
{
    const double key = simple_compressor_cpp_helpers::louder(keyLeft, keyRight);
    // Keys down to silence count as -200 dB, which avoids the logarithm of zero.
    const double keyDb = key > 1.0e-10 ? 20.0 * std::log10(key) : -200.0;
    const double over = std::max(0.0, keyDb - thresholdDb);

    overshootDb = detector.process(over, overshootDb);
    // With a ratio of 0.5, an overshoot of 10 dB gives 10 * -0.5 = -5 dB, a gain of about 0.56.
    gain = std::pow(10.0, overshootDb * (ratio - 1.0) * 0.05);
    left *= gain;
    right *= gain;
}

void SimpleGate::prepare(double sampleRate)
{
    setSampleRate(sampleRate);
    reset();
}

void SimpleGate::reset() noexcept
{
    // The gate starts closed and opens only as the detector raises the gain.
    gain = 0.0;
}

void SimpleGate::process(double& left, double& right, double keyLeft, double keyRight) noexcept
{
    const double key = simple_compressor_cpp_helpers::louder(keyLeft, keyRight);
    gain = detector.process(key > threshold ? 1.0 : 0.0, gain);
    left *= gain;
    right *= gain;
}

SimpleLimiter::SimpleLimiter()
{
    updateLookahead();
}

void SimpleLimiter::prepare(double sampleRate)
{
    // Storage is created once; later calls reuse it. An empty delayLeft marks the mode without
    // look-ahead throughout the class.
    if (delayLeft.empty())
    {
        delayLeft.resize(RingSize);
        delayRight.resize(RingSize);
        released.resize(RingSize);
        queueValues.resize(QueueSize);
        queueTimes.resize(QueueSize);
    }

    // The rate comes first because reset() adopts the look-ahead computed from it.
    setSampleRate(sampleRate);
    reset();
}

void SimpleLimiter::reset() noexcept
{
    std::fill(delayLeft.begin(), delayLeft.end(), 0.0);
    std::fill(delayRight.begin(), delayRight.end(), 0.0);
    std::fill(released.begin(), released.end(), 1.0);
    queueHead = queueTail = time = 0;
    position = 0;
    releasedGain = 1.0;
    gain = 1.0;
    lookahead = delayLeft.empty() ? 0 : requestedLookahead.load(std::memory_order_relaxed);
    // The released ring was just filled with 1, so the sum over the look-ahead equals its length.
    releasedSum = static_cast<double>(lookahead);
}

void SimpleLimiter::setSampleRate(double sampleRate)
{
    detector.setSampleRate(sampleRate);
    updateLookahead();
}

void SimpleLimiter::setAttack(double ms)
{
    DynamicsProcessorBase::setAttack(ms);
    updateLookahead();
}

void SimpleLimiter::updateLookahead()
{
    // The attack time is the look-ahead: 5 ms at 48 kHz is 240 samples, before the clamp.
    const auto samples =
        FloatSanitizers::toClampedInt(detector.getSampleRate() * detector.getAttack() * 0.001, 0, MaxLookahead, 0);
    requestedLookahead.store(samples, std::memory_order_relaxed);
}

int SimpleLimiter::getLatency() const noexcept
{
    return delayLeft.empty() ? 0 : requestedLookahead.load(std::memory_order_relaxed);
}

void SimpleLimiter::takeLookahead(int newLookahead) noexcept
{
    lookahead = newLookahead;
    releasedSum = 0.0;

    // Sums the newest gains, walking back from position, so the running sum matches the new
    // length.
    for (int i = 0; i < lookahead; ++i)
        releasedSum += released[static_cast<size_t>((position - i + RingSize) % RingSize)];
}

void SimpleLimiter::process(double& left, double& right, double keyLeft, double keyRight) noexcept
{
    const double key = simple_compressor_cpp_helpers::louder(keyLeft, keyRight);
    // A threshold of 0.5 and a key of 2 give 0.25, which brings the key exactly down to the
    // threshold.
    const double target = key > threshold ? threshold / key : 1.0;

    if (delayLeft.empty())
    {
        // no look-ahead: the released gain applies at once
        releasedGain =
            target < releasedGain ? target : target + detector.getReleaseCoefficient() * (releasedGain - target);
        gain = releasedGain;
        left *= gain;
        right *= gain;
        return;
    }

    if (const int wanted = requestedLookahead.load(std::memory_order_relaxed); wanted != lookahead)
        takeLookahead(wanted);

    // the smallest gain of the last lookahead + 1 samples
    constexpr std::int64_t mask = QueueSize - 1;

    // Older entries that are not below the new target can never be the minimum again. Dropping
    // them leaves the values rising from head to tail, so the head is the smallest.
    while (queueTail > queueHead && queueValues[static_cast<size_t>((queueTail - 1) & mask)] >= target)
        --queueTail;

    queueValues[static_cast<size_t>(queueTail & mask)] = target;
    queueTimes[static_cast<size_t>(queueTail & mask)] = time;
    ++queueTail;

    // Stops at the latest at the entry just added, so the queue is never empty when the head is
    // read.
    while (queueTimes[static_cast<size_t>(queueHead & mask)] < time - lookahead)
        ++queueHead;

    const double held = queueValues[static_cast<size_t>(queueHead & mask)];
    ++time;

    releasedGain = held < releasedGain ? held : held + detector.getReleaseCoefficient() * (releasedGain - held);

    position = (position + 1) % RingSize;
    // This slot holds both the gain leaving the average and the audio sample now due for output.
    const int oldest = (position - lookahead + RingSize) % RingSize;

    if (lookahead > 0)
    {
        releasedSum += releasedGain - released[static_cast<size_t>(oldest)];
        released[static_cast<size_t>(position)] = releasedGain;

        // a fresh sum now and then keeps rounding from adding up
        if (position == 0)
            takeLookahead(lookahead);

        // With a look-ahead of 4, a drop from 1 to 0.5 averages 0.875, 0.75, 0.625, 0.5, so the
        // full reduction is reached before the peak leaves the delay on the fifth sample.
        gain = std::min(1.0, std::max(0.0, releasedSum / lookahead));
    }
    else
    {
        released[static_cast<size_t>(position)] = releasedGain;
        gain = releasedGain;
    }

    // Storing before reading lets a look-ahead of 0 return the current sample undelayed.
    delayLeft[static_cast<size_t>(position)] = left;
    delayRight[static_cast<size_t>(position)] = right;
    left = delayLeft[static_cast<size_t>(oldest)] * gain;
    right = delayRight[static_cast<size_t>(oldest)] * gain;
}

} // namespace runa

#include "modules/dsp/SimpleCompressor.h"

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

void SimpleCompressor::process(double& left, double& right, double keyLeft, double keyRight) noexcept
{
    const double key = simple_compressor_cpp_helpers::louder(keyLeft, keyRight);
    const double keyDb = key > 1.0e-10 ? 20.0 * std::log10(key) : -200.0;
    const double over = std::max(0.0, keyDb - thresholdDb);

    overshootDb = detector.process(over, overshootDb);
    gain = std::pow(10.0, overshootDb * (ratio - 1.0) * 0.05);
    left *= gain;
    right *= gain;
}

void SimpleGate::process(double& left, double& right, double keyLeft, double keyRight) noexcept
{
    const double key = simple_compressor_cpp_helpers::louder(keyLeft, keyRight);
    gain = detector.process(key > threshold ? 1.0 : 0.0, gain);
    left *= gain;
    right *= gain;
}

void SimpleLimiter::setSampleRate(double sampleRate)
{
    detector.setSampleRate(sampleRate);
    updateHold();
}

void SimpleLimiter::setAttack(double ms)
{
    detector.setAttack(std::max(MinAttack, ms));
    updateHold();
}

void SimpleLimiter::updateHold()
{
    const auto samples = static_cast<int>(detector.getSampleRate() * detector.getAttack() * 0.001);
    holdSamples = std::min(samples, MaxHoldSamples);
}

void SimpleLimiter::process(double& left, double& right, double keyLeft, double keyRight) noexcept
{
    const double key = simple_compressor_cpp_helpers::louder(keyLeft, keyRight);

    if (key >= heldPeak || holdCounter >= holdSamples)
    {
        heldPeak = key;
        holdCounter = 0;
    }
    else
    {
        ++holdCounter;
    }

    envelope = detector.process(heldPeak, envelope);
    gain = envelope > threshold ? (envelope > 0.0 ? threshold / envelope : 0.0) : 1.0;
    left *= gain;
    right *= gain;
}

} // namespace runa

#pragma once

#include "core/util/RelaxedAtomic.h"

#include <cmath>

namespace runa
{

/** A one-pole envelope with separate attack and release times in ms: it
    moves towards a rising input with the attack and a falling one with the
    release coefficient (exp(-1 / (ms * rate / 1000)) each). The settings
    may change on another thread while it processes: each is a relaxed
    atomic, so a sample may still see the old coefficient. */
class EnvelopeDetector
{
public:
    void setSampleRate(double newSampleRate)
    {
        if (newSampleRate > 0.0)
            sampleRate = newSampleRate;

        update();
    }

    void setAttack(double ms)
    {
        attackMs = ms;
        update();
    }

    void setRelease(double ms)
    {
        releaseMs = ms;
        update();
    }

    double getAttack() const noexcept { return attackMs; }
    double getRelease() const noexcept { return releaseMs; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getSampleRate() const noexcept { return sampleRate; }

    double process(double input, double state) const noexcept
    {
        const double c = input > state ? attackCoefficient.get() : releaseCoefficient.get();
        return input + c * (state - input);
    }

private:
    static double coefficient(double ms, double rate) noexcept
    {
        const double samples = ms * rate * 0.001;
        return samples > 0.0 ? std::exp(-1.0 / samples) : 0.0;
    }

    void update()
    {
        attackCoefficient = coefficient(attackMs, sampleRate);
        releaseCoefficient = coefficient(releaseMs, sampleRate);
    }

    RelaxedAtomic<double> sampleRate{44100.0};
    RelaxedAtomic<double> attackMs{10.0}, releaseMs{100.0};
    RelaxedAtomic<double> attackCoefficient{coefficient(10.0, 44100.0)};
    RelaxedAtomic<double> releaseCoefficient{coefficient(100.0, 44100.0)};
};

/** The linear threshold of a threshold in dB: 0 at -100 dB and below. */
inline double linearThreshold(double dB) noexcept
{
    return dB <= -100.0 ? 0.0 : std::pow(10.0, dB * 0.05);
}

} // namespace runa

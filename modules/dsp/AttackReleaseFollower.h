/*
 * Smooths a signal with one pole whose speed depends on the direction of movement. The setters
 * turn times and sample rate into two coefficients, and process() picks one of them per sample, so
 * no exponential is computed there. setSampleRate() has to come before process(), since the
 * coefficients hold a placeholder until then.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace runa
{

/** An attack-release envelope follower with times in ms: each input moves
    the value towards it with the attack coefficient when rising, the release
    coefficient otherwise. Nothing is computed before the sample rate is set. */
class AttackReleaseFollower
{
public:
    AttackReleaseFollower(float attackMs, float releaseMs) : attack(attackMs), release(releaseMs) {}

    void setSampleRate(double newSampleRate)
    {
        sampleRate = newSampleRate;
        updateCoefficients();
    }

    void setAttack(float ms)
    {
        attack = ms;
        updateCoefficients();
    }

    void setRelease(float ms)
    {
        release = ms;
        updateCoefficients();
    }

    float process(float x) noexcept
    {
        const double c = value < x ? attackCoefficient.get() : releaseCoefficient.get();
        // The coefficient is the share of the old distance that remains: from 0 towards 1 with 0.9
        // the value becomes 0.1.
        value = (value - x) * c + x;
        return static_cast<float>(value);
    }

    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }

    float getAttack() const noexcept { return attack; }
    float getRelease() const noexcept { return release; }
    double getSampleRate() const noexcept { return sampleRate; }

    double getValue() const noexcept { return value; }
    void setValue(double newValue) noexcept { value = newValue; }

private:
    static double coefficientFor(double ms, double rate)
    {
        const double samples = ms * rate * 0.001;
        // After the given time 1 % of the distance is left: 10 ms at 44100 Hz are 441 samples,
        // giving about 0.9896. A time of zero or less gives 0, so the value jumps to the input.
        return samples > 0.0 ? std::exp(std::log(0.01) / samples) : 0.0;
    }

    void updateCoefficients()
    {
        // Times set before the rate is known are just stored; setSampleRate() then computes both
        // coefficients from them.
        if (sampleRate == -1.0)
            return;

        attackCoefficient = coefficientFor(attack, sampleRate);
        releaseCoefficient = coefficientFor(release, sampleRate);
    }

    RelaxedAtomic<float> attack, release;
    RelaxedAtomic<double> sampleRate{-1.0};
    RelaxedAtomic<double> attackCoefficient{-1.0}, releaseCoefficient{-1.0};
    double value = 0.0;
};

} // namespace runa

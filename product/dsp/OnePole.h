#pragma once

#include <cmath>

namespace quarnorvel
{

/** One-pole coefficient for a time constant of t seconds: exp(-1 / (t fs)). */
inline double timeCoefficient(double seconds, double sampleRate) noexcept
{
    return std::exp(-1.0 / (seconds * sampleRate));
}

/** One-pole coefficient for a corner of f Hz: exp(-2 pi f / fs). */
inline double frequencyCoefficient(double frequency, double sampleRate) noexcept
{
    return std::exp(-2.0 * 3.14159265358979323846 * frequency / sampleRate);
}

/** Sets a state that has turned infinite or NaN back to 0; finite values stay. */
inline void flushNonFinite(double& state) noexcept
{
    if (!std::isfinite(state))
        state = 0.0;
}

/** y = (y - target) c + target. */
struct Smoother
{
    double process(double target) noexcept
    {
        value = (value - target) * coefficient + target;
        return value;
    }

    double value = 0.0;
    double coefficient = 0.0;
};

/** Level follower with separate attack (rising) and release coefficients:
    y = (y - x) c + x. */
struct LevelFollower
{
    double process(double x) noexcept
    {
        const double c = x > value ? attack : release;
        value = (value - x) * c + x;
        return value;
    }

    void setTimes(double attackSeconds, double releaseSeconds, double sampleRate) noexcept
    {
        attack = timeCoefficient(attackSeconds, sampleRate);
        release = timeCoefficient(releaseSeconds, sampleRate);
    }

    double value = 0.0;
    double attack = 0.0;
    double release = 0.0;
};

} // namespace quarnorvel

#include "modules/dsp/PolyBlepOscillator.h"

#include <cmath>

namespace runa
{

namespace poly_blep_detail
{
/** Distance from a breakpoint in samples, wrapped to half a cycle. */
double distanceInSamples(double t, double position, double dt) noexcept
{
    double d = t - position;
    d -= std::floor(d + 0.5);
    return d / dt;
}

/** The integral of the cubic B-spline kernel from -2 to x, for x in [-2, 0]. */
double smoothedStep(double x) noexcept
{
    if (x <= -1.0)
    {
        const double a = 2.0 + x;
        return a * a * a * a / 24.0;
    }

    const double x3 = x * x * x;
    return 0.5 + (4.0 * x - 2.0 * x3 - 0.75 * x3 * x) / 6.0;
}

/** The integral of smoothedStep from -2 to x, for x in [-2, 0]. */
double smoothedRamp(double x) noexcept
{
    if (x <= -1.0)
    {
        const double a = 2.0 + x;
        return a * a * a * a * a / 120.0;
    }

    const double x2 = x * x;
    return 7.0 / 30.0 + 0.5 * x + (2.0 * x2 - 0.5 * x2 * x2 - 0.15 * x2 * x2 * x) / 6.0;
}

/** Residual of a unit step at distance x (samples), |x| < Width. */
double stepResidual(double x) noexcept
{
    return x < 0.0 ? smoothedStep(x) : -smoothedStep(-x);
}

/** Residual of a unit change of slope (per sample) at distance x, |x| < Width. */
double rampResidual(double x) noexcept
{
    return smoothedRamp(-std::abs(x));
}

// the residuals reach two samples to each side
constexpr double Width = 2.0;

constexpr double minimumWidth = 1.0e-6;
} // namespace poly_blep_detail

PolyBlepOscillator::PolyBlepOscillator() noexcept
{
    updateBreakpoints();
}

void PolyBlepOscillator::setShape(Shape newShape) noexcept
{
    shape = newShape;
    updateBreakpoints();
}

void PolyBlepOscillator::setPulseWidth(double newPulseWidth) noexcept
{
    pulseWidth = std::isfinite(newPulseWidth) ? juce::jlimit(0.0, 1.0, newPulseWidth) : 0.5;
    updateBreakpoints();
}

void PolyBlepOscillator::updateBreakpoints() noexcept
{
    numJumps = 0;
    numCorners = 0;

    const auto jump = [this](double p, double a) { jumps[numJumps++] = {p, a}; };
    const auto corner = [this](double p, double a) { corners[numCorners++] = {p, a}; };

    switch (shape)
    {
    case Shape::Triangle:
        corner(0.0, 8.0);
        corner(0.5, -8.0);
        break;
    case Shape::Sawtooth:
        jump(0.0, -2.0);
        break;
    case Shape::Rectangle:
        jump(0.0, 2.0);
        jump(pulseWidth, -2.0);
        break;
    case Shape::TriangularPulse:
        // a triangle over the pulse width, -1 for the rest of the cycle
        width = juce::jmax(poly_blep_detail::minimumWidth, pulseWidth);
        corner(0.0, 4.0 / width);
        corner(0.5 * width, -8.0 / width);
        corner(width, 4.0 / width);
        break;
    case Shape::ModifiedSquare:
        // +1, 0, -1, 0: each half holds its pulse for the pulse width
        jump(0.0, 1.0);
        jump(0.5 * pulseWidth, -1.0);
        jump(0.5, -1.0);
        jump(0.5 + 0.5 * pulseWidth, 1.0);
        break;
    case Shape::FixedTrapezoid:
        corner(0.125, 8.0);
        corner(0.375, -8.0);
        corner(0.625, -8.0);
        corner(0.875, 8.0);
        break;
    case Shape::VariableTrapezoid:
        // the rise and the fall take half the pulse width each
        width = juce::jmax(poly_blep_detail::minimumWidth, 0.5 * pulseWidth);
        corner(0.0, 2.0 / width);
        corner(width, -2.0 / width);
        corner(0.5, -2.0 / width);
        corner(0.5 + width, 2.0 / width);
        break;
    case Shape::Sine:
    case Shape::Noise:
        break;
    }
}

double PolyBlepOscillator::getNaiveValue(double t) const noexcept
{
    switch (shape)
    {
    case Shape::Sine:
        return std::sin(juce::MathConstants<double>::twoPi * t);
    case Shape::Triangle:
        return 1.0 - 4.0 * std::abs(t - 0.5);
    case Shape::Sawtooth:
        return 2.0 * t - 1.0;
    case Shape::Rectangle:
        return t < pulseWidth ? 1.0 : -1.0;
    case Shape::TriangularPulse:
        return t < width ? 1.0 - 4.0 * std::abs(t - 0.5 * width) / width : -1.0;
    case Shape::ModifiedSquare:
        if (t < 0.5 * pulseWidth)
            return 1.0;

        if (t >= 0.5 && t < 0.5 + 0.5 * pulseWidth)
            return -1.0;

        return 0.0;
    case Shape::FixedTrapezoid:
        return juce::jlimit(-1.0, 1.0, 2.0 - 8.0 * std::abs(t - 0.5));
    case Shape::VariableTrapezoid:
        if (t < width)
            return -1.0 + 2.0 * t / width;

        if (t < 0.5)
            return 1.0;

        if (t < 0.5 + width)
            return 1.0 - 2.0 * (t - 0.5) / width;

        return -1.0;
    case Shape::Noise:
        break;
    }

    return 0.0;
}

float PolyBlepOscillator::getSample() noexcept
{
    if (shape == Shape::Noise)
        return amplitude * (2.0f * random.nextFloat() - 1.0f);

    if (baseIncrement >= 0.25 || shape == Shape::Sine)
        return amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * phase));

    const double dt = std::abs(increment);
    double v = getNaiveValue(phase);

    if (dt > 0.0)
    {
        for (int i = 0; i < numJumps; ++i)
        {
            const double x = poly_blep_detail::distanceInSamples(phase, jumps[i].position, dt);

            if (std::abs(x) < poly_blep_detail::Width)
                v += jumps[i].amount * poly_blep_detail::stepResidual(x);
        }

        for (int i = 0; i < numCorners; ++i)
        {
            const double x = poly_blep_detail::distanceInSamples(phase, corners[i].position, dt);

            if (std::abs(x) < poly_blep_detail::Width)
                v += corners[i].amount * dt * poly_blep_detail::rampResidual(x);
        }
    }

    return amplitude * static_cast<float>(v);
}

} // namespace runa

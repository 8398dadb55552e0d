#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A band-limited oscillator: the naive wave of a piecewise-linear shape with
    a polynomial step residual at each jump and its integrated form at each
    corner, spread over two samples to each side (the integrated cubic
    B-spline). At and above a quarter of the sample rate
    (judged on the base increment) it outputs a sine. The phase runs in
    [0, 1) and is advanced by the caller, so voices can sync and read it. */
class PolyBlepOscillator
{
public:
    enum class Shape
    {
        Sine,
        Triangle,
        Sawtooth,
        Rectangle,
        Noise,
        TriangularPulse,
        ModifiedSquare,
        FixedTrapezoid,
        VariableTrapezoid
    };

    PolyBlepOscillator() noexcept;

    void setShape(Shape newShape) noexcept;
    Shape getShape() const noexcept { return shape; }

    /** Clamped to 0..1; used by the rectangle, the triangular pulse, the
        modified square and the variable trapezoid. */
    void setPulseWidth(double newPulseWidth) noexcept;
    double getPulseWidth() const noexcept { return pulseWidth; }

    void setSampleRate(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Cycles per sample of the note; sets the current increment too. */
    void setBaseIncrement(double newIncrement) noexcept { baseIncrement = increment = newIncrement; }
    double getBaseIncrement() const noexcept { return baseIncrement; }

    /** Cycles per sample of the next sample (the modulated increment). */
    void setIncrement(double newIncrement) noexcept { increment = newIncrement; }

    void setPhase(double newPhase) noexcept { phase = newPhase - std::floor(newPhase); }
    double getPhase() const noexcept { return phase; }

    /** The band-limited value at the current phase and increment. */
    float getSample() noexcept;

    /** t = t + increment minus its integer part; true when it wrapped. */
    bool advance() noexcept
    {
        const double old = phase;
        phase += increment;
        phase -= std::floor(phase);
        return phase < old;
    }

    /** The naive (aliasing) value of the shape at a phase. */
    double getNaiveValue(double t) const noexcept;

private:
    struct Breakpoint
    {
        double position = 0.0;
        double amount = 0.0;
    };

    void updateBreakpoints() noexcept;

    Shape shape = Shape::Sawtooth;
    double sampleRate = 44100.0;
    double baseIncrement = 440.0 / 44100.0;
    double increment = 440.0 / 44100.0;
    double pulseWidth = 0.5;
    double phase = 0.0;
    float amplitude = 1.0f;

    // jumps in value and changes of slope (per cycle) of the naive shape
    Breakpoint jumps[4];
    Breakpoint corners[4];
    int numJumps = 0;
    int numCorners = 0;

    // shape parameters derived from the pulse width
    double width = 0.5;

    juce::Random random;
};

} // namespace runa

#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A double value range with start, end, step interval, skew and inversion,
    and the two conversions between a normalised 0..1 position and a value.

    Neither conversion clamps. The step grid is anchored at 0, not at start,
    and a skewed range is never snapped to its interval.
*/
struct ParameterRange
{
    ParameterRange() = default;
    ParameterRange(double rangeStart, double rangeEnd, double stepInterval = 0.0, double skewFactor = 1.0) noexcept;

    /** The value at a position; with applyInversion an inverted range maps 0
        to end and 1 to start. */
    double convertFrom0to1(double position, bool applyInversion) const noexcept;

    /** The position of a value; the inverse of convertFrom0to1() for
        continuous values. */
    double convertTo0to1(double value, bool applyInversion) const noexcept;

    /** Sets the identity flag when the range is 0..1, linear and not
        inverted; both conversions then return their input unchanged. */
    void checkIfIdentity() noexcept;

    /** The range a script value describes: a plain object with the names of
        node parameters ("MinValue", "MaxValue", "StepSize", "SkewFactor"),
        of script components ("min", "max", "stepSize", "middlePosition") or
        "Start", "End", "StepSize", "Skew", each with an optional "Inverted";
        any other value gives the range 0..1. */
    static ParameterRange fromScriptValue(const juce::var& value);

    /** The skew exponent that puts the value centre at position 0.5. */
    static double skewForCentre(double rangeStart, double rangeEnd, double centre) noexcept;

    double start = 0.0;
    double end = 1.0;
    double interval = 0.0;
    double skew = 1.0;
    bool symmetricSkew = false;
    bool inverted = false;
    bool identity = false;
};

} // namespace runa

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
class ValueTree;
class UndoManager;
} // namespace juce

namespace runa
{

/** A double value range with start, end, step interval, skew and inversion,
    and the two conversions between a normalised 0..1 position and a value.

    Neither conversion clamps. The step grid is anchored at 0, not at start,
    and a skewed range is never snapped to its interval.
*/
struct ParameterRange
{
    /** The property name sets under which a range is stored. */
    enum IdSet
    {
        NodeParameters = 0, // MinValue, MaxValue, StepSize, SkewFactor; inversion as swapped bounds
        ScriptComponents,   // min, max, stepSize, middlePosition, Inverted
        StartEnd,           // Start, End, Interval, Skew, Inverted
        FullStartEnd        // FullStart, FullEnd, Interval, Skew, Inverted
    };

    /** Carried with the range; the conversions here do not use them. */
    using RemapFunction = std::function<double(double rangeStart, double rangeEnd, double value)>;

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

    /** Equal bounds, skew, interval and inversion (exact comparison). */
    bool operator==(const ParameterRange& other) const noexcept;
    bool operator!=(const ParameterRange& other) const noexcept { return !(*this == other); }

    /** Equal, or with the same inversion and every difference of start,
        larger bound, interval and skew below |tolerance|. */
    bool equalsWithTolerance(const ParameterRange& other, double tolerance) const noexcept;

    /** "[low - middle - high]" with as many decimals as the step needs. */
    juce::String toDisplayString() const;

    /** The start, end, interval and skew ids of a set (plus "Value" when
        asked); none for an unknown set. */
    static juce::Array<juce::Identifier> getRangeIds(int idSet, bool appendValueId = false);

    /** True for the four node-parameter range ids. */
    static bool isRangeId(const juce::Identifier& id);

    static ParameterRange fromValueTree(const juce::ValueTree& tree, int idSet = NodeParameters);
    static ParameterRange fromVar(const juce::var& object, int idSet = NodeParameters);

    static void storeToValueTree(juce::ValueTree& tree, const ParameterRange& range, juce::UndoManager* um,
                                 int idSet = NodeParameters);

    /** Writes into the object the value holds, creating one when it holds none. */
    static void storeToVar(juce::var& object, const ParameterRange& range, int idSet = NodeParameters);

    /** Removes the range properties of the set and "Enabled". */
    static void removeRangeProperties(juce::ValueTree& tree, juce::UndoManager* um, int idSet = NodeParameters);

    /** Whether a stored range is inverted; false for an invalid tree. */
    static bool isInverted(const juce::ValueTree& tree, int idSet = NodeParameters);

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
    RemapFunction convertFrom0To1Function;
    RemapFunction convertTo0To1Function;
    RemapFunction snapToLegalValueFunction;
    bool inverted = false;
    bool identity = false;
};

} // namespace runa

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace runa
{

/** How a control's value is shown as text and read back from text: the
    record a module-bound control hands out for MIDI learn, macros and host
    parameters, kept there in its compact text form.

    With items, item i names value i. The framework's standard
    conversions (frequency, time, tempo division, pan and percentage) are
    remembered by name, so the compact form can name them. */
struct ValueDisplayConverter
{
    using ValueToTextFunction = std::function<juce::String(double)>;
    using TextToValueFunction = std::function<double(const juce::String&)>;

    /** The names of the standard conversions, as the compact form stores them. */
    enum class StandardFunction
    {
        Frequency,
        Time,
        TempoSync,
        Pan,
        NormalizedPercentage,
        numStandardFunctions
    };

    static juce::String getStandardFunctionName(StandardFunction f);

    /** The standard conversion of that name, or numStandardFunctions. */
    static StandardFunction getStandardFunction(const juce::String& name);

    /** The value-to-text half of a standard conversion. */
    static ValueToTextFunction createValueToText(StandardFunction f);

    /** The text-to-value half of a standard conversion. */
    static TextToValueFunction createTextToValue(StandardFunction f);

    /** Sets both functions to the standard pair; numStandardFunctions clears them. */
    void setStandardFunctions(StandardFunction f);

    /** Which standard conversion valueToText is, or numStandardFunctions when
        it is none (or another function). */
    StandardFunction getStandardValueToText() const;

    /** A "ValueConverter" value tree ("items" joined with newlines when there
        are items, "active", "suffix" when not empty, "function" when
        valueToText is standard), zstd-compressed without dictionary at level
        19, as MemoryBlock base-64 text. Empty when compression fails or the
        tree is larger than fromCompactString reads (32 MB), so whatever is
        written reads back. */
    juce::String toCompactString() const;

    /** The converter of a compact text: "active", the items (the lines of
        the trimmed text, blank ones dropped) and the standard function of
        that name; the suffix is not read back. Empty, unreadable or oversized
        text gives an inactive converter. */
    static ValueDisplayConverter fromCompactString(const juce::String& text);

    /** The text of a value: inactive gives the plain number; items give the
        item of the rounded value (index limited to 0..size, where size
        gives empty text); else the function, else the value with as many
        decimals as the step size needs (0 to 4) and the suffix. */
    juce::String getTextForValue(double v) const;

    /** The value of a text: the item's index (-1 when none) or the function
        while active, else the text read as a number. */
    double getValueForText(const juce::String& text) const;

    bool active = false;
    ValueToTextFunction valueToText;
    TextToValueFunction textToValue;
    juce::StringArray itemList;
    double stepSize = 0.01;
    juce::String suffix;
};

/** The same record under the names other parts of the framework use. */
using ValueToTextConverter = ValueDisplayConverter;
using MacroValueConverter = ValueDisplayConverter;

} // namespace runa

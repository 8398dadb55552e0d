#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Decimal text to double, rounded to the nearest double (subnormals
    included) whatever the process locale is. */
struct DecimalText
{
    /** Converts a complete literal such as "1.5", "5e-324" or "12": digits,
        an optional point with digits, an optional exponent. */
    static double toDouble(const char* begin, const char* end) noexcept;

    /** The number at the start of the text, as String::getDoubleValue reads
        it: leading blanks, a sign, then "nan", "inf" or the longest decimal
        number; 0 when there is none. */
    static double readLeadingNumber(const juce::String& text) noexcept;
};

} // namespace runa

#pragma once

#include "core/util/FloatSanitizers.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace runa
{

/** Whole numbers read from outside data (layouts, dialogs, caches, presets,
    states). A plain conversion of a double beyond the int range, or of NaN,
    is undefined, and the toolkit's var converts its doubles that way: every
    stored number meant as an int goes through here and is the nearest int.

    A double gives its integer part (as a cast would), the bound of the int
    range beyond it (infinities too) and nanValue for NaN; a 64-bit number or
    a text's integer is clamped to the range; anything else is what the
    toolkit's conversion gives (0 for void, 1 for true). A text is read as
    the toolkit's getIntValue reads it (spaces, a minus, the digits up to the
    first other character), whose sum wraps and whose negation of the
    lowest int is undefined. */
struct StoredNumber
{
    static int toInt(double value, int nanValue = 0) noexcept;
    static int toInt(const juce::var& value, int nanValue = 0);
    static int toInt(const juce::String& text) noexcept;

    /** The number a text ends with, as the toolkit's getTrailingIntValue
        reads it (its digits, negated by a minus before them, 0 without
        digits), whose sum of a long one overflows. */
    static int toTrailingInt(const juce::String& text) noexcept;

    /** The same in the 64-bit range (a text as getLargeIntValue reads it). */
    static std::int64_t toInt64(double value, std::int64_t nanValue = 0) noexcept;
    static std::int64_t toInt64(const juce::var& value, std::int64_t nanValue = 0);
    static std::int64_t toInt64(const juce::String& text) noexcept;

    /** The same of the nearest whole number (halves away from zero), for
        what the toolkit's roundToInt took. */
    static int toRoundedInt(double value, int nanValue = 0) noexcept;
    static int toRoundedInt(const juce::var& value, int nanValue = 0);
};

namespace stored_number_detail
{
template <typename Integer>
inline Integer fromDouble(double value, Integer nanValue) noexcept
{
    constexpr auto lowest = std::numeric_limits<Integer>::min();
    constexpr auto highest = std::numeric_limits<Integer>::max();

    if (std::isinf(value))
        return value > 0.0 ? highest : lowest;

    return FloatSanitizers::toClampedInteger<Integer>(value, lowest, highest, nanValue);
}

// spaces, a minus and the digits up to the first other character, as the toolkit reads them
template <typename Integer>
inline Integer fromText(const juce::String& text) noexcept
{
    constexpr auto highest = static_cast<std::uint64_t>(std::numeric_limits<Integer>::max());
    constexpr auto limit = highest + 1; // the magnitude of the lowest

    auto t = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *t == '-';

    if (negative)
        ++t;

    std::uint64_t magnitude = 0;

    for (auto c = t.getAndAdvance(); c >= '0' && c <= '9'; c = t.getAndAdvance())
    {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }

    if (negative)
        return magnitude >= limit ? std::numeric_limits<Integer>::min() : -static_cast<Integer>(magnitude);

    return magnitude > highest ? std::numeric_limits<Integer>::max() : static_cast<Integer>(magnitude);
}

template <typename Integer>
inline Integer fromVar(const juce::var& value, Integer nanValue)
{
    if (value.isDouble())
        return fromDouble<Integer>(static_cast<double>(value), nanValue);

    if (value.isString())
        return fromText<Integer>(value.toString());

    const auto whole = static_cast<juce::int64>(value);
    return static_cast<Integer>(
        juce::jlimit<juce::int64>(std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), whole));
}
} // namespace stored_number_detail

inline int StoredNumber::toInt(double value, int nanValue) noexcept
{
    return stored_number_detail::fromDouble<int>(value, nanValue);
}

inline int StoredNumber::toInt(const juce::var& value, int nanValue)
{
    return stored_number_detail::fromVar<int>(value, nanValue);
}

inline int StoredNumber::toInt(const juce::String& text) noexcept
{
    return stored_number_detail::fromText<int>(text);
}

inline int StoredNumber::toTrailingInt(const juce::String& text) noexcept
{
    auto start = text.length();

    while (start > 0 && juce::CharacterFunctions::isDigit(text[start - 1]))
        --start;

    if (start == text.length())
        return 0;

    return toInt(text.substring(start > 0 && text[start - 1] == '-' ? start - 1 : start));
}

inline std::int64_t StoredNumber::toInt64(double value, std::int64_t nanValue) noexcept
{
    return stored_number_detail::fromDouble<std::int64_t>(value, nanValue);
}

inline std::int64_t StoredNumber::toInt64(const juce::var& value, std::int64_t nanValue)
{
    return stored_number_detail::fromVar<std::int64_t>(value, nanValue);
}

inline std::int64_t StoredNumber::toInt64(const juce::String& text) noexcept
{
    return stored_number_detail::fromText<std::int64_t>(text);
}

inline int StoredNumber::toRoundedInt(double value, int nanValue) noexcept
{
    return toInt(std::round(value), nanValue);
}

inline int StoredNumber::toRoundedInt(const juce::var& value, int nanValue)
{
    return value.isDouble() ? toRoundedInt(static_cast<double>(value), nanValue) : toInt(value, nanValue);
}

} // namespace runa

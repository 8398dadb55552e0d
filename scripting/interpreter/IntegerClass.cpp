/*
 * Turns script values into numbers. The natives take their first argument, void when there is
 * none, and hand it to the overload on a single var, which does the reading. Doubles are converted
 * directly, while text is trimmed and its first characters choose between the decimal, hexadecimal
 * and octal forms.
 */
#include "scripting/interpreter/IntegerClass.h"

#include "core/util/DecimalText.h"
#include "core/util/StoredNumber.h"

#include <cmath>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace integer_class_helpers
{
static juce::var firstArgument(const juce::var::NativeFunctionArgs& args)
{
    return args.numArguments > 0 ? args.arguments[0] : juce::var();
}

/** The decimal number at the start: an optional sign and digits. */
static juce::int64 readDecimal(juce::String::CharPointerType t) noexcept
{
    bool negative = false;

    if (*t == '-' || *t == '+')
    {
        negative = *t == '-';
        ++t;
    }

    // Summed unsigned, so that too many digits wrap modulo 2^64 where a signed sum would be
    // undefined. "-12ab" sums 1, then 12, stops at the 'a' and gives -12.
    juce::uint64 v = 0;

    for (auto c = *t; c >= '0' && c <= '9'; c = *++t)
        v = v * 10u + static_cast<juce::uint64>(c - '0');

    return static_cast<juce::int64>(negative ? 0u - v : v);
}

/** Every octal digit of the text in order, other characters skipped; the
    low 63 bits of the number, as a big integer read of the text gives
    them. */
static juce::int64 readOctal(juce::String::CharPointerType t) noexcept
{
    juce::uint64 v = 0;

    // A digit adds three bits: "0129" gives 1, then 1 * 8 + 2 = 10, and the 9 is skipped.
    for (auto c = *t; c != 0; c = *++t)
        if (c >= '0' && c <= '7')
            v = (v << 3) | static_cast<juce::uint64>(c - '0');

    return static_cast<juce::int64>(v & 0x7fffffffffffffffull);
}
} // namespace integer_class_helpers

int RootObject::IntegerClass::truncateToInt(double v) noexcept
{
    return StoredNumber::toInt(v);
}

int RootObject::IntegerClass::roundToNearestInt(double v) noexcept
{
    // NaN would pass through the limit below unchanged, so it is caught first.
    if (std::isnan(v))
        return 0;

    return juce::roundToInt(juce::jlimit(-2147483648.0, 2147483647.0, v));
}

RootObject::IntegerClass::IntegerClass()
{
    // The casts pick the native overload, as both names also have one that takes a var.
    setMethod("parseInt", static_cast<juce::var (*)(const juce::var::NativeFunctionArgs&)>(parseInt));
    setMethod("parseFloat", static_cast<juce::var (*)(const juce::var::NativeFunctionArgs&)>(parseFloat));
}

juce::var RootObject::IntegerClass::parseInt(const juce::var::NativeFunctionArgs& args)
{
    return parseInt(integer_class_helpers::firstArgument(args));
}

juce::var RootObject::IntegerClass::parseFloat(const juce::var::NativeFunctionArgs& args)
{
    return parseFloat(integer_class_helpers::firstArgument(args));
}

juce::var RootObject::IntegerClass::parseInt(const juce::var& value)
{
    using namespace integer_class_helpers;

    if (value.isDouble())
        return truncateToInt(static_cast<double>(value));

    const auto text = value.toString().trim();
    auto t = text.getCharPointer();

    // A sign is a first character other than 0, so "-010" is read as decimal and gives -10, while
    // "010" is octal and gives 8.
    if (*t != '0')
        return readDecimal(t);

    if (t[1] == 'x')
        return text.substring(2).getHexValue64();

    return readOctal(t);
}

juce::var RootObject::IntegerClass::parseFloat(const juce::var& value)
{
    if (value.isDouble() || value.isInt() || value.isInt64())
        return static_cast<double>(value);

    return DecimalText::readLeadingNumber(value.toString());
}

} // namespace runa

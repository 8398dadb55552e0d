#include "core/util/DecimalText.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace runa
{

namespace decimal_text_helpers
{
static locale_t cLocale() noexcept
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

static bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// word must be lower case, as only the text is folded, by its 0x20 bit. A text that ends early
// stops the loop: its 0 becomes a blank, which differs from a letter.
static bool startsWithWord(const char* s, const char* word) noexcept
{
    for (; *word != 0; ++s, ++word)
        if ((*s | 0x20) != *word)
            return false;

    return true;
}
} // namespace decimal_text_helpers

double DecimalText::toDouble(const char* begin, const char* end) noexcept
{
    // The range need not end in a zero, which strtod requires.
    const std::string text(begin, end);

    if (const auto locale = decimal_text_helpers::cLocale(); locale != static_cast<locale_t>(nullptr))
        return strtod_l(text.c_str(), nullptr, locale);

    return std::strtod(text.c_str(), nullptr);
}

double DecimalText::readLeadingNumber(const juce::String& text) noexcept
{
    using decimal_text_helpers::isDigit;

    const auto utf8 = text.toRawUTF8();
    auto* s = utf8;

    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;

    const auto* start = s;
    const bool negative = *s == '-';

    if (*s == '-' || *s == '+')
        ++s;

    if (decimal_text_helpers::startsWithWord(s, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    if (decimal_text_helpers::startsWithWord(s, "inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    int numDigits = 0;

    for (; isDigit(*s); ++s)
        ++numDigits;

    if (*s == '.')
        for (++s; isDigit(*s); ++s)
            ++numDigits;

    if (numDigits == 0)
        return 0.0;

    if (*s == 'e' || *s == 'E')
    {
        auto* e = s + 1;

        if (*e == '+' || *e == '-')
            ++e;

        // An exponent counts only with a digit in it: "2e+" leaves s at the "e" and converts "2".
        if (isDigit(*e))
        {
            while (isDigit(*e))
                ++e;

            s = e;
        }
    }

    return toDouble(start, s);
}

} // namespace runa

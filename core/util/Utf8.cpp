/*
 * Validates UTF-8 bytes and turns them into strings. One function measures the single sequence at
 * a position; the well-formed check steps through the data by those lengths, and toText() puts
 * size, byte-order mark and zero byte handling around it before it builds the string.
 */
#include "core/util/Utf8.h"

#include <juce_core/juce_core.h>

#include <climits>
#include <cstring>

namespace runa
{

int Utf8::getValidSequenceLength(const std::uint8_t* b, std::size_t remaining) noexcept
{
    if (remaining == 0)
        return 0;

    const auto lead = b[0];

    if (lead < 0x80)
        return 1;

    // The lead byte fixes the length and the range of the second byte. E2 82 AC passes with length
    // 3, while ED A0 80 fails because A0 is above 9F.
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;

    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead == 0xE0)
        length = 3, low = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC)
        length = 3;
    else if (lead == 0xED)
        length = 3, high = 0x9F;
    else if (lead >= 0xEE && lead <= 0xEF)
        length = 3;
    else if (lead == 0xF0)
        length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3)
        length = 4;
    else if (lead == 0xF4)
        length = 4, high = 0x8F;
    else
        return 0;

    // The length test comes first, so b[1] is not read past the end of the data.
    if (remaining < length || b[1] < low || b[1] > high)
        return 0;

    for (std::size_t k = 2; k < length; ++k)
        if ((b[k] & 0xC0) != 0x80)
            return 0;

    return static_cast<int>(length);
}

bool Utf8::isWellFormed(const std::uint8_t* data, std::size_t size) noexcept
{
    for (std::size_t i = 0; i < size;)
    {
        const auto length = getValidSequenceLength(data + i, size - i);

        // Stopping at 0 also matters for the loop, which would otherwise not advance.
        if (length == 0)
            return false;

        i += static_cast<std::size_t>(length);
    }

    return true;
}

bool Utf8::isWellFormed(const juce::String& text) noexcept
{
    const auto* bytes = text.toRawUTF8();
    return isWellFormed(reinterpret_cast<const std::uint8_t*>(bytes), std::strlen(bytes));
}

bool Utf8::toText(const void* data, std::size_t size, juce::String& text)
{
    auto* bytes = static_cast<const std::uint8_t*>(data);

    if (bytes == nullptr || size == 0)
    {
        text = {};
        return true;
    }

    // The size is passed on as an int below.
    if (size > static_cast<std::size_t>(INT_MAX))
        return false;

    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }

    // A zero byte counts as a valid one-byte sequence, so it needs a search of its own.
    if (std::memchr(bytes, 0, size) != nullptr || !isWellFormed(bytes, size))
        return false;

    text = juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    return true;
}

} // namespace runa

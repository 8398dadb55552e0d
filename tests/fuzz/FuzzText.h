#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzztext
{

// Well-formed UTF-8 (RFC 3629) without zero bytes: no overlong forms, no
// surrogates, nothing above U+10FFFF.
inline bool isWellFormedUtf8(const std::uint8_t* data, std::size_t size)
{
    std::size_t i = 0;

    while (i < size)
    {
        const auto b = data[i];

        if (b == 0)
            return false;

        if (b < 0x80)
        {
            ++i;
            continue;
        }

        int numExtra = 0;
        std::uint32_t lowest = 0;
        std::uint32_t c = 0;

        if ((b & 0xE0) == 0xC0)
        {
            numExtra = 1;
            lowest = 0x80;
            c = b & 0x1Fu;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            numExtra = 2;
            lowest = 0x800;
            c = b & 0x0Fu;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            numExtra = 3;
            lowest = 0x10000;
            c = b & 0x07u;
        }
        else
        {
            return false;
        }

        if (i + static_cast<std::size_t>(numExtra) >= size)
            return false;

        for (int k = 1; k <= numExtra; ++k)
        {
            const auto next = data[i + static_cast<std::size_t>(k)];

            if ((next & 0xC0) != 0x80)
                return false;

            c = (c << 6) | (next & 0x3Fu);
        }

        if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;

        i += static_cast<std::size_t>(numExtra) + 1;
    }

    return true;
}

// Fuzz input reaches the code as JUCE strings, which must hold well-formed UTF-8:
// JUCE 7 overruns its buffers copying strings made from malformed UTF-8.
// Other input is read byte by byte as Latin-1 instead.
inline juce::String toText(const std::uint8_t* data, std::size_t size)
{
    if (isWellFormedUtf8(data, size))
        return juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    std::vector<juce::juce_wchar> codePoints;

    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            codePoints.push_back(data[i]);
    }

    codePoints.push_back(0);
    return juce::String(juce::CharPointer_UTF32(codePoints.data()));
}

} // namespace fuzztext

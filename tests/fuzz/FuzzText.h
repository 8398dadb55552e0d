#pragma once

#include "core/util/Utf8.h"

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
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == 0)
            return false;

    return runa::Utf8::isWellFormed(data, size);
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

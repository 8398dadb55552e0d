#pragma once

#include <cstddef>
#include <cstdint>

namespace runa
{

/** Checks of UTF-8 bytes before they become JUCE strings, which size and copy
    broken sequences differently from their bytes. */
struct Utf8
{
    /** Length of the shortest-form sequence at b (at most remaining bytes), 0
        when none starts there: overlong forms, surrogates and values beyond
        U+10FFFF count as broken. */
    static int getValidSequenceLength(const std::uint8_t* b, std::size_t remaining) noexcept;

    /** True when the bytes are nothing but shortest-form sequences. */
    static bool isWellFormed(const std::uint8_t* data, std::size_t size) noexcept;
};

} // namespace runa

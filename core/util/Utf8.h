#pragma once

#include <cstddef>
#include <cstdint>

namespace juce
{
class String;
}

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

    /** True when the text's own bytes (up to its terminating zero) are well
        formed; a string made from broken bytes holds them as they were. */
    static bool isWellFormed(const juce::String& text) noexcept;

    /** The text of a file's bytes: false (text left alone) unless they are
        well formed and hold no zero byte. A leading byte-order mark is dropped. */
    static bool toText(const void* data, std::size_t size, juce::String& text);
};

} // namespace runa

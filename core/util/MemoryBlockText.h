#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace runa
{

/** The one-line text form of memory blocks (table and slider-pack states,
    module state texts):
    the byte count in decimal, ".", then one character per 6 bits of the
    data (least significant bit first) from JUCE's memory-block alphabet.

    The reader accepts only what the writer produces: a text with a bad
    count, a wrong number of characters or a character outside the alphabet
    is refused before anything is allocated, so a broken preset can neither
    ask for a huge block nor be half-read.
*/
struct MemoryBlockText
{
    /** The text form of numBytes bytes ("0." for none). */
    static juce::String encode(const void* data, size_t numBytes);

    /** True when text is exactly a count, ".", and the number of alphabet
        characters that count needs. Surrounding whitespace is ignored. */
    static bool isWellFormed(const juce::String& text);

    /** Decodes a well-formed text into target and answers true; leaves target
        alone and answers false otherwise. */
    static bool decode(const juce::String& text, juce::MemoryBlock& target);

    /** Characters the writer uses for a block of numBytes bytes. */
    static constexpr size_t getNumCharacters(size_t numBytes) noexcept { return (numBytes * 8 + 5) / 6; }
};

} // namespace runa

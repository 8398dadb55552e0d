/*
 * Writes memory blocks as text through JUCE's base64 form and reads them back behind a strict
 * check. decode runs isWellFormed first, which compares the stated byte count with the characters
 * present, so the size JUCE allocates is bound to the length of the text.
 */
#include "core/util/MemoryBlockText.h"

#include <cstdint>

namespace runa
{

namespace memory_block_text_helpers
{

// ".", "+", A-Z, a-z and 0-9
bool isAlphabetCharacter(juce::juce_wchar c) noexcept
{
    return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace memory_block_text_helpers

juce::String MemoryBlockText::encode(const void* data, size_t numBytes)
{
    // isWellFormed accepts this form too: a count of 0 needs no characters.
    if (numBytes == 0 || data == nullptr)
        return "0.";

    return juce::MemoryBlock(data, numBytes).toBase64Encoding();
}

bool MemoryBlockText::isWellFormed(const juce::String& text)
{
    const auto t = text.trim();
    const auto dot = t.indexOfChar('.');

    // up to ten digits, so the count fits easily before it is checked
    if (dot <= 0 || dot > 10)
        return false;

    std::uint64_t numBytes = 0;

    for (int i = 0; i < dot; ++i)
    {
        const auto c = t[i];

        if (c < '0' || c > '9')
            return false;

        numBytes = numBytes * 10 + static_cast<std::uint64_t>(c - '0');
    }

    const auto numChars = static_cast<std::uint64_t>(t.length() - dot - 1);

    // Bits divided by 6, rounded up: 4 bytes are 32 bits, (32 + 5) / 6 = 6 characters.
    if (numChars != (numBytes * 8 + 5) / 6)
        return false;

    for (auto p = t.getCharPointer() + (dot + 1); !p.isEmpty(); ++p)
    {
        if (!memory_block_text_helpers::isAlphabetCharacter(*p))
            return false;
    }

    return true;
}

bool MemoryBlockText::decode(const juce::String& text, juce::MemoryBlock& target)
{
    if (!isWellFormed(text))
        return false;

    juce::MemoryBlock decoded;

    if (!decoded.fromBase64Encoding(text.trim()))
        return false;

    // Swapped in only after decoding succeeded, so a failure leaves target as it was.
    target.swapWith(decoded);
    return true;
}

} // namespace runa

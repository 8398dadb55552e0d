#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace runa
{

/** Makes identifiers from texts without a search of JUCE's string pool for
    texts asked for before.

    juce::Identifier looks every text up in one sorted, locked pool, a binary
    search whose steps each compare whole texts; the interpreter makes an
    identifier for every name it reads and every property a script sets. The
    cache keeps the identifiers it made in hash tables (split by hash, one
    lock each), so a repeated text costs one hash and one comparison. The
    identifier is the pool's own, so it equals one made directly. Each table
    holds a bounded number of texts; past that, texts go to the pool
    directly. Any thread may ask.
*/
struct IdentifierCache
{
    /** The identifier of the bytes, which are UTF-8; the null identifier for
        no bytes. */
    static juce::Identifier get(const char* text, std::size_t numBytes);

    /** The identifier of the text; the null identifier for an empty one. */
    static juce::Identifier get(const juce::String& text);

    /** The identifier of a zero-terminated UTF-8 text; the null identifier
        for null or an empty text. */
    static juce::Identifier get(const char* text);

    /** How many texts one table keeps at most. */
    static constexpr std::size_t maxTextsPerTable = 16384;
};

} // namespace runa

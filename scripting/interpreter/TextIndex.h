#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Lengths and character positions of long texts, and appends that grow a
    text's storage geometrically.

    Texts are UTF-8: the toolkit counts their characters and finds the one at
    an index by walking the bytes from the start. For a long text each thread
    keeps what it measured (byte and character counts, whether every
    character is one byte, positions along the text), so that a loop reading
    a text character by character, cutting pieces along it or asking its
    length each time costs the same per step whatever the text's length: an
    index into a text of one-byte characters is its byte offset, and an index
    into any other text (or the index of a byte offset) is found from the
    nearest position met before. The results are the toolkit's own
    (String::length, operator[], substring, indexOf, lastIndexOf).

    A kept text is held by reference, so its storage can neither change nor be
    given to another text while it is kept. A thread keeps a few short texts,
    the oldest given up first, and every text of a kilobyte or more until no
    other value holds it, so appends to any number of texts in turn stay
    linear; the outermost run of script code lets go of all of them when it
    ends.
*/
class TextIndex
{
public:
    /** The number of characters of the value's text (any value as its text). */
    static int length(const juce::var& value);

    /** The code point at the character index of the value's text, or 0 for an
        index outside it. */
    static juce::juce_wchar characterAt(const juce::var& value, int index);

    /** The characters from start up to (not including) end of the value's
        text, as String::substring(start, end) gives them. */
    static juce::String substring(const juce::var& value, int start, int end);

    /** The character index of the first occurrence of the piece in the
        value's text, as String::indexOf gives it (0 for an empty piece, -1
        when absent). */
    static int indexOf(const juce::var& value, const juce::String& piece);

    /** The character index of the last occurrence, as String::lastIndexOf
        gives it (-1 for an empty piece or when absent). */
    static int lastIndexOf(const juce::var& value, const juce::String& piece);

    /** Appends the piece. When the caller's text is the only holder of its
        storage (this index's own reference aside), the piece is written in
        place and the storage grows to at least twice the length when it is
        too small; otherwise the text becomes a new one. Throws
        std::bad_alloc, the text unchanged, when the result would be longer
        than a text can be or the storage it grows to cannot be had
        (MemoryGuard::canHoldText, asked only when it grows). */
    static void append(juce::String& text, const juce::String& piece);

    /** Lets go of every text the calling thread keeps. */
    static void clear() noexcept;

    /** Texts shorter than this many bytes are measured each time. */
    static constexpr int minimumKeptBytes = 64;
};

} // namespace runa

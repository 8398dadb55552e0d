#pragma once

#include <cstddef>
#include <cstdint>

namespace juce
{
class Identifier;
class String;
} // namespace juce

namespace runa
{
namespace dispatch
{

/** A key of the dispatch system without a hash: a pointer to text that it
    does not own (the text must outlive the key), its length and its kind.

    A key made from a string object points at an interned copy of its text,
    which lives as long as the program, so a temporary string makes a safe
    key. Interning takes a lock and may allocate: those keys are made off
    the audio thread, from names rather than per-call texts. */
class CharPtr
{
public:
    enum class Type : std::uint8_t
    {
        Empty = 0,
        Identifier = 1,     ///< made from an identifier object
        RawString = 2,      ///< made from a zero-terminated text
        ExplicitLength = 3, ///< made from a pointer and a length
        StringObject = 4,   ///< made from a string object, its text interned
        Wildcard = 42       ///< the text is exactly "*" ('*' is 42)
    };

    /** The empty key. */
    CharPtr() noexcept = default;

    /** strlen(text), cut to maxLength when that is not 0 and smaller; kind
        Wildcard for exactly "*", Empty for an empty or null text. */
    CharPtr(const char* text, std::size_t maxLength = 0) noexcept;

    /** From an identifier: its UTF-8 text (kind Identifier, or Wildcard). */
    CharPtr(const juce::Identifier& id) noexcept;

    /** From a string object: its interned UTF-8 text (kind StringObject, or
        Wildcard; Empty for an empty string). */
    explicit CharPtr(const juce::String& text);

    /** The interned copy of the text: the same pointer for equal texts, kept
        until the program ends. */
    static const char* intern(const char* text, std::size_t length);

    const char* get() const noexcept { return data; }
    const char* begin() const noexcept { return data; }
    const char* end() const noexcept { return data + numChars; }
    std::size_t length() const noexcept { return numChars; }
    Type getType() const noexcept { return type; }

    bool isEmpty() const noexcept { return type == Type::Empty; }
    bool isWildcard() const noexcept { return type == Type::Wildcard; }

    juce::String toString() const;

private:
    const char* data = "";
    std::size_t numChars = 0;
    Type type = Type::Empty;
};

/** A key with a precomputed hash. Keys compare by their hashes only: two
    keys match when neither is empty and either is the wildcard or their
    hashes are equal.

    The wildcard made by wildcard() keeps its one-character text inside
    itself (its kind byte reads as "*"), so it needs no outside storage.
*/
class HashedCharPtr
{
public:
    using Type = CharPtr::Type;

    /** The empty key: text "", kind Empty, hash 0. */
    HashedCharPtr() noexcept = default;

    /** From a zero-terminated text (kind RawString, or Wildcard for "*"). */
    HashedCharPtr(const char* text) noexcept;

    /** From an identifier: its UTF-8 text (kind Identifier, or Wildcard). */
    HashedCharPtr(const juce::Identifier& id) noexcept;

    /** From a pointer and a length (kind ExplicitLength, or Wildcard). */
    HashedCharPtr(const char* text, std::size_t length) noexcept;

    /** From a string object: its interned UTF-8 text (kind StringObject, or
        Wildcard). */
    explicit HashedCharPtr(const juce::String& text);

    /** From a plain key: its text and kind, with the hash computed. */
    explicit HashedCharPtr(const CharPtr& key) noexcept;

    /** The wildcard key, length 1, hash 42. */
    static HashedCharPtr wildcard() noexcept;

    HashedCharPtr(const HashedCharPtr& other) noexcept;
    HashedCharPtr& operator=(const HashedCharPtr& other) noexcept;

    /** h = h * 31 + c over the characters taken as signed bytes, 32-bit
        wrapping, starting at 0. */
    static int calculateHash(const char* text, std::size_t length) noexcept;

    /** The key rule: neither empty, and a wildcard on either side or equal
        hashes. Texts are never compared. */
    bool matches(const HashedCharPtr& other) const noexcept
    {
        if (isEmpty() || other.isEmpty())
            return false;

        return isWildcard() || other.isWildcard() || hash == other.hash;
    }

    const char* get() const noexcept { return data; }
    const char* begin() const noexcept { return data; }
    const char* end() const noexcept { return data + numChars; }
    std::size_t length() const noexcept { return numChars; }
    Type getType() const noexcept { return type; }
    int getHash() const noexcept { return hash; }

    bool isEmpty() const noexcept { return type == Type::Empty; }
    bool isWildcard() const noexcept { return type == Type::Wildcard; }

    juce::String toString() const;

private:
    void init(const char* text, std::size_t length, Type kind) noexcept;
    void makeWildcard() noexcept;

    const char* data = "";
    std::size_t numChars = 0;
    Type type = Type::Empty;
    int hash = 0;
};

} // namespace dispatch
} // namespace runa

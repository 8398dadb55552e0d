/*
 * Builds the dispatch keys from raw texts, identifiers and string objects, and computes the hash
 * that matching relies on. Null, invalid or zero-length input leaves a key in its default empty
 * state, and the exact text "*" turns any key into the wildcard kind. String objects pass through
 * a mutex-guarded intern pool, the one piece of shared state here, while raw texts and identifiers
 * are pointed at directly. A hashed wildcard may use its own kind byte as its text, which is why
 * hashed keys need handwritten copying.
 */
#include "core/dispatch/CharPtr.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace runa
{
namespace dispatch
{

namespace
{
// Only a lone star counts: "**" and "*a" remain ordinary texts.
bool isWildcardText(const char* text, std::size_t length) noexcept
{
    return length == 1 && text[0] == '*';
}

// Texts of string-object keys. Never shrinks, so a key's pointer stays
// valid; the elements of a node-based set keep their place on rehash.
struct InternedKeyTexts
{
    std::mutex lock;
    std::unordered_set<std::string> texts;

    static InternedKeyTexts& get()
    {
        // never destroyed: keys in static objects may outlive any order
        static auto* instance = new InternedKeyTexts();
        return *instance;
    }
};
} // namespace

// For a text already in the pool, emplace inserts nothing and returns the existing element, which
// is how equal texts end up with one pointer.
const char* CharPtr::intern(const char* text, std::size_t length)
{
    auto& pool = InternedKeyTexts::get();
    const std::lock_guard<std::mutex> sl(pool.lock);
    return pool.texts.emplace(text, length).first->c_str();
}

CharPtr::CharPtr(const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    const auto l = std::strlen(utf8);

    if (l == 0)
        return;

    // The key must not keep utf8 itself, since that memory belongs to the caller's string object.
    data = intern(utf8, l);
    numChars = l;
    type = isWildcardText(data, l) ? Type::Wildcard : Type::StringObject;
}

CharPtr::CharPtr(const char* text, std::size_t maxLength) noexcept
{
    if (text == nullptr)
        return;

    // The whole text is measured before the cut, so it must be zero-terminated even when maxLength
    // is given. With "gain", a maxLength of 2 gives "ga" and 0 gives all four characters.
    std::size_t l = std::strlen(text);

    if (maxLength != 0 && maxLength < l)
        l = maxLength;

    if (l == 0)
        return;

    data = text;
    numChars = l;
    type = isWildcardText(text, l) ? Type::Wildcard : Type::RawString;
}

CharPtr::CharPtr(const juce::Identifier& id) noexcept
{
    if (!id.isValid())
        return;

    data = id.getCharPointer().getAddress();
    numChars = id.toString().getNumBytesAsUTF8();
    type = isWildcardText(data, numChars) ? Type::Wildcard : Type::Identifier;
}

juce::String CharPtr::toString() const
{
    return juce::String::fromUTF8(data, static_cast<int>(numChars));
}

//==============================================================================
HashedCharPtr::HashedCharPtr(const char* text) noexcept
{
    if (text != nullptr)
        init(text, std::strlen(text), Type::RawString);
}

HashedCharPtr::HashedCharPtr(const juce::Identifier& id) noexcept
{
    if (id.isValid())
        init(id.getCharPointer().getAddress(), id.toString().getNumBytesAsUTF8(), Type::Identifier);
}

HashedCharPtr::HashedCharPtr(const char* text, std::size_t length) noexcept
{
    if (text != nullptr)
        init(text, length, Type::ExplicitLength);
}

HashedCharPtr::HashedCharPtr(const juce::String& text) : HashedCharPtr(CharPtr(text)) {}

HashedCharPtr::HashedCharPtr(const CharPtr& key) noexcept
{
    // A wildcard is rebuilt on the new key's own storage instead of pointing at the source key's
    // text.
    if (key.isWildcard())
        makeWildcard();
    else if (!key.isEmpty())
        init(key.get(), key.length(), key.getType());
}

HashedCharPtr HashedCharPtr::wildcard() noexcept
{
    HashedCharPtr w;
    w.makeWildcard();
    return w;
}

HashedCharPtr::HashedCharPtr(const HashedCharPtr& other) noexcept
    : data(other.data), numChars(other.numChars), type(other.type), hash(other.hash)
{
    // A self-stored wildcard points into the object it lives in, so a plain member copy would
    // leave this key pointing into the other one. A wildcard whose text lies outside, as init()
    // makes it, keeps its pointer.
    if (other.isWildcard() && other.data == reinterpret_cast<const char*>(&other.type))
        data = reinterpret_cast<const char*>(&type);
}

HashedCharPtr& HashedCharPtr::operator=(const HashedCharPtr& other) noexcept
{
    if (this != &other)
    {
        const bool selfStored = other.isWildcard() && other.data == reinterpret_cast<const char*>(&other.type);

        data = selfStored ? reinterpret_cast<const char*>(&type) : other.data;
        numChars = other.numChars;
        type = other.type;
        hash = other.hash;
    }

    return *this;
}

int HashedCharPtr::calculateHash(const char* text, std::size_t length) noexcept
{
    std::uint32_t h = 0;

    // Unsigned arithmetic makes the wrap well defined, and the cast to signed char gives the same
    // hash whether plain char is signed or not. For "ab" the steps are 97, then 97 * 31 + 98 =
    // 3105.
    for (std::size_t i = 0; i < length; ++i)
        h = h * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));

    return static_cast<int>(h);
}

juce::String HashedCharPtr::toString() const
{
    return juce::String::fromUTF8(data, static_cast<int>(numChars));
}

void HashedCharPtr::init(const char* text, std::size_t length, Type kind) noexcept
{
    if (length == 0)
        return;

    data = text;
    numChars = length;
    type = isWildcardText(text, length) ? Type::Wildcard : kind;
    hash = calculateHash(text, length);
}

void HashedCharPtr::makeWildcard() noexcept
{
    type = Type::Wildcard;
    // The kind byte holds 42, the code of '*', so it serves as a one-character text. No terminator
    // follows it, so readers must go by the length. The hash equals calculateHash("*", 1).
    data = reinterpret_cast<const char*>(&type);
    numChars = 1;
    hash = '*';
}

} // namespace dispatch
} // namespace runa

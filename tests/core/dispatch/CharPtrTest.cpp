/*
 * Checks the two string keys of the dispatch code: a plain key with a kind and a length, and a
 * hashed key that adds a 32-bit hash and a matching rule. The first tests fix how a constructor
 * picks the kind, how the hash is computed, and how a plain key turns into a hashed one. The later
 * tests are about lifetime: a wildcard carries its own text, and a key made from a string object
 * stays readable after the string is gone, because equal texts share one interned copy that
 * several threads may request at once.
 */
#include "core/dispatch/CharPtr.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <thread>
#include <vector>

namespace runa::dispatch
{
namespace
{

using Type = CharPtr::Type;

// The length argument is an upper bound: 3 cuts "modules" to three characters, while 30 stops at
// the terminator and gives 7. The kind is chosen after the cut, and a null pointer gives an empty
// key just like empty text.
TEST(CharPtr, KindAndLengthFromText)
{
    EXPECT_EQ(CharPtr("modules").getType(), Type::RawString);
    EXPECT_EQ(CharPtr("modules").length(), 7u);
    EXPECT_EQ(CharPtr("modules", 3).length(), 3u);
    EXPECT_EQ(CharPtr("modules", 30).length(), 7u);
    EXPECT_EQ(CharPtr("*").getType(), Type::Wildcard);
    EXPECT_EQ(CharPtr("*x", 1).getType(), Type::Wildcard) << "the cut text is exactly *";
    EXPECT_TRUE(CharPtr("").isEmpty());
    EXPECT_TRUE(CharPtr(nullptr).isEmpty());
}

// Each character updates the hash as h * 31 + c, starting from 0. For "ab" that is 97 * 31 + 98 =
// 3105, and a single "*" hashes to its own character code, 42.
TEST(HashedCharPtr, HashIsTimes31OverSignedBytes)
{
    EXPECT_EQ(HashedCharPtr("ab").getHash(), 97 * 31 + 98);
    EXPECT_EQ(HashedCharPtr("*").getHash(), 42);
    EXPECT_EQ(HashedCharPtr::wildcard().getHash(), 42);
    EXPECT_EQ(HashedCharPtr("").getHash(), 0);

    // characters above 127 count as negative bytes
    const char high[] = {'a', static_cast<char>(0xC3), 0};
    // 0xC3 is 195, or 195 - 256 = -61 as a signed byte, so the hash is 3007 - 61 = 2946. Unsigned
    // bytes would give 3202 and break agreement between platforms whose char differs in sign.
    EXPECT_EQ(HashedCharPtr(high).getHash(), 97 * 31 - 61);

    // wraps in 32 bits like Java's String.hashCode
    EXPECT_EQ(HashedCharPtr("automation").getHash(), juce::String("automation").hashCode());
}

TEST(HashedCharPtr, KindsOfTheConstructors)
{
    const juce::Identifier id("bypassed");
    const char* text = "namecolour";

    EXPECT_EQ(HashedCharPtr(text).getType(), Type::RawString);
    EXPECT_EQ(HashedCharPtr(id).getType(), Type::Identifier);
    // The kind does not enter the hash, so an identifier and a raw text with the same characters
    // can match.
    EXPECT_EQ(HashedCharPtr(id).getHash(), HashedCharPtr("bypassed").getHash());
    EXPECT_EQ(HashedCharPtr(text, 4).getType(), Type::ExplicitLength);
    // The hash stops at the given length: only the first four characters of "namecolour" count.
    EXPECT_EQ(HashedCharPtr(text, 4).getHash(), HashedCharPtr("name").getHash());
    // A text of exactly "*" becomes a wildcard whatever it was built from; the wildcard kind wins
    // over the kind of the source.
    EXPECT_EQ(HashedCharPtr(juce::Identifier("*")).getType(), Type::Wildcard);
    EXPECT_TRUE(HashedCharPtr(juce::Identifier()).isEmpty());
    EXPECT_TRUE(HashedCharPtr().isEmpty());
}

TEST(CharPtr, PlainKeysFromIdentifiersAndHashedFromPlain)
{
    const juce::Identifier id("gain");
    EXPECT_EQ(CharPtr(id).getType(), Type::Identifier);
    EXPECT_EQ(CharPtr(id).length(), 4u);
    EXPECT_EQ(CharPtr(juce::Identifier("*")).getType(), Type::Wildcard);
    EXPECT_TRUE(CharPtr(juce::Identifier()).isEmpty());

    struct Case
    {
        CharPtr key;
        Type type;
        int hash;
    };

    const Case cases[] = {
        {CharPtr("ab"), Type::RawString, 3105},
        {CharPtr(id), Type::Identifier, HashedCharPtr("gain").getHash()},
        {CharPtr("*"), Type::Wildcard, 42},
        {CharPtr(""), Type::Empty, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.toString());
        // The conversion has to keep kind and length and compute the hash from the key's text,
        // since a plain key offers no hash to copy.
        const HashedCharPtr h(c.key);
        EXPECT_EQ(h.getType(), c.type);
        EXPECT_EQ(h.getHash(), c.hash);
        EXPECT_EQ(h.length(), c.key.length());
    }

    // the wildcard's text lives in the key itself
    const HashedCharPtr w(CharPtr("*"));
    // The plain key was a temporary and is already destroyed here. Had the hashed key taken over
    // its pointer, this would read dead storage.
    EXPECT_EQ(w.toString(), "*");
}

TEST(HashedCharPtr, MatchingRule)
{
    const HashedCharPtr wildcard = HashedCharPtr::wildcard();
    const HashedCharPtr empty;
    const HashedCharPtr a("modules"), b("modules"), c("automation");

    struct Case
    {
        // The cases hold references, so the named keys above must stay alive as long as the table.
        const HashedCharPtr& x;
        const HashedCharPtr& y;
        bool expected;
    };

    // Emptiness is stronger than the wildcard: an empty key matches nothing, neither a wildcard
    // nor another empty key. Both orders are listed because the rule has to be symmetric.
    const Case cases[] = {
        {a, b, true},
        {a, c, false},
        {wildcard, a, true},
        {c, wildcard, true},
        {wildcard, wildcard, true},
        {empty, a, false},
        {empty, wildcard, false},
        {wildcard, empty, false},
        {empty, empty, false},
    };

    for (const auto& tc : cases)
        EXPECT_EQ(tc.x.matches(tc.y), tc.expected) << tc.x.toString() << " / " << tc.y.toString();
}

// Matching compares hashes only: 65 * 31 + 97 and 66 * 31 + 66 are both 2112. Code that acts on a
// match must accept that two different texts can count as the same key.
TEST(HashedCharPtr, EqualHashesMatchWithoutComparingTexts)
{
    // "Aa" and "BB" have the same hash
    EXPECT_TRUE(HashedCharPtr("Aa").matches(HashedCharPtr("BB")));
}

TEST(HashedCharPtr, WildcardKeepsItsTextInsideItself)
{
    HashedCharPtr copy;

    {
        const HashedCharPtr original = HashedCharPtr::wildcard();
        // Assignment must point the copy at its own buffer; copying the pointer as it is would
        // leave it dangling once this block ends.
        copy = original;
        EXPECT_EQ(original.toString(), "*");
    }

    // the copy points at its own storage, not at the destroyed original
    EXPECT_EQ(copy.toString(), "*");
    EXPECT_EQ(copy.length(), 1u);
    EXPECT_TRUE(copy.isWildcard());

    const HashedCharPtr constructed(copy);
    EXPECT_EQ(*constructed.get(), '*');
    // Equal text at different addresses shows that copy construction, too, gives each wildcard its
    // own storage.
    EXPECT_NE(constructed.get(), copy.get());
}

TEST(CharPtr, KeysFromStringObjectsOutliveTheirString)
{
    struct Case
    {
        juce::String text;
        Type type;
        std::size_t length;
    };

    const Case cases[] = {
        {"ab", Type::StringObject, 2},
        {"*", Type::Wildcard, 1},
        {"", Type::Empty, 0},
        {juce::String::fromUTF8("gr\xc3\xbc\xc3\x9f"), Type::StringObject, 6}, // bytes, not characters
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CharPtr plain;
        HashedCharPtr hashed;

        {
            // a temporary copy that is gone before the keys are read
            const juce::String temporary(c.text + "");
            plain = CharPtr(temporary);
            hashed = HashedCharPtr(temporary);
        }

        // overwrite the freed string's memory with other strings
        for (int i = 0; i < 16; ++i)
            juce::String("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" + juce::String(i)).hashCode();

        EXPECT_EQ(plain.getType(), c.type);
        EXPECT_EQ(plain.length(), c.length);
        EXPECT_EQ(plain.toString(), c.text);
        EXPECT_EQ(hashed.getType(), c.type);
        EXPECT_EQ(hashed.toString(), c.text);
        EXPECT_EQ(hashed.getHash(), HashedCharPtr(c.text.toRawUTF8()).getHash());
    }

    EXPECT_EQ(HashedCharPtr(juce::String("ab")).getHash(), 3105);
    // The two keys differ in kind, string object and identifier, and still match because only the
    // hashes decide.
    EXPECT_TRUE(HashedCharPtr(juce::String("gain")).matches(HashedCharPtr(juce::Identifier("gain"))));

    // equal texts share one interned copy
    EXPECT_EQ(CharPtr(juce::String("slot")).get(), CharPtr(juce::String("sl") + "ot").get());
    // Interning works on whole texts, so "slots" does not share the storage of its prefix "slot".
    EXPECT_NE(CharPtr(juce::String("slot")).get(), CharPtr(juce::String("slots")).get());
}

// Both threads request the same 200 texts with no agreed order, so they can race to intern a text
// first. Each fills its own vector, which leaves the interning itself as the only shared work.
TEST(CharPtr, ThreadsInterningTheSameTextsGetTheSamePointers)
{
    constexpr int NumTexts = 200;
    std::vector<const char*> first(NumTexts), second(NumTexts);

    auto intern = [](std::vector<const char*>& into)
    {
        for (int i = 0; i < NumTexts; ++i)
            into[static_cast<size_t>(i)] = CharPtr(juce::String("source") + juce::String(i)).get();
    };

    std::thread a([&] { intern(first); });
    std::thread b([&] { intern(second); });
    a.join();
    b.join();

    // This compares addresses, not characters: it holds only if both threads got the same interned
    // copy for each index.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first[17], "source17");
}

} // namespace
} // namespace runa::dispatch

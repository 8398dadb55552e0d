/*
 * Checks that the identifier the cache gives equals the one juce::Identifier makes of the same
 * text, whether the text comes as bytes with a length or as a juce::String. A table asks for each
 * text twice, slices of one buffer check that the length bounds the text, and threads released
 * together ask for the same texts at once. Null pointers and empty text must give the null
 * identifier.
 */
#include "core/util/IdentifierCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace runa
{

namespace
{

struct IdentifierCacheCase
{
    const char* label;
    // A std::string carries its own length, so a zero byte can sit inside: the 9 bytes of
    // "tone\0Gain" are all passed on, yet "tone" is expected.
    std::string bytes;
    const char* expected; // null: the null identifier
};

} // namespace

TEST(IdentifierCache, GivesThePoolsIdentifierOfTheTextTheFirstTimeAndAfter)
{
    const std::vector<IdentifierCacheCase> cases{
        {"a name", "setPaintRoutine", "setPaintRoutine"},
        {"one character", "x", "x"},
        {"beyond ASCII",
         "Gr\xc3\xb6\xc3\x9f"
         "e",
         "Gr\xc3\xb6\xc3\x9f"
         "e"},
        {"a zero byte ends the text", std::string("tone\0Gain", 9), "tone"},
        {"only a zero byte", std::string("\0", 1), nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);

        // The second round repeats the request, so an answer remembered from the first has to meet
        // the same expectations.
        for (int round = 0; round < 2; ++round)
        {
            const auto id = IdentifierCache::get(c.bytes.data(), c.bytes.size());

            if (c.expected == nullptr)
            {
                EXPECT_TRUE(id.isNull());
                continue;
            }

            // identifiers compare by the pool's pointer, so this is the pool's text
            EXPECT_EQ(id, juce::Identifier(juce::String::fromUTF8(c.expected)));
            EXPECT_EQ(id.toString(), juce::String::fromUTF8(c.expected));
        }
    }

    EXPECT_TRUE(IdentifierCache::get(nullptr, 3).isNull());
    EXPECT_TRUE(IdentifierCache::get(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(IdentifierCache::get(juce::String()).isNull());
}

TEST(IdentifierCache, APartOfALongerTextIsOnlyThatPart)
{
    const std::string source = "Content.addKnob";

    EXPECT_EQ(IdentifierCache::get(source.data(), 7), juce::Identifier("Content"));
    // Offset 8 skips the seven letters of "Content" and the dot.
    EXPECT_EQ(IdentifierCache::get(source.data() + 8, 7), juce::Identifier("addKnob"));
    // the shorter text asked for later is not taken for the longer one cached before
    EXPECT_EQ(IdentifierCache::get(source.data(), 4), juce::Identifier("Cont"));
    EXPECT_EQ(IdentifierCache::get(juce::String("Content")), juce::Identifier("Content"));
}

TEST(IdentifierCache, ThreadsAskingForTheSameTextsAtOnceGetTheSameIdentifiers)
{
    constexpr int numThreads = 8;
    constexpr int numTexts = 300;

    std::vector<juce::String> texts;

    for (int i = 0; i < numTexts; ++i)
        texts.push_back("identifierCacheThreads" + juce::String(i));

    // Sized before the threads start, so the outer vector never reallocates and each thread
    // appends to its own element without a lock.
    std::vector<std::vector<juce::Identifier>> results(numThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ++ready;

                // Holds each thread until all 8 have counted themselves in, so the lookups overlap
                // instead of running one thread after another.
                while (ready.load() < numThreads)
                    std::this_thread::yield();

                // each thread walks the texts from another start
                for (int i = 0; i < numTexts; ++i)
                    results[t].push_back(IdentifierCache::get(texts[(i + t * 37) % numTexts]));
            });

    for (auto& thread : threads)
        thread.join();

    // Results lie in the order walked, so the index is worked out as in the thread: results[1][0]
    // belongs to texts[37], and thread 7 starts at 259 and wraps to 0 after 41 texts.
    for (int t = 0; t < numThreads; ++t)
        for (int i = 0; i < numTexts; ++i)
            ASSERT_EQ(results[t][i], juce::Identifier(texts[(i + t * 37) % numTexts]));
}

} // namespace runa

/*
 * Checks the fuzzy search over texts, from the edit distance up to the filtering of lists. A
 * candidate matches when it contains the term or when its similarity lies above the threshold. The
 * filters compare search forms, in lower case and without spaces and the punctuation used here,
 * and return either those forms or the positions of the candidates.
 */
#include "core/util/FuzzyTextMatch.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

TEST(FuzzyTextMatch, EditDistanceCountsSwapsButNeverEditsASwappedPairAgain)
{
    struct Case
    {
        const char* a;
        const char* b;
        int distance;
    };

    // "ca" to "abc" would take 2 steps if a b could go between the letters after their swap; as a
    // swapped pair is not edited again, it takes 3. Case counts as a difference, so "Fade" and
    // "fade" are 1 apart.
    const Case cases[] = {
        {"", "", 0},      {"abc", "", 3},           {"", "abc", 3},      {"abc", "abc", 0}, {"ab", "ba", 1},
        {"ca", "abc", 3}, {"kitten", "sitting", 3}, {"abcd", "acbd", 1}, {"abd", "abc", 1}, {"Fade", "fade", 1},
    };

    for (const auto& c : cases)
        EXPECT_EQ(FuzzyTextMatch::getEditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(FuzzyTextMatch, EditDistanceOfLongTextsIsTheLargestInt)
{
    const auto s127 = juce::String::repeatedString("x", 127);
    const auto s128 = juce::String::repeatedString("x", 128);

    // 127 characters are still measured; 128 in either text give the largest int.
    EXPECT_EQ(FuzzyTextMatch::getEditDistance(s127, s127 + "y"), std::numeric_limits<int>::max());
    EXPECT_EQ(FuzzyTextMatch::getEditDistance("x", s128), std::numeric_limits<int>::max());
    EXPECT_EQ(FuzzyTextMatch::getEditDistance(s127, s127.replaceSection(0, 1, "y")), 1);
}

TEST(FuzzyTextMatch, CharactersOutsideAsciiCountOnce)
{
    const auto a = juce::String(juce::CharPointer_UTF8("gr\xc3\xbc\xc3\x9f"));
    const auto b = juce::String(juce::CharPointer_UTF8("gr\xc3\x9f\xc3\xbc"));

    // The last two letters take two bytes each in UTF-8, yet their swap counts as one edit.
    EXPECT_EQ(FuzzyTextMatch::getEditDistance(a, b), 1);
    EXPECT_EQ(FuzzyTextMatch::getEditDistance(a, "gru"), 2);
}

TEST(FuzzyTextMatch, MatchesByContainmentOrSimilarityStrictlyAboveThreshold)
{
    struct Case
    {
        const char* term;
        const char* candidate;
        double threshold;
        bool expected;
    };

    // Similarity is 1 minus the distance over the length: 1 - 1/2 = 0.5 for "ab" and "ba", which
    // fails at 0.5 and passes at 0.49. A contained term matches even at 1.0, and the empty term is
    // contained in any text.
    const Case cases[] = {
        {"abc", "xxabcxx", 1.0, true},                            // contained
        {"abd", "abc", 0.5, true},                                // 1 - 1/3
        {"abd", "abc", 0.7, false},     {"ab", "ba", 0.5, false}, // similarity exactly 0.5
        {"ab", "ba", 0.49, true},       {"", "anything", 1.0, true},
        {"ABC", "xxabcxx", 0.9, false}, // containment is case-sensitive
    };

    for (const auto& c : cases)
        EXPECT_EQ(FuzzyTextMatch::matches(c.term, c.candidate, c.threshold), c.expected)
            << c.term << " / " << c.candidate << " at " << c.threshold;
}

TEST(FuzzyTextMatch, FilteringComparesSearchFormsAndReturnsThem)
{
    const juce::StringArray candidates{"Fade In Time", "Gain"};

    EXPECT_EQ(FuzzyTextMatch::findMatches("Fade-In", candidates, 0.8), juce::StringArray{"fadeintime"});
    EXPECT_EQ(FuzzyTextMatch::findMatchIndexes("Fade-In", candidates, 0.8), juce::Array<int>{0});

    const juce::StringArray bracketed{"(Some)_[Text]`*", "other", "some-text"};
    EXPECT_EQ(FuzzyTextMatch::findMatches("SOME TEXT", bracketed, 0.9), (juce::StringArray{"sometext", "sometext"}));
    EXPECT_EQ(FuzzyTextMatch::findMatchIndexes("SOME TEXT", bracketed, 0.9), (juce::Array<int>{0, 2}));
}

TEST(FuzzyTextMatch, LongCandidatesAreJudgedByTheirFirst32Characters)
{
    const auto head = juce::String("volume envelope attack");
    const auto longCandidate = head + juce::String::repeatedString("z", 178);
    ASSERT_EQ(longCandidate.length(), 200);

    const juce::StringArray candidates{longCandidate};

    // Without its two spaces the head has 20 characters, so the cut form keeps 12 of the z's,
    // fewer than the second term has.
    EXPECT_EQ(FuzzyTextMatch::findMatchIndexes("attack", candidates, 0.99), juce::Array<int>{0});
    EXPECT_TRUE(FuzzyTextMatch::findMatchIndexes("zzzzzzzzzzzzzzzzzz", candidates, 0.99).isEmpty());

    // The cut search form is close to a term that equals it but for one character.
    const auto cut = juce::String("volumeenvelopeattackzzzzzzzzzzzz");
    // One changed character in 32 gives 1 - 1/32 = 0.96875, above 0.9.
    EXPECT_EQ(FuzzyTextMatch::findMatches(cut.replaceSection(0, 1, "w"), candidates, 0.9), juce::StringArray{cut});
}

TEST(FuzzyTextMatch, IconAndTypoSearches)
{
    EXPECT_EQ(FuzzyTextMatch::findMatches("Chain Bar", {"chainbar-icon", "chain"}, 0.9),
              juce::StringArray{"chainbaricon"});
    // The swap in "chian" is one edit in five letters, a similarity of 0.8.
    EXPECT_EQ(FuzzyTextMatch::findMatchIndexes("chain", {"chian", "flaw"}, 0.5), juce::Array<int>{0});
    EXPECT_EQ(FuzzyTextMatch::getEditDistance("flaw", "lawn"), 2);
}

TEST(FuzzyTextMatch, EmptyTermMatchesEveryCandidate)
{
    const juce::StringArray candidates{"", "a", "Some Text"};
    EXPECT_EQ(FuzzyTextMatch::findMatchIndexes("", candidates, 1.0), (juce::Array<int>{0, 1, 2}));
    // The search form of "()" is empty, so it acts as the empty term.
    EXPECT_EQ(FuzzyTextMatch::findMatchIndexes("()", candidates, 1.0), (juce::Array<int>{0, 1, 2}));
}

} // namespace
} // namespace runa

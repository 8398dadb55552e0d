#include "core/util/RegexSearch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace runa
{
namespace
{

using Ranges = std::vector<std::pair<int, int>>;

Ranges rangesOf(const juce::String& pattern, const juce::String& text)
{
    Ranges result;

    const auto found = RegexSearch::findRegexRanges(pattern, text);
    EXPECT_TRUE(found.complete) << pattern;

    for (const auto& r : found.value)
        result.emplace_back(r.getStart(), r.getEnd());

    return result;
}

TEST(RegexSearch, MatchesAndGroups)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        bool matches;
        juce::StringArray groups;
    };

    const Case cases[] = {
        {"(\\d+)-(\\d+)", "a 12-34 b", true, {"12-34", "12", "34"}},
        {"[a-", "abc", false, {}}, // does not compile
        {"(", "abc", false, {}},
        {"b", "abc", true, {"b"}},
        {"B", "abc", false, {}},           // case-sensitive
        {"(x)?b", "abc", true, {"b", ""}}, // a group that took no part
        {"^b", "abc", false, {}},
        {"c$", "abc\n", false, {}}, // "$" only at the very end
        {"\\u0041", "xAx", true, {"A"}},
        {"[]", "abc", false, {}},
        {"[^]", "abc", true, {"a"}},
        {"a(?=b)", "aab", true, {"a"}},
        {"", "", true, {""}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pattern << " in " << c.text);
        EXPECT_EQ(RegexSearch::matchesRegex(c.pattern, c.text).value, c.matches);
        EXPECT_EQ(RegexSearch::getRegexMatchGroups(c.pattern, c.text).value, c.groups);
    }
}

TEST(RegexSearch, ScansSuccessiveMatches)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        Ranges ranges;
        int numMatches;
    };

    const Case cases[] = {
        {"ab", "xxabyyab", {{2, 4}, {6, 8}}, 2},
        {"x*", "abc", {}, 0},                     // the first match is empty
        {"a*", "aabaa", {{0, 2}}, 1},             // the empty match at "b" ends the scan
        {"a(?=b)", "aab", {{1, 2}}, 1},           // found at its place, not as the first "a"
        {"^a", "aaa", {{0, 1}}, 1},               // "^" only at the start of the text
        {"(?<=a)b", "abab", {{1, 2}, {3, 4}}, 2}, // the text before stays visible
        {"\\bis\\b", "this is", {{5, 7}}, 1},
        {"[", "abc", {}, 0},
        {"b", "", {}, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pattern << " in " << c.text);
        EXPECT_EQ(rangesOf(c.pattern, c.text), c.ranges);
        EXPECT_EQ(RegexSearch::getRegexMatches(c.pattern, c.text).value.size(), c.numMatches);
    }

    const auto matches = RegexSearch::getRegexMatches("(\\w)=(\\d)", "a=1, b=2").value;
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0], (juce::StringArray{"a=1", "a", "1"}));
    EXPECT_EQ(matches[1], (juce::StringArray{"b=2", "b", "2"}));
}

TEST(RegexSearch, RangesCountCharactersNotBytes)
{
    const auto text = juce::String(juce::CharPointer_UTF8("\xc3\xa4\xc3\xb6x\xe2\x82\xacx"));
    EXPECT_EQ(rangesOf("x", text), (Ranges{{2, 3}, {4, 5}}));
    EXPECT_EQ(RegexSearch::getRegexMatchGroups(".x", text).value,
              juce::StringArray{juce::String(juce::CharPointer_UTF8("\xc3\xb6x"))});
}

TEST(RegexSearch, SearchWalksEveryMatchLikeAnIterator)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        int group;
        juce::StringArray result;
    };

    const Case cases[] = {
        {"(\\w)(\\d)", "a1 b2 c3", 2, {"1", "2", "3"}},
        {"(\\w)(\\d)", "a1 b2 c3", 0, {"a1", "b2", "c3"}},
        {"(\\w)(\\d)", "a1 b2", 3, {}}, // no such group
        {"(\\w)(\\d)", "a1 b2", -1, {}},
        {"x*", "axb", 0, {"", "x", "", ""}},
        {"", "ab", 0, {"", "", ""}},
        {"(", "ab", 0, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pattern << " in " << c.text << ", group " << c.group);
        EXPECT_EQ(RegexSearch::searchRegex(c.pattern, c.text, c.group).value, c.result);
    }
}

TEST(RegexSearch, LongTextsReturn)
{
    // a backtracking matcher that recursed per character would overflow
    const auto text = juce::String::repeatedString("ab", 512 * 1024);

    RegexSearch::matchesRegex("(a|b)*$", text); // by a match or by a limit, it returns
    EXPECT_EQ(rangesOf("b", text.substring(0, 8)), (Ranges{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    EXPECT_EQ(RegexSearch::searchRegex("[ab]+", text, 0).value, juce::StringArray{text});
    EXPECT_LE(RegexSearch::searchRegex("(?:ab)+", text, 0).value.size(), 1); // one match, or a limit
    EXPECT_EQ(RegexSearch::findRegexRanges("ba", text).value.size(), 512 * 1024 - 1);
}

TEST(RegexSearch, ALimitIsNoAnswerAndWhetherItMatchesIsAskedInOnePass)
{
    // the first alternative backtracks without end at the start, where it
    // stops the search; "a!" would match further on
    const auto text = juce::String::repeatedString("a", 25) + "!";

    struct Case
    {
        const char* pattern;
        bool complete, matches;
    };

    const Case cases[] = {
        {"(a+)+b|a!", true, true},                                        // answered in one pass
        {"(a+)+b|c", true, false},         {"(?<x>a+)+b|a!", true, true}, // a named group reads the same
        {"(?=a)(a+)+b|a!", false, false},  // a lookahead the one-pass matcher is not asked about
        {"(a+)+b|(a!)\\1?", false, false}, // nor can it follow a back reference
        {"(a+)+b|a++!", false, false},     // a possessive repeat reads otherwise there
        {"(a+)+b|(?>a)!", false, false},   // and so does an atomic group
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        const auto found = RegexSearch::matchesRegex(c.pattern, text);
        EXPECT_EQ(found.complete, c.complete);
        EXPECT_EQ(found.value, c.matches);

        // a pick over the texts is as complete as each answer
        const auto picked = RegexSearch::getMatchingIndices(c.pattern, {"x", text, "a!"});
        EXPECT_EQ(picked.complete, c.complete);
        const auto expected = c.matches ? std::vector<int>{1, 2} : std::vector<int>();
        EXPECT_EQ(std::vector<int>(picked.value.begin(), picked.value.end()), expected);
    }

    // an atomic group behind "[]" (a whole class here) is still seen: in one
    // pass it would keep its longest match "xy", where it keeps "x" here
    const auto tail = juce::String::repeatedString("a", 25) + "xyz";
    EXPECT_FALSE(RegexSearch::matchesRegex("(a+)+b|[](?>x|xy)z", tail).complete);

    // what needs the matches themselves is incomplete, with nothing found
    const auto* runaway = "(a+)+b|a!";
    EXPECT_FALSE(RegexSearch::getRegexMatchGroups(runaway, text).complete);
    EXPECT_FALSE(RegexSearch::searchRegex(runaway, text, 0).complete);
    EXPECT_FALSE(RegexSearch::getAllMatchGroups(runaway, text, 10).complete);
    EXPECT_TRUE(RegexSearch::getRegexMatches(runaway, text).value.isEmpty());
    EXPECT_FALSE(RegexSearch::getRegexMatches(runaway, text).complete);
    EXPECT_FALSE(RegexSearch::findRegexRanges(runaway, text).complete);
    EXPECT_TRUE(RegexSearch::findRegexRanges(runaway, text).value.isEmpty());

    // the one-pass answer agrees with the backtracking one where both tell
    for (const auto* pattern : {"a+!", "^a", "a$", "\\ba", "(a|ab)(c|bcd)(d*)", "[^a]", "x*", "(?:a{2})+!"})
        EXPECT_EQ(RegexSearch::matchesInOnePass(pattern, text).value, RegexSearch::matchesRegex(pattern, text).value)
            << pattern;
}

TEST(RegexSearch, PicksTheTextsAPatternIsFoundIn)
{
    const auto longName = juce::String::repeatedString("a", 40) + "_C3";
    const auto deeplyNested = juce::String::repeatedString("(", 20000) + "a" + juce::String::repeatedString(")", 20000);
    const juce::StringArray names{"Knob1", "Knob2", "Button", "knob3", longName};

    const struct
    {
        juce::String pattern;
        std::vector<int> indices;
    } cases[] = {
        {"nob", {0, 1, 3}}, // found anywhere, not a full match
        {"^Knob\\d$", {0, 1}},
        {"^(Knob|Button)", {0, 1, 2}},
        {"n$", {2}},
        {"K", {0, 1}}, // case-sensitive
        {"x", {}},
        {"", {0, 1, 2, 3, 4}},
        {"[unclosed", {}},
        {deeplyNested, {}}, // too deep to compile
        {"(a|a)*_D3", {}},  // the exponential search is answered in one pass
        {"^(a|aa)+_D3$|nob", {0, 1, 3}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pattern.substring(0, 40));
        const auto found = RegexSearch::getMatchingIndices(c.pattern, names);
        EXPECT_TRUE(found.complete);
        EXPECT_EQ(std::vector<int>(found.value.begin(), found.value.end()), c.indices);
    }
}

} // namespace
} // namespace runa

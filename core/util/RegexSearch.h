#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Regular-expression searches over ECMAScript-style patterns (case-
    sensitive), run by PCRE2 with bounded match, depth and heap limits, so
    that any pattern on any text returns. A match is the whole match followed
    by one string per capture group (empty for a group that took no part).
    A pattern that does not compile gives the empty result.

    A search that hits a limit cannot tell what it was asked: its result is
    marked incomplete (and its value is empty), never given as "no match".
    Whether a pattern matches at all is then asked again of PCRE2's matcher
    that does not backtrack, which answers in one pass over the text for the
    patterns it reads as the backtracking one does (no back references,
    lookarounds, atomic groups or possessive repeats); only when that cannot
    answer either is such a search incomplete.
*/
struct RegexSearch
{
    /** The value of a search and whether it is the whole answer. */
    template <typename Value>
    struct Result
    {
        Value value{};

        /** False when a limit stopped the search before it could tell; the
            value is empty then. */
        bool complete = true;
    };

    /** The text of a script error for a search that a limit stopped. */
    static constexpr const char* limitMessage =
        "The regular expression needs too many steps on this text: the search stopped at its limit";

    /** Whether the pattern matches anywhere in the text. */
    static Result<bool> matchesRegex(const juce::String& pattern, const juce::String& text);

    /** The answer of the matcher without backtracking alone, which
        matchesRegex() asks after a limit; incomplete for the patterns it
        does not read as the backtracking matcher does. */
    static Result<bool> matchesInOnePass(const juce::String& pattern, const juce::String& text);

    /** The groups of the first match. */
    static Result<juce::StringArray> getRegexMatchGroups(const juce::String& pattern, const juce::String& text);

    /** Group groupIndex of every match from left to right (where the match
        has that group); after an empty match the next one starts a character
        further unless a longer match starts at the same place. */
    static Result<juce::StringArray> searchRegex(const juce::String& pattern, const juce::String& text, int groupIndex);

    /** Every group of each match searchRegex() finds, in one list, for at
        most maximumMatches matches. */
    static Result<juce::StringArray> getAllMatchGroups(const juce::String& pattern, const juce::String& text,
                                                       int maximumMatches);

    /** The groups of successive matches, each searched after the end of the
        last one with the text before it still visible (so lookbehinds and
        "^" see where they are); the first empty match ends the scan. */
    static Result<juce::Array<juce::StringArray>> getRegexMatches(const juce::String& pattern,
                                                                  const juce::String& text);

    /** The character ranges of the matches getRegexMatches() finds. */
    static Result<juce::Array<juce::Range<int>>> findRegexRanges(const juce::String& pattern, const juce::String& text);

    /** The indices of the texts the pattern matches anywhere in, in order,
        compiling it once; incomplete (with no indices) when a text could not
        be answered, so a pathological pattern never selects a chance part. */
    static Result<juce::Array<int>> getMatchingIndices(const juce::String& pattern, const juce::StringArray& texts);

    RegexSearch() = delete;
};

} // namespace runa

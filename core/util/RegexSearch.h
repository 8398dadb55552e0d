#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Regular-expression searches over ECMAScript-style patterns (case-
    sensitive), run by PCRE2 with bounded match, depth and heap limits, so
    that any pattern on any text returns. A match is the whole match followed
    by one string per capture group (empty for a group that took no part).
    A pattern that does not compile, or a search that hits a limit, gives the
    empty result. */
struct RegexSearch
{
    /** Whether the pattern matches anywhere in the text. */
    static bool matchesRegex(const juce::String& pattern, const juce::String& text);

    /** The groups of the first match. */
    static juce::StringArray getRegexMatchGroups(const juce::String& pattern, const juce::String& text);

    /** Group groupIndex of every match from left to right (where the match
        has that group); after an empty match the next one starts a character
        further unless a longer match starts at the same place. */
    static juce::StringArray searchRegex(const juce::String& pattern, const juce::String& text, int groupIndex);

    /** Every group of each match searchRegex() finds, in one list, for at
        most maximumMatches matches. */
    static juce::StringArray getAllMatchGroups(const juce::String& pattern, const juce::String& text,
                                               int maximumMatches);

    /** The groups of successive matches, each searched after the end of the
        last one with the text before it still visible (so lookbehinds and
        "^" see where they are); the first empty match ends the scan. */
    static juce::Array<juce::StringArray> getRegexMatches(const juce::String& pattern, const juce::String& text);

    /** The character ranges of the matches getRegexMatches() finds. */
    static juce::Array<juce::Range<int>> findRegexRanges(const juce::String& pattern, const juce::String& text);

    /** The indices of the texts the pattern matches anywhere in, in order,
        compiling it once; the empty result when a search hits a limit, so a
        pathological pattern selects nothing rather than a chance part. */
    static juce::Array<int> getMatchingIndices(const juce::String& pattern, const juce::StringArray& texts);

    RegexSearch() = delete;
};

} // namespace runa

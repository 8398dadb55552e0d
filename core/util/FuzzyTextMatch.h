#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Forgiving text search for search boxes: a candidate matches a term when it
    contains the term or when the two are close by edit distance. */
struct FuzzyTextMatch
{
    /** Optimal string alignment distance (insertions, deletions, substitutions
        and swaps of neighbours, no part edited twice). The largest int when
        either text has 128 characters or more. */
    static int getEditDistance(const juce::String& a, const juce::String& b);

    /** True when candidate contains term (case-sensitive), else when their
        similarity is strictly above threshold. */
    static bool matches(const juce::String& term, const juce::String& candidate, double threshold);

    /** The search forms (lower case, without brackets, backticks, asterisks,
        underscores, hyphens and blanks, cut to 32 characters) of the matching
        candidates, in order. */
    static juce::StringArray findMatches(const juce::String& term, const juce::StringArray& candidates,
                                         double threshold);

    /** The indexes of the matching candidates, ascending. */
    static juce::Array<int> findMatchIndexes(const juce::String& term, const juce::StringArray& candidates,
                                             double threshold);
};

} // namespace runa

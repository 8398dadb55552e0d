/*
 * Scores texts by edit distance relative to the longer one and accepts a candidate that contains
 * the term or scores above the threshold. findMatches and findMatchIndexes share one loop, which
 * first reduces term and candidates to a plain search form, and differ only in what they collect.
 * matches skips that step and compares the texts as given, so case and punctuation count there.
 */
#include "core/util/FuzzyTextMatch.h"

#include <algorithm>
#include <limits>

namespace runa
{
namespace
{

constexpr int fuzzyMaxTextLength = 128;
constexpr int fuzzyMaxCandidateLength = 32;

// One edit in four characters gives 1 - 1/4 = 0.75. A text of 128 characters or more gets the
// largest int as distance, so the result is far below zero and fails any threshold from 0 to 1.
double fuzzySimilarity(const juce::String& a, const juce::String& b)
{
    const auto longest = std::max(a.length(), b.length());

    if (longest == 0)
        return 1.0;

    return 1.0 - static_cast<double>(FuzzyTextMatch::getEditDistance(a, b)) / static_cast<double>(longest);
}

juce::String fuzzySearchForm(const juce::String& s)
{
    return s.toLowerCase().removeCharacters("()[]`*_- ");
}

template <typename Collector>
void forEachFuzzyMatch(const juce::String& term, const juce::StringArray& candidates, double threshold,
                       Collector&& collect)
{
    const auto t = fuzzySearchForm(term);

    for (int i = 0; i < candidates.size(); ++i)
    {
        // Only the candidate is cut, so a term whose form exceeds 32 characters can match by
        // similarity alone.
        const auto c = fuzzySearchForm(candidates[i]).substring(0, fuzzyMaxCandidateLength);

        if (c.contains(t) || fuzzySimilarity(t, c) > threshold)
            collect(i, c);
    }
}

} // namespace

int FuzzyTextMatch::getEditDistance(const juce::String& a, const juce::String& b)
{
    const int la = a.length();
    const int lb = b.length();

    // The table needs a row and column for the empty prefix, so 127 characters is the longest text
    // that fits its 128 entries.
    if (la >= fuzzyMaxTextLength || lb >= fuzzyMaxTextLength)
        return std::numeric_limits<int>::max();

    juce::juce_wchar ca[fuzzyMaxTextLength];
    juce::juce_wchar cb[fuzzyMaxTextLength];

    {
        auto p = a.getCharPointer();
        for (int i = 0; i < la; ++i)
            ca[i] = p.getAndAdvance();
    }
    {
        auto p = b.getCharPointer();
        for (int j = 0; j < lb; ++j)
            cb[j] = p.getAndAdvance();
    }

    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column 0 are pure insertions or deletions.
    int d[fuzzyMaxTextLength][fuzzyMaxTextLength];

    for (int i = 0; i <= la; ++i)
        d[i][0] = i;

    for (int j = 0; j <= lb; ++j)
        d[0][j] = j;

    for (int i = 1; i <= la; ++i)
    {
        for (int j = 1; j <= lb; ++j)
        {
            const int cost = ca[i - 1] == cb[j - 1] ? 0 : 1;

            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});

            // A swap of neighbours counts once: for "ab" and "ba" the step above gives 2, this one
            // d[0][0] + 1 = 1.
            if (i > 1 && j > 1 && ca[i - 1] == cb[j - 2] && ca[i - 2] == cb[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + cost);
        }
    }

    return d[la][lb];
}

bool FuzzyTextMatch::matches(const juce::String& term, const juce::String& candidate, double threshold)
{
    return candidate.contains(term) || fuzzySimilarity(term, candidate) > threshold;
}

juce::StringArray FuzzyTextMatch::findMatches(const juce::String& term, const juce::StringArray& candidates,
                                              double threshold)
{
    juce::StringArray result;
    forEachFuzzyMatch(term, candidates, threshold, [&result](int, const juce::String& c) { result.add(c); });
    return result;
}

juce::Array<int> FuzzyTextMatch::findMatchIndexes(const juce::String& term, const juce::StringArray& candidates,
                                                  double threshold)
{
    juce::Array<int> result;
    forEachFuzzyMatch(term, candidates, threshold, [&result](int i, const juce::String&) { result.add(i); });
    return result;
}

} // namespace runa

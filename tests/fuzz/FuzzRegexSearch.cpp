// Random patterns and texts for the regular-expression searches: every call
// returns, ranges lie inside the text in order, and the scans agree, also
// with the pick of matching lines.

#include "core/util/RegexSearch.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // the first line is the pattern, the rest the text
    const auto input = fuzztext::toText(data, size);
    const auto pattern = input.upToFirstOccurrenceOf("\n", false, false);
    const auto text = input.fromFirstOccurrenceOf("\n", false, false);

    const bool matches = runa::RegexSearch::matchesRegex(pattern, text);
    const auto groups = runa::RegexSearch::getRegexMatchGroups(pattern, text);
    FUZZ_CHECK(matches || groups.isEmpty());

    const auto ranges = runa::RegexSearch::findRegexRanges(pattern, text);
    const auto all = runa::RegexSearch::getRegexMatches(pattern, text);
    int last = 0;

    for (const auto& r : ranges)
    {
        FUZZ_CHECK(r.getStart() >= last && r.getEnd() > r.getStart() && r.getEnd() <= text.length());
        last = r.getEnd();
    }

    FUZZ_CHECK(ranges.isEmpty() || ranges.size() == all.size());

    for (int i = 0; i < juce::jmin(ranges.size(), all.size()); ++i)
        FUZZ_CHECK(text.substring(ranges[i].getStart(), ranges[i].getEnd()) == all[i][0]);

    runa::RegexSearch::searchRegex(pattern, text, static_cast<int>(size % 4));

    // the lines picked are the ones the pattern is found in, unless a limit
    // emptied the whole pick
    const auto lines = juce::StringArray::fromLines(text);
    const auto picked = runa::RegexSearch::getMatchingIndices(pattern, lines);

    int next = 0;

    for (int i = 0; i < lines.size() && !picked.isEmpty(); ++i)
    {
        const bool isPicked = next < picked.size() && picked[next] == i;
        FUZZ_CHECK(isPicked == runa::RegexSearch::matchesRegex(pattern, lines[i]));
        next += isPicked ? 1 : 0;
    }

    FUZZ_CHECK(next == picked.size());

    return 0;
}

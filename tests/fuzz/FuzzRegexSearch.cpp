// Random patterns and texts for the regular-expression searches: every call
// returns, ranges lie inside the text in order, the scans agree, also with
// the pick of matching lines, and the matcher without backtracking (the
// answer after a limit) agrees with the backtracking one wherever both tell.

#include "core/util/RegexSearch.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using runa::RegexSearch;

    // the first line is the pattern, the rest the text
    const auto input = fuzztext::toText(data, size);
    const auto pattern = input.upToFirstOccurrenceOf("\n", false, false);
    const auto text = input.fromFirstOccurrenceOf("\n", false, false);

    const auto matches = RegexSearch::matchesRegex(pattern, text);
    const auto groups = RegexSearch::getRegexMatchGroups(pattern, text);
    FUZZ_CHECK(groups.value.isEmpty() || (matches.complete && matches.value));
    FUZZ_CHECK(matches.complete || !matches.value);

    const auto onePass = RegexSearch::matchesInOnePass(pattern, text);

    if (onePass.complete && groups.complete)
        FUZZ_CHECK(onePass.value == !groups.value.isEmpty());

    // A limit at the start stops every scan at its first search as it
    // stopped this one (each costs the whole limit): they are asked only
    // when that search could tell.
    if (groups.complete)
    {
        const auto ranges = RegexSearch::findRegexRanges(pattern, text);
        const auto all = RegexSearch::getRegexMatches(pattern, text);
        FUZZ_CHECK(ranges.complete == all.complete);

        // the text is walked once, not measured or indexed from its start per match
        const int length = text.length();
        int last = 0;

        for (const auto& r : ranges.value)
        {
            FUZZ_CHECK(r.getStart() >= last && r.getEnd() > r.getStart() && r.getEnd() <= length);
            last = r.getEnd();
        }

        FUZZ_CHECK(ranges.value.isEmpty() || ranges.value.size() == all.value.size());

        auto p = text.getCharPointer();
        int position = 0;

        for (int i = 0; i < juce::jmin(ranges.value.size(), all.value.size()); ++i)
        {
            const auto& r = ranges.value.getReference(i);
            p += r.getStart() - position;
            auto end = p;
            end += r.getLength();
            FUZZ_CHECK(juce::String(p, end) == all.value[i][0]);
            p = end;
            position = r.getEnd();
        }

        const auto searched = RegexSearch::searchRegex(pattern, text, static_cast<int>(size % 4));
        FUZZ_CHECK(searched.complete || searched.value.isEmpty());
    }

    // the lines picked are the ones the pattern is found in, unless a line
    // could not be told, which leaves the whole pick incomplete
    const auto lines = juce::StringArray::fromLines(text);
    const auto picked = RegexSearch::getMatchingIndices(pattern, lines);

    if (!picked.complete)
    {
        FUZZ_CHECK(picked.value.isEmpty());
        return 0;
    }

    int next = 0;

    for (int i = 0; i < lines.size(); ++i)
    {
        const bool isPicked = next < picked.value.size() && picked.value[next] == i;
        const auto line = lines[i] == text ? matches : RegexSearch::matchesRegex(pattern, lines[i]);
        FUZZ_CHECK(line.complete && isPicked == line.value);
        next += isPicked ? 1 : 0;
    }

    FUZZ_CHECK(next == picked.value.size());

    return 0;
}

/*
 * Splits a call text into argument ranges in a single pass, cutting at brackets and commas without
 * a stack.
 */
#include "editors/code/ArgumentRanges.h"

namespace mcl
{

juce::Array<juce::Range<int>> getArgumentRanges(const juce::String& text)
{
    juce::Array<juce::Range<int>> ranges;
    int start = 0, i = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();

        if (c == '(' || c == '<')
        {
            start = i + 1;
        }
        else if (c == ')' || c == '>')
        {
            // An empty argument adds no range: in "f()" both start and i are 2.
            if (i > start)
                ranges.add({start, i});
        }
        else if (c == ',')
        {
            if (i > start)
                ranges.add({start, i});

            // In "f(a, b)" the comma at 3 moves start to 5.
            start = *p == ' ' ? i + 2 : i + 1;
        }
    }

    return ranges;
}

} // namespace mcl

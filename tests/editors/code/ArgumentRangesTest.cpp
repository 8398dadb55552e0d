#include "editors/code/ArgumentRanges.h"

#include <gtest/gtest.h>

namespace mcl
{
namespace
{

TEST(ArgumentRanges, FindsEachArgumentOfACall)
{
    struct Case
    {
        const char* text;
        juce::StringArray arguments;
    };

    const Case cases[] = {
        {"set(value, time)", {"value", "time"}},
        {"f()", {}},
        {"a,b,c", {"a", "b"}},                            // no closing bracket after the last comma
        {"f(a,  b)", {"a", " b"}},                        // only one blank is skipped
        {"f(a, g(b, c), d)", {"a", "b", "c", "c)", "d"}}, // the inner last argument twice
        {"Array<int, float>", {"int", "float"}},
        {"", {}},
    };

    for (const auto& c : cases)
    {
        const juce::String text(c.text);
        juce::StringArray found;

        for (auto r : getArgumentRanges(text))
            found.add(text.substring(r.getStart(), r.getEnd()));

        EXPECT_EQ(found, c.arguments) << c.text;
    }

    EXPECT_EQ(getArgumentRanges("set(value, time)")[1], juce::Range<int>(11, 15));
}

} // namespace
} // namespace mcl

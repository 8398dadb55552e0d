#include "core/util/UrlId.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(UrlId, DifferentlyWrittenNamesMeet)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Voice Start Modulator.md/", "voice-start-modulator"},
        {"Filters (Overview)", "filters-overview"},
        {"/docs/", "/docs"},
        {"a/b/", "a/b"},
        {"/", ""},
        {"", ""},
        {"What: now, then; why?", "what-now-then-why"},
        {"x.md.md", "x"},
        {"..mdmd", ".md"},          // found from left to right, what is left is not searched again
        {"Readme.MD", "readme.md"}, // ".md" is removed case-sensitively
        {"MIDI", "midi"},
    };

    for (const auto& [text, id] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(UrlId::makeUrlId(text), id);
    }
}

TEST(UrlId, ManyMdPartsGoInOnePass)
{
    // a replace that copies the text at each ".md" takes half an hour here
    constexpr int n = 2500000;
    juce::MemoryOutputStream text;

    for (int i = 0; i < n; ++i)
        text << "a.md";

    const auto id = UrlId::makeUrlId(text.toString());
    EXPECT_EQ(id.length(), n);
    EXPECT_FALSE(id.contains(".md"));
}

} // namespace
} // namespace runa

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
        {"Readme.MD", "readme.md"}, // ".md" is removed case-sensitively
        {"MIDI", "midi"},
    };

    for (const auto& [text, id] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(UrlId::makeUrlId(text), id);
    }
}

} // namespace
} // namespace runa

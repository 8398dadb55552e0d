/*
 * Checks how a dotted text is parsed into four hashed components, how two paths match, and that
 * copies keep their own text. Two helpers turn results into strings for comparison: one returns
 * the message of the juce::Result that the parser throws, the other joins the four components with
 * bars.
 */
#include "core/dispatch/HashedPath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace runa::dispatch
{
namespace
{

juce::String parseError(const char* text)
{
    try
    {
        // The braces are needed: with parentheses this line would declare a function named p
        // instead of parsing the text.
        HashedPath p{CharPtr(text)};
    }
    catch (const juce::Result& r)
    {
        return r.getErrorMessage();
    }

    // An empty string stands for a successful parse.
    return {};
}

juce::String describe(const HashedPath& p)
{
    juce::StringArray parts;

    for (int i = 0; i < HashedPath::NumComponents; ++i)
        parts.add(p[i].isWildcard() ? "<*>" : (p[i].isEmpty() ? "<empty>" : p[i].toString()));

    return parts.joinIntoString("|");
}

TEST(HashedPath, DefaultIsFourWildcards)
{
    const HashedPath p;
    EXPECT_EQ(describe(p), "<*>|<*>|<*>|<*>");
    EXPECT_TRUE(p.toString().isEmpty());
}

TEST(HashedPath, ParsesComponents)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    // Missing components become wildcards, so "a" means the same as "a.*.*.*", and components
    // after the fourth are dropped. A star after some text turns the whole component into a
    // wildcard: "Osc*" does not keep its prefix. Two dots in a row leave an empty component, while
    // a dot at the end does not.
    const Case cases[] = {
        {"modules.*.attribute.*", "modules|<*>|attribute|<*>"},
        {"a.b", "a|b|<*>|<*>"},
        {"a", "a|<*>|<*>|<*>"},
        {"*", "<*>|<*>|<*>|<*>"},
        {"", "<*>|<*>|<*>|<*>"},
        {"a.b.c.d.e.f", "a|b|c|d"},
        {"a.b.", "a|b|<*>|<*>"},
        {"a..c", "a|<empty>|c|<*>"},
        {"modules.Osc*.bypassed", "modules|<*>|bypassed|<*>"},
    };

    for (const auto& tc : cases)
        EXPECT_EQ(describe(HashedPath(CharPtr(tc.text))), tc.expected) << tc.text;
}

TEST(HashedPath, ParseErrors)
{
    EXPECT_EQ(parseError(".modules"), "expected token");
    // A star ends its component, so only a dot or the end of the text may follow it; here the
    // parser meets "b" instead.
    EXPECT_EQ(parseError("a*b.c"), "expected '.'");
    EXPECT_EQ(parseError("modules.*x"), "expected '.'");
    EXPECT_EQ(parseError("modules.*.x"), "");
}

TEST(HashedPath, MatchingNeedsAllFourComponents)
{
    const HashedPath all;
    const HashedPath modules(CharPtr("modules.*.attribute.*"));
    const HashedPath exact(CharPtr("modules.Osc1.attribute.3"));
    const HashedPath other(CharPtr("automation.Osc1.attribute.3"));
    const HashedPath withEmpty(CharPtr("modules..attribute"));

    EXPECT_TRUE(all.matches(exact));
    EXPECT_TRUE(modules.matches(exact));
    EXPECT_TRUE(exact.matches(modules));
    EXPECT_FALSE(modules.matches(other));
    // Even a path of four wildcards does not match, so a path with a gap matches nothing.
    EXPECT_FALSE(withEmpty.matches(all)) << "an empty component fails";
}

TEST(HashedPath, CopiesOwnTheirText)
{
    auto original = std::make_unique<HashedPath>(CharPtr("modules.Osc1.bypassed"));
    HashedPath copy(*original);
    HashedPath assigned;
    assigned = *original;

    original.reset();

    EXPECT_EQ(describe(copy), "modules|Osc1|bypassed|<*>");
    EXPECT_EQ(describe(assigned), "modules|Osc1|bypassed|<*>");
    // The fourth component is a wildcard and is left out of the text.
    EXPECT_EQ(copy.toString(), "modules.Osc1.bypassed");
    EXPECT_TRUE(copy.matches(HashedPath(CharPtr("modules.Osc1.*"))));
}

} // namespace
} // namespace runa::dispatch

/*
 * Checks how selectors are read from text, written back, matched against a component's selectors
 * and ranked. The helpers build lists of selector and pseudo state pairs, which ComplexSelector
 * splits into a parent part and a part for the component itself. Matching, equality and scoring
 * then work on those two parts. No component is created here; plain selector lists take its place.
 */
#include "css/Selector.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

using Item = ComplexSelector::Item;

Item item(SelectorType t, const char* name, int flags = 0)
{
    return {Selector(t, name), PseudoState(flags)};
}

// The descendant combinator is an ordinary item in the list, so a sequence carries its own split
// points.
Item descendant()
{
    return item(SelectorType::Descendant, " ");
}

TEST(SelectorTest, TextFormsRoundTrip)
{
    struct Case
    {
        const char* text;
        SelectorType type;
        const char* name;
        const char* written;
    };

    // Reading and writing are not exact mirrors: trailing spaces after a class name are dropped,
    // and a descendant is written as two spaces. A star read from text has the kind Type, not All,
    // which matters to code that tests for the universal kind.
    const Case cases[] = {
        {"#main", SelectorType::ID, "main", "#main"},
        {".big  ", SelectorType::Class, "big", ".big"},
        {"div", SelectorType::Type, "div", "div"},
        {" ", SelectorType::Descendant, " ", "  "},
        {"@import", SelectorType::AtRule, "import", "@import"},
        {"*", SelectorType::Type, "*", "*"},
    };

    for (const auto& c : cases)
    {
        const Selector s{juce::String(c.text)};
        EXPECT_EQ(s.type, c.type) << c.text;
        EXPECT_EQ(s.name, c.name) << c.text;
        EXPECT_EQ(s.toString(), c.written) << c.text;
    }

    // A given kind strips only its own prefix: the dot goes for Class and the hash for ID, while
    // Type keeps ".x" as its name.
    EXPECT_EQ(Selector(SelectorType::Class, ".x").name, "x");
    EXPECT_EQ(Selector(SelectorType::ID, "#x").name, "x");
    EXPECT_EQ(Selector(SelectorType::Type, ".x").name, ".x");
    EXPECT_EQ(Selector(SelectorType::Element, "a1").toString(), "element(a1)");
}

TEST(SelectorTest, UniversalMatchesEverythingButKindsMustAgree)
{
    const Selector all(SelectorType::All, "*");
    const Selector id(SelectorType::ID, "anything");

    // The universal selector matches from either side. Otherwise both kind and name have to agree,
    // and names are case sensitive.
    EXPECT_TRUE(all.matches(id));
    EXPECT_TRUE(id.matches(all));
    EXPECT_FALSE(Selector(SelectorType::Class, "a").matches(Selector(SelectorType::ID, "a")));
    EXPECT_FALSE(Selector(SelectorType::Class, "a").matches(Selector(SelectorType::Class, "A")));
}

TEST(SelectorTest, ElementTypesHaveTheirNames)
{
    EXPECT_EQ(getSelectorFromElementType(ElementType::Paragraph).name, "p");
    EXPECT_EQ(getSelectorFromElementType(ElementType::TableRow).name, "tr");
    EXPECT_EQ(getSelectorFromElementType(ElementType::Label).name, "label");
    EXPECT_EQ(getSelectorFromElementType(ElementType::Scrollbar).name, "scrollbar");

    // A number without a name still gives a usable selector, of kind Type with an empty name.
    const auto outside = getSelectorFromElementType(static_cast<ElementType>(19));
    EXPECT_EQ(outside.type, SelectorType::Type);
    EXPECT_TRUE(outside.name.isEmpty());
}

TEST(SelectorTest, PseudoClassTextsAndFlags)
{
    struct Case
    {
        const char* text;
        int flags;
        const char* written;
    };

    // Flags are added up from single bits: first is 1 and hover is 8, hence 9, and 258 is 2 plus
    // 256. The text is written without the "-child" suffix. A name without its colon or in upper
    // case sets no bit.
    const Case cases[] = {
        {":first-child:hover", 9, ":first:hover"},
        {":last-child:checked", 258, ":last:checked"},
        {":root:active:focus", 4 | 16 | 32, ":root:active:focus"},
        {":disabled:hidden", 64 | 128, ":disabled:hidden"},
        {"hover", 0, ""},
        {":HOVER", 0, ""},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(getPseudoClassFlags(c.text), c.flags) << c.text;
        EXPECT_EQ(getPseudoClassText(c.flags), c.written) << c.text;
    }

    // Bit 512 has no text and is skipped, so only hover is written.
    EXPECT_EQ(getPseudoClassText(512 | 8), ":hover");
    // The trailing space belongs to the returned name.
    EXPECT_EQ(getPseudoElementName(0), "none ");
    EXPECT_EQ(getPseudoElementName(2), "after");
    EXPECT_EQ(getPseudoElementName(7), "Unknown");
}

TEST(SelectorTest, SequencesSplitAtTheFirstInnerDescendant)
{
    const auto a = item(SelectorType::Type, "a");
    const auto b = item(SelectorType::Type, "b");
    const auto c = item(SelectorType::Class, "c");

    // The last descendant has nothing after it, so it is dropped and does not count as a split.
    // The one between a and b makes a the parent part and b the component's own part.
    const ComplexSelector trailing({a, descendant(), b, descendant()});
    ASSERT_EQ(trailing.parentSelectors.size(), 1u);
    EXPECT_EQ(trailing.parentSelectors[0].selector.name, "a");
    ASSERT_EQ(trailing.thisSelectors.size(), 1u);
    EXPECT_EQ(trailing.thisSelectors[0].selector.name, "b");

    // With the only descendant at the end there is no split, and a stays in the component's own
    // part.
    const ComplexSelector alone({a, descendant()});
    EXPECT_TRUE(alone.parentSelectors.empty());
    EXPECT_EQ(alone.thisSelectors.size(), 1u);

    // Only the first descendant splits. The second is removed without leaving a trace, so b and c
    // end up side by side and are written as "b.c", like one compound selector.
    const ComplexSelector three({a, descendant(), b, descendant(), c});
    EXPECT_EQ(three.parentSelectors.size(), 1u);
    EXPECT_EQ(three.thisSelectors.size(), 2u);
    EXPECT_EQ(three.toString(), "a b.c");

    const ComplexSelector printed({item(SelectorType::Class, "a"), descendant(), item(SelectorType::Type, "div"),
                                   item(SelectorType::Class, "b")});
    EXPECT_EQ(printed.toString(), ".a div.b");
}

TEST(SelectorTest, MatchingAgainstComponentLists)
{
    const Selector div(SelectorType::Type, "div");
    const Selector x(SelectorType::Class, "x");

    // A lone star matches a component without selectors, but adding a class makes that class
    // required. A sequence without items demands nothing and matches as well.
    EXPECT_TRUE(ComplexSelector({item(SelectorType::All, "*")}).matchesSelectors({}));
    EXPECT_FALSE(ComplexSelector({item(SelectorType::All, "*"), item(SelectorType::Class, "x")}).matchesSelectors({}));
    EXPECT_TRUE(ComplexSelector(std::vector<Item>{}).matchesSelectors({}));
    EXPECT_TRUE(
        ComplexSelector({item(SelectorType::Type, "div"), item(SelectorType::Class, "x")}).matchesSelectors({div, x}));
    EXPECT_FALSE(
        ComplexSelector({item(SelectorType::Type, "div"), item(SelectorType::Class, "y")}).matchesSelectors({div, x}));

    // The second argument holds the parent's selectors. The own part matches in both calls, so the
    // result depends on the parent alone.
    const ComplexSelector withParent({item(SelectorType::Class, "p"), descendant(), item(SelectorType::Class, "x")});
    EXPECT_TRUE(withParent.matchesSelectors({x}, {Selector(SelectorType::Class, "p")}));
    EXPECT_FALSE(withParent.matchesSelectors({x}, {div}));

    // A pseudo class does not prevent a match. The required state is fetched separately: first
    // tells whether the selector occurs in the sequence, second carries its flags.
    const ComplexSelector hovered({item(SelectorType::Type, "div", PseudoClassType::Hover)});
    EXPECT_TRUE(hovered.matchesSelectors({div}));
    const auto state = hovered.getPseudoStateFor(div);
    EXPECT_TRUE(state.first);
    EXPECT_EQ(state.second.stateFlags, PseudoClassType::Hover);
    EXPECT_FALSE(hovered.getPseudoStateFor(x).first);
}

TEST(SelectorTest, EqualityIgnoresPseudoClassesButNotElements)
{
    const ComplexSelector plain({item(SelectorType::Type, "a")});
    const ComplexSelector hover({item(SelectorType::Type, "a", PseudoClassType::Hover)});
    const ComplexSelector before({Item(Selector(SelectorType::Type, "a"), PseudoState(0, PseudoElementType::Before))});

    // A rule and its hover form count as the same selector, whereas a pseudo element makes a
    // different one.
    EXPECT_TRUE(plain == hover);
    EXPECT_FALSE(plain == before);
    EXPECT_FALSE(plain == ComplexSelector({item(SelectorType::Class, "a")}));
}

TEST(SelectorTest, ScoresCountMatchedPartsAndRankParentsFirst)
{
    const ComplexSelector cs(
        {item(SelectorType::Type, "div"), item(SelectorType::Class, "a"), item(SelectorType::Class, "c")});
    const juce::Array<Selector> component{Selector(SelectorType::Type, "div"), Selector(SelectorType::Class, "a"),
                                          Selector(SelectorType::Class, "b"), Selector(SelectorType::ID, "main")};

    // Only parts found on both sides count. The component lacks .c, and the rule names neither .b
    // nor #main, so one type and one class remain.
    const ComplexSelector::Score score(cs, component);
    EXPECT_EQ(score.numIds, 0);
    EXPECT_EQ(score.numClasses, 1);
    EXPECT_EQ(score.numTypes, 1);
    EXPECT_FALSE(score.hasParent);
    EXPECT_EQ(score.toString(), "t: 1, c: 1, i: 0");

    auto make = [](int ids, int classes, int types, bool parent)
    {
        ComplexSelector::Score s;
        s.numIds = ids;
        s.numClasses = classes;
        s.numTypes = types;
        s.hasParent = parent;
        return s;
    };

    // Fields are compared in the order parent, ids, classes, types, and a lower field never makes
    // up for a higher one: five classes and five types still lose to one id.
    EXPECT_TRUE(make(0, 0, 0, true) > make(9, 9, 9, false));
    EXPECT_TRUE(make(1, 0, 0, false) > make(0, 5, 5, false));
    EXPECT_TRUE(make(0, 1, 0, false) > make(0, 0, 3, false));
    EXPECT_TRUE(make(0, 1, 2, false) == make(0, 1, 2, false));
    EXPECT_TRUE(make(0, 1, 2, false) != make(0, 1, 2, true));

    using S = ComplexSelector::Score;
    // The result is negative when the first score is the weaker one, and zero when all fields are
    // equal.
    EXPECT_EQ(S::compare(make(0, 1, 0, false), make(1, 0, 0, false)), -1);
    EXPECT_EQ(S::compare(make(1, 0, 0, false), make(0, 1, 0, false)), 1);
    EXPECT_EQ(S::compare(make(0, 2, 1, false), make(0, 2, 1, false)), 0);
}

} // namespace
} // namespace runa::simple_css

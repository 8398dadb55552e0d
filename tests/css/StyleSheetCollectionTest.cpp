/*
 * Checks which style sheet a component receives when several rules, its ancestors and its own
 * inline styles compete. Most tests build a small component tree under a styled root, write
 * classes or an id, and then ask the root's collection for the merged sheet. Selectors have to be
 * in place before the lookup, which may reuse a cached result. Others work on the collection
 * directly, to test matching, selector queries and imports.
 */
#include "css/ComponentSelectors.h"
#include "tests/css/StyledRoot.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace runa::simple_css
{
namespace
{

using Root = test::StyledRoot;

// Holds a chain of root, outer, inner and leaf. The root is declared first, so it exists before
// the others are added and is destroyed after them.
struct Tree
{
    explicit Tree(const juce::String& code) : root(code)
    {
        root.addAndMakeVisible(outer);
        outer.addAndMakeVisible(inner);
        inner.addAndMakeVisible(leaf);
    }

    juce::String colourOf(juce::Component& c, int state = 0)
    {
        auto sheet = root.css.getForComponent(&c);
        // The marker text keeps a component without a sheet apart from one whose sheet has no
        // colour.
        return sheet == nullptr ? juce::String("<none>") : sheet->getPropertyValue({"color", state}).value;
    }

    Root root;
    juce::Component outer, inner, leaf;
};

void classes(juce::Component& c, const juce::StringArray& names)
{
    juce::Array<Selector> list;

    for (const auto& n : names)
        list.add(Selector(SelectorType::Class, n));

    writeClassSelectors(c, list, false);
}

TEST(StyleSheetCollectionTest, SpecificityDecidesNotTheOrder)
{
    struct Case
    {
        const char* code;
        const char* expected;
    };

    // The leaf carries .c, .c2 and #leaf inside a parent with .p, and a plain component also
    // counts as a div. Between equal scores the later rule wins, as with .c and .c2. A rule with a
    // matching parent beats even an id, so teal wins over green. The .q rule drops out because no
    // ancestor has that class.
    const Case cases[] = {
        {".c { color: red; } div { color: blue; }", "0xFFFF0000"},
        {"div { color: blue; } .c { color: red; }", "0xFFFF0000"},
        {".c { color: red; } .c2 { color: blue; }", "0xFF0000FF"},
        {".c2 { color: blue; } .c { color: red; }", "0xFFFF0000"},
        {"#leaf { color: green; } .c.c2 { color: red; }", "0xFF008000"},
        {".p .c { color: teal; } #leaf.c { color: green; }", "0xFF008080"},
        {".p .c { color: teal; }", "0xFF008080"},
        {".q .c { color: teal; } .c { color: red; }", "0xFFFF0000"},
        {".c { color: red !important; } #leaf { color: blue; }", "0xFFFF0000"},
        {"* { color: red; }", "0xFFFF0000"},
        {"span { color: red; }", "<none>"},
    };

    for (const auto& c : cases)
    {
        Tree t(c.code);
        classes(t.outer, {"p"});
        classes(t.leaf, {"c", "c2"});
        t.leaf.getProperties().set("id", "leaf");
        EXPECT_EQ(t.colourOf(t.leaf), c.expected) << c.code;
    }
}

TEST(StyleSheetCollectionTest, UniversalAndParentGiveOnlyInheritedProperties)
{
    // The leaf has no rule of its own, so everything it gets comes from the star rule or from
    // .outer. Colour and font size pass down, while background and margin stay behind.
    Tree t("* { background-color: red; color: blue; } .outer { font-size: 20px; margin-top: 3px; }");
    classes(t.outer, {"outer"});

    auto sheet = t.root.css.getForComponent(&t.leaf);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getPropertyValue({"color", 0}).value, "0xFF0000FF");
    EXPECT_EQ(sheet->getPropertyValue({"font-size", 0}).value, "20px");
    // An inactive value means that the property was not set at all.
    EXPECT_FALSE(sheet->getPropertyValue({"background-color", 0}).isActive());
    EXPECT_FALSE(sheet->getPropertyValue({"margin-top", 0}).isActive());
}

TEST(StyleSheetCollectionTest, UniversalAndAtRuleSheetsAreNeverMatches)
{
    Parser p("* { color: red; } @font-face { font-family: x; } .a { color: blue; } .a, .b { width: 2px; }");
    ASSERT_TRUE(p.parse().wasOk());
    const auto css = p.getCSSValues();
    StyleSheet::List sheets;

    for (int i = 0; i < css.size(); i++)
        sheets.add(css[i]);

    StyleSheet::Ptr universal;
    StyleSheet::Collection::MatchList matches;
    const juce::Array<Selector> own{Selector(SelectorType::Class, "a"), Selector(SelectorType::Class, "b")};
    // The star rule is handed back through its own argument instead of the match list, because it
    // serves as a base for the others. The empty braces are the parent's selectors.
    StyleSheet::Collection::collectMatches(sheets, universal, own, {}, matches);

    ASSERT_NE(universal, nullptr);
    EXPECT_TRUE(universal->isAll());

    // ".a" once, ".a, .b" once per matching selector
    ASSERT_EQ(matches.size(), 3u);

    for (const auto& m : matches)
        EXPECT_TRUE(m.second->getAtRuleName().isEmpty() && !m.second->isAll());
}

TEST(StyleSheetCollectionTest, ASelectorListHoldsEachSelectorOnce)
{
    using S = Selector;
    // Once it is in the list, the universal selector blocks further entries, and it cannot join a
    // list that has some.
    const S a(SelectorType::Class, "a"), b(SelectorType::ID, "b"), all(SelectorType::All, "*");

    juce::Array<Selector> list;
    EXPECT_TRUE(addSelectorToList(list, a));
    EXPECT_FALSE(addSelectorToList(list, a));
    EXPECT_TRUE(addSelectorToList(list, b));
    EXPECT_FALSE(addSelectorToList(list, all)) << "the universal selector joins only an empty list";
    EXPECT_EQ(list.size(), 2);

    juce::Array<Selector> universal;
    EXPECT_TRUE(addSelectorToList(universal, all));
    EXPECT_FALSE(addSelectorToList(universal, a)) << "nothing after the universal selector";

    juce::Component c;
    c.getProperties().set("class", juce::Array<juce::var>{".x", ".x", ".y"});
    // Reading the property keeps the duplicate .x. It is removed only when the full selector list
    // of the component is put together.
    EXPECT_EQ(getClassSelectors(c).size(), 3);
    const auto own = getSelectorsForComponent(c);
    EXPECT_EQ(std::count(own.begin(), own.end(), Selector(SelectorType::Class, "x")), 1);
}

TEST(StyleSheetCollectionTest, ImportanceWinsOverSpecificity)
{
    // Importance is decided for each property, not for the whole rule: .x wins for colour, but its
    // plain width loses to the more specific rule.
    Tree t("#leaf.x.y { color: blue; width: 1px; } .x { color: red !important; width: 9px; }");
    t.leaf.getProperties().set("id", "leaf");
    classes(t.leaf, {"x", "y"});

    auto sheet = t.root.css.getForComponent(&t.leaf);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getPropertyValue({"color", 0}).value, "0xFFFF0000");
    EXPECT_EQ(sheet->getPropertyValue({"width", 0}).value, "1px");
}

TEST(StyleSheetCollectionTest, InlineStylesSitBelowAndAboveTheRules)
{
    Tree t(".c { color: red; opacity: 0.5; }");
    classes(t.leaf, {"c"});
    // The "style" property ranks below the rules and "inline-style" above them. Blue therefore
    // loses to .c, the width survives because no rule sets it, and 0.25 replaces 0.5.
    t.leaf.getProperties().set("style", "color: blue; width: 10px");
    t.leaf.getProperties().set("inline-style", " opacity: 0.25; ");

    auto sheet = t.root.css.getForComponent(&t.leaf);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getPropertyValue({"color", 0}).value, "0xFFFF0000");
    EXPECT_EQ(sheet->getPropertyValue({"width", 0}).value, "10px");
    EXPECT_EQ(sheet->getPropertyValue({"opacity", 0}).value, "0.25");

    // Text that cannot be parsed must not cost the component its other styles: the lookup still
    // returns a sheet.
    t.leaf.getProperties().set("style", "color: {{{");
    t.root.css.clearCache(&t.leaf);
    EXPECT_NE(t.root.css.getForComponent(&t.leaf), nullptr);
}

TEST(StyleSheetCollectionTest, CachingAndSharing)
{
    Tree t(".c { color: red; } .d { color: blue; }");
    classes(t.leaf, {"c"});

    auto css = t.root.css.list;
    auto single = t.root.css.getForComponent(&t.leaf);
    // With a single matching rule the collection returns that rule's own sheet, not a copy, and
    // caches nothing. Changing such a result would change the rule for all its users.
    EXPECT_EQ(single.get(), css[0]);
    EXPECT_EQ(t.root.css.componentCache.size(), 0);

    EXPECT_EQ(t.root.css.getForComponent(&t.inner), nullptr);

    // Two matching rules need a merged sheet. It is cached, so the second lookup returns the same
    // object.
    classes(t.leaf, {"c", "d"});
    auto merged = t.root.css.getForComponent(&t.leaf);
    EXPECT_EQ(t.root.css.getForComponent(&t.leaf), merged);
    EXPECT_EQ(merged->getPropertyValue({"color", 0}).value, "0xFF0000FF");
    const auto log = t.root.css.getDebugLogForComponent(&t.leaf);
    EXPECT_TRUE(log.startsWith("/* CSS for component hierarchy: */\n")) << log;
    EXPECT_TRUE(log.contains("div  .c .d {")) << log;
    EXPECT_FALSE(log.contains("element(")) << log;

    // Clearing reports whether the component had an entry, and inner had none.
    EXPECT_FALSE(t.root.css.clearCache(&t.inner));
    // Writing the classes also drops the leaf's cached sheet, so the next lookup cannot return the
    // merge of .c and .d.
    classes(t.leaf, {"c"});
    EXPECT_EQ(t.root.css.componentCache.size(), 0);
    // Clearing everything reports true even though no component entry is left.
    EXPECT_TRUE(t.root.css.clearCache());
}

TEST(StyleSheetCollectionTest, SelectorQueriesMergeExactRulesInFileOrder)
{
    Root root(".popup { color: red; } .popup.wide { color: green; } .popup { margin-top: 2px; color: blue; }\n"
              "* { color: black; } h1 { color: teal; } * { color: white; }");

    // Only rules with exactly this selector are merged, so green from .popup.wide stays out. Of
    // the two others the later one decides the colour, and the margin is added.
    auto popup = root.css.getForSelector(Selector(SelectorType::Class, "popup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getPropertyValue({"color", 0}).value, "0xFF0000FF");
    EXPECT_EQ(popup->getPropertyValue({"margin-top", 0}).value, "2px");
    // A repeated query returns the same merged object.
    EXPECT_EQ(root.css.getForSelector(Selector(SelectorType::Class, "popup")), popup);
    EXPECT_EQ(root.css.getForSelector(Selector(SelectorType::Class, "nothing")), nullptr);

    auto h1 = root.css.getFirstMatch(Selector(SelectorType::Type, "h1"));
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(h1->getPropertyValue({"color", 0}).value, "0xFF008080");
    // There is no h2 rule, so the star rules answer, and the later one gives white. The h1 query
    // above is not affected by them although one stands after it.
    auto other = root.css.getFirstMatch(Selector(SelectorType::Type, "h2"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getPropertyValue({"color", 0}).value, "0xFFFFFFFF");
}

TEST(StyleSheetCollectionTest, HoverRulesApplyByState)
{
    Tree t("button { color: red; } button:hover { color: blue; } button:disabled { color: gray; }");
    juce::TextButton b;
    t.inner.addAndMakeVisible(b);

    // The bits are 8 for hover and 64 for disabled. No rule exists for 16, so that state falls
    // back to the plain button colour.
    EXPECT_EQ(t.colourOf(b, 0), "0xFFFF0000");
    EXPECT_EQ(t.colourOf(b, 8), "0xFF0000FF");
    EXPECT_EQ(t.colourOf(b, 64), "0xFF808080");
    EXPECT_EQ(t.colourOf(b, 16), "0xFFFF0000");
}

// Serves imports from fixed texts: one valid, one that breaks off inside its second rule, and an
// empty string for a name it does not know. Fonts and images are mere placeholders.
struct Provider : public StyleSheet::Collection::DataProvider
{
    juce::Font loadFont(const juce::String&, const juce::String&) override { return juce::Font(12.0f); }

    juce::String importStyleSheet(const juce::String& url) override
    {
        if (url == "good.css")
            return ".imported { color: red; }";

        if (url == "bad.css")
            return ".half { color: red; } .broken {";

        return {};
    }

    juce::Image loadImage(const juce::String&) override { return {}; }
};

TEST(StyleSheetCollectionTest, ImportsAreReplacedByTheirSheets)
{
    Parser p("@import 'good.css'; @import 'missing.css'; @import 'bad.css'; .own { color: blue; }");
    // Parsing only records the import rules. Their content is requested in performAtRules, so a
    // broken import cannot fail here.
    ASSERT_TRUE(p.parse().wasOk());
    auto css = p.getCSSValues();

    Provider provider;
    // One broken import makes the whole result a failure, but the remaining rules are still
    // processed.
    const auto r = css.performAtRules(&provider);
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.getErrorMessage().startsWith("Error at importing bad.css: Line 1")) << r.getErrorMessage();

    juce::StringArray names;

    for (auto* s : css.list)
        names.add(s->selectors[0]->toString());

    // Imported rules take the place of their import, which keeps the cascade order. The import
    // that returned nothing stays as it was, and from the broken one the complete first rule is
    // kept.
    EXPECT_EQ(names.joinIntoString(" "), ".imported @import .half .own");
}

} // namespace
} // namespace runa::simple_css

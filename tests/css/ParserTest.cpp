#include "css/Parser.h"
#include "css/StyleSheetCollection.h"
#include "scripting/interpreter/IndexedObject.h"
#include "tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <functional>

namespace runa::simple_css
{
namespace
{

TEST(ParserTest, SyntaxErrorsCarryTheirLocation)
{
    struct Case
    {
        const char* code;
        const char* error;
    };

    const Case cases[] = {
        {"", nullptr},
        {"a { color: red; }", nullptr},
        {"a, .b, #c:hover { color: red; margin: 1px 2px; }", nullptr},
        {"a { color: red }", "Line 1, column 16: Expected ;"},
        {"a { color red; }", "Line 1, column 11: Expected token: :"},
        {"@media screen", "Line 1, column 8: Expected token: {"},
        {"a {\n  color: red;\n  /* open", "Line 3, column 10: Expected token: }"},
        {"a { : red; }", "Line 1, column 5: Expected token: }"},
        {"a { color: ; }", "Line 1, column 12: Expected token: value"},
        {". { }", "Line 1, column 3: Expected token: css keyword"},
        {"a:: { }", "Line 1, column 5: Expected token: css keyword"},
        {"element(x { }", "Line 1, column 11: Expected token: )"},
        {"@import", "Line 1, column 8: Expected token: value"},
        {"@import 'a.css'", "Line 1, column 16: Expected token: ;"},
        {"a { color: red;", "Line 1, column 16: Expected token: }"},
    };

    for (const auto& c : cases)
    {
        Parser p(c.code);
        const auto r = p.parse();

        if (c.error == nullptr)
            EXPECT_TRUE(r.wasOk()) << c.code << ": " << r.getErrorMessage();
        else
            EXPECT_EQ(r.getErrorMessage(), c.error) << c.code;
    }
}

std::vector<juce::String> valuesOf(const juce::String& declaration)
{
    Parser p("a { " + declaration + " }");
    const auto r = p.parse();
    EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();

    if (p.getRules().empty() || p.getRules()[0].declarations.empty())
        return {};

    return p.getRules()[0].declarations[0].values;
}

TEST(ParserTest, ValueTokens)
{
    using V = std::vector<juce::String>;

    EXPECT_EQ(valuesOf("border: 1px solid rgba(0, 0, 0, 0.5);"), (V{"1px", "solid", "rgba(0, 0, 0, 0.5)"}));
    EXPECT_EQ(valuesOf("font-family: 'Lato Regular';"), (V{"Lato Regular"}));
    EXPECT_EQ(valuesOf("font-family: 'Lato', 'Arial';"), (V{"Lato,", "Arial"}));
    EXPECT_EQ(valuesOf("font-family: 'Lato' serif;"), (V{"Latoserif"}));
    EXPECT_EQ(valuesOf("border: 1px\nsolid;"), (V{"1pxsolid"}));
    EXPECT_EQ(valuesOf("color: red !important;"), (V{"red", "!important"}));
    EXPECT_EQ(valuesOf("content: '';"), (V{""}));
    EXPECT_EQ(valuesOf("width: calc(100% - (2px + 1px));"), (V{"calc(100% - (2px + 1px))"}));
}

TEST(ParserTest, LongTokensAreReadWithoutACopyPerCharacter)
{
    // a token grown a character at a time copies itself again and again:
    // the work grew with the square of its length
    struct Case
    {
        const char* name;
        std::function<juce::String(int)> declaration;
    };

    const Case cases[] = {
        {"calc terms", [](int n) { return "width: calc(1px" + juce::String::repeatedString(" + 1px", n) + ");"; }},
        {"a word", [](int n) { return "width: " + juce::String::repeatedString("x", 6 * n) + ";"; }},
        {"a quoted text", [](int n) { return "content: '" + juce::String::repeatedString("a b ", n) + "';"; }},
        {"a property name", [](int n) { return "x" + juce::String::repeatedString("-y", 3 * n) + ": 1px;"; }},
    };

    for (const auto& c : cases)
    {
        auto allocationsFor = [&c](int n)
        {
            const auto code = "a { " + c.declaration(n) + " }";
            const test::ScopedAllocationCounter counter;
            Parser p(code);
            EXPECT_TRUE(p.parse().wasOk()) << c.name;
            return counter.getNumAllocations();
        };

        const auto few = allocationsFor(10);
        EXPECT_LT(allocationsFor(5000), few + 64) << c.name << ": " << few << " allocations for 10";
    }

    EXPECT_EQ(valuesOf("width: calc(1px + 2px);")[0], "calc(1px + 2px)");
}

TEST(ParserTest, SelectorsAndPseudoStates)
{
    Parser p("button:hover::before { color: red; }\n"
             "div.a { color: red; }\n"
             "div .a { color: red; }\n"
             "@import 'file.css';\n"
             "/* between */ a:hover b { color: red; }");
    ASSERT_TRUE(p.parse().wasOk());

    const auto& rules = p.getRules();
    ASSERT_EQ(rules.size(), 5u);

    const auto& hover = rules[0].selectorLists[0];
    ASSERT_EQ(hover.size(), 1u);
    EXPECT_EQ(hover[0].selector.name, "button");
    EXPECT_EQ(hover[0].state.stateFlags, 8);
    EXPECT_EQ(hover[0].state.element, PseudoElementType::Before);

    const auto& joined = rules[1].selectorLists[0];
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[0].selector.toString(), "div");
    EXPECT_EQ(joined[1].selector.toString(), ".a");

    const auto& split = rules[2].selectorLists[0];
    ASSERT_GE(split.size(), 3u);
    EXPECT_EQ(split[1].selector.type, SelectorType::Descendant);
    EXPECT_EQ(split[2].selector.toString(), ".a");

    EXPECT_EQ(rules[3].selectorLists[0][0].selector.toString(), "@import");
    ASSERT_EQ(rules[3].declarations.size(), 1u);
    EXPECT_EQ(rules[3].declarations[0].name, "src");
    EXPECT_EQ(rules[3].declarations[0].values[0], "file.css");

    const auto& noSplit = rules[4].selectorLists[0];
    EXPECT_EQ(noSplit[0].selector.name, "a");
    EXPECT_EQ(noSplit[1].selector.name, "b");
}

TEST(ParserTest, UnknownNamesAreWarnedAboutWithTheirLine)
{
    Parser p("a {\n  colour: red;\n}\nblink:wobble { color: red; }");
    ASSERT_TRUE(p.parse().wasOk());

    const auto& w = p.getWarnings();
    ASSERT_EQ(w.size(), 4);
    EXPECT_EQ(w[0], "Line 1, column 1: unsupported type: a");
    EXPECT_EQ(w[1], "Line 2, column 3: unsupported property: colour");
    EXPECT_EQ(w[2], "Line 4, column 1: unsupported type: blink");
    EXPECT_EQ(w[3], "Line 4, column 7: unsupported pseudo-class: wobble");
}

TEST(ParserTest, RulesBeforeAnErrorStayAvailable)
{
    Parser p(".ok { color: red; } .broken { color }");
    EXPECT_TRUE(p.parse().failed());

    const auto css = p.getCSSValues();
    ASSERT_EQ(css.size(), 1);
    EXPECT_EQ(css[0]->getPropertyValue({"color", 0}).value, "0xFFFF0000");
}

juce::String stored(const juce::String& code, const juce::String& property, int state = 0)
{
    Parser p(code);
    const auto r = p.parse();
    EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
    auto css = p.getCSSValues();

    if (css.isEmpty())
        return "<no sheet>";

    return css[css.size() - 1]->getPropertyValue({property, state}).value;
}

TEST(ParserTest, DeclarationsAreExpandedAndNormalised)
{
    struct Case
    {
        const char* code;
        const char* property;
        const char* value;
    };

    const Case cases[] = {
        {"a { margin: 1px 2px 3px 4px; }", "margin-top", "1px"},
        {"a { margin: 1px 2px 3px 4px; }", "margin-right", "2px"},
        {"a { margin: 1px 2px 3px 4px; }", "margin-bottom", "3px"},
        {"a { margin: 1px 2px 3px 4px; }", "margin-left", "4px"},
        {"a { margin: 5px 10px; }", "margin-bottom", "5px"},
        {"a { margin: 5px 10px; }", "margin-left", "10px"},
        {"a { padding: 1px 2px 3px; }", "padding-right", "2px"},
        {"a { padding: 1px 2px 3px; }", "padding-bottom", "3px"},
        {"a { padding: 7px; }", "padding-left", "7px"},
        {"a { padding-left: 3px; }", "padding-left", "3px"},
        {"a { border-radius: 5px 5px 0px 0px; }", "border-top-right-radius", "5px"},
        {"a { border-radius: 5px 5px 0px 0px; }", "border-bottom-left-radius", "0px"},
        {"a { border-radius: 1px 2px; }", "border-bottom-right-radius", "1px"},
        {"a { border: 1px solid #444; }", "border-width", "1px"},
        {"a { border: 1px solid #444; }", "border-style", "solid"},
        {"a { border: 1px solid #444; }", "border-color", "0xFF444444"},
        {"a { border-color: var(--c); }", "border-color", "var(--c)"},
        {"a { border-width: 2px; }", "border-width", "2px"},
        {"a { background: #333; }", "background-color", "0xFF333333"},
        {"a { background-image: linear-gradient(to bottom, #222, #111); }", "background-color",
         "linear-gradient(to bottom, #222, #111)"},
        {"a { color: red; }", "color", "0xFFFF0000"},
        {"a { color: initial; }", "color", "default"},
        {"a { color: inherit; }", "color", "default"},
        {"a { color: red !important; } a { color: blue; }", "color", "0xFFFF0000"},
        {"a { color: red !important; } a { color: blue !important; }", "color", "0xFF0000FF"},
        {"a { color: red; } a { color: blue; }", "color", "0xFF0000FF"},
        {"a { transform: translate(10px) rotate(45deg); }", "transform", "translate(10px)rotate(45deg)"},
        {"a { width: 50%; }", "width", "50%"},
        // a family list is not stored
        {"a { font-family: 'Lato', 'Arial'; }", "font-family", ""},
        {"a { color: !important; }", "color", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(stored(c.code, c.property), c.value) << c.code << " / " << c.property;
}

TEST(ParserTest, DeclarationsOfOneRuleKeepOneValuePerState)
{
    struct Case
    {
        const char* code;
        const char* property;
        int state;
        const char* value;
    };

    const Case cases[] = {
        {"a { width: 10px; width: 20px; }", "width", 0, "20px"},
        {"a { width: 10px !important; width: 20px; }", "width", 0, "10px"},
        {"a { width: 10px; width: 20px !important; }", "width", 0, "20px"},
        {"a { width: 10px !important; width: 20px !important; }", "width", 0, "20px"},
        {"a { width: 10px; width: inherit; }", "width", 0, "default"},
        {"a { width: 10px; width: unset; }", "width", 0, "default"},
        {"a { width: 10px !important; width: initial; }", "width", 0, "10px"},
        // lists are appended as they come
        {"a { box-shadow: 1px 1px red; box-shadow: 2px 2px blue; }", "box-shadow", 0,
         "t:outer;c:ffff0000;p:[ 1px 1px 0px 0px ]|t:outer;c:ff0000ff;p:[ 2px 2px 0px 0px ]|"},
        {"a { transform: scale(2); transform: rotate(4deg); }", "transform", 0, "scale(2)rotate(4deg)"},
        {"a { transform: translate(1px) rotate(2deg); transform: scale(3); }", "transform", 0,
         "translate(1px)rotate(2deg)scale(3)"},
        {"a { transform: translate(1px); } a { transform: rotate(4deg); }", "transform", 0,
         "translate(1px)rotate(4deg)"},
        {"a { transform: translate(1px) !important; transform: rotate(4deg); }", "transform", 0, "translate(1px)"},
        {"a { transform: translate(1px); transform: rotate(4deg) !important; }", "transform", 0,
         "translate(1px)rotate(4deg)"},
        {"a { transform: translate(1px); transform: initial; transform: rotate(4deg); }", "transform", 0,
         "defaultrotate(4deg)"},
        {"a { transform: translate(1px); transform: rotate(4deg); transform: unset; }", "transform", 0, "default"},
        {"a { transform: defa; transform: ult; }", "transform", 0, "default"},
        // a hover rule adds its own state beside the plain one
        {"a { width: 10px; } a:hover { width: 20px; }", "width", 0, "10px"},
        {"a { width: 10px; } a:hover { width: 20px; }", "width", PseudoClassType::Hover, "20px"},
    };

    for (const auto& c : cases)
    {
        Parser p(c.code);
        ASSERT_TRUE(p.parse().wasOk()) << c.code;
        auto css = p.getCSSValues();
        ASSERT_EQ(css.size() > 0, true) << c.code;
        auto sheet = css[0];
        EXPECT_EQ(sheet->getPropertyValue({c.property, c.state}).value, c.value) << c.code;

        int entries = 0;

        for (const auto& property : sheet->properties[0])
            for (const auto& v : property.values)
                entries += property.name == c.property && v.first == c.state ? 1 : 0;

        EXPECT_EQ(entries, 1) << c.code;
    }

    Parser p("a { --main: red; --size: 4px; }");
    ASSERT_TRUE(p.parse().wasOk());
    auto sheet = p.getCSSValues()[0];
    ASSERT_NE(sheet->variables, nullptr);
    EXPECT_EQ(sheet->variables->getProperty("main").toString(), "0xFFFF0000");
    EXPECT_EQ(sheet->variables->getProperty("size").toString(), "4px");
    EXPECT_TRUE(sheet->properties[0].empty()) << "variables are no properties";
}

TEST(ParserTest, ValuesAppendedToDoNotCopyThemselvesEachTime)
{
    // a transform or shadow value took each of its parts by a copy of all
    // before it: the work grew with the square of the parts. Against the
    // same rules of a property whose value is replaced, appending may only
    // add a few allocations.
    struct Case
    {
        const char* name;
        std::function<juce::String(const char* property, int n)> rules;
    };

    const Case cases[] = {
        {"one list", [](const char* property, int n)
         { return "a { " + juce::String(property) + ":" + juce::String::repeatedString(" scale(2)", n) + "; }"; }},
        {"declarations", [](const char* property, int n)
         { return "a { " + juce::String::repeatedString(juce::String(property) + ": scale(2); ", n) + "}"; }},
        {"rules", [](const char* property, int n)
         { return juce::String::repeatedString("a:hover { " + juce::String(property) + ": scale(2); }\n", n); }},
        {"parts of variables", [](const char* property, int n)
         { return "a { " + juce::String(property) + ": var(--s)" + juce::String::repeatedString(" 1px", n) + "; }"; }},
    };

    auto allocationsFor = [](const juce::String& code)
    {
        Parser p(code);
        EXPECT_TRUE(p.parse().wasOk()) << code.substring(0, 40);
        const test::ScopedAllocationCounter counter;
        const auto css = p.getCSSValues();
        return counter.getNumAllocations();
    };

    for (const auto& c : cases)
    {
        const auto property = juce::String(c.name) == "parts of variables" ? "box-shadow" : "transform";
        const auto replaced = allocationsFor(c.rules("opacity", 5000));
        EXPECT_LT(allocationsFor(c.rules(property, 5000)), replaced + 200)
            << c.name << ": " << replaced << " replacing";
    }
}

TEST(ParserTest, StatesShareOneSheetPerSelector)
{
    Parser p(".a { color: red; } .a:hover { color: blue; } .a:hover:active { color: green; }");
    ASSERT_TRUE(p.parse().wasOk());
    auto css = p.getCSSValues();

    auto sheet = css[0];
    EXPECT_EQ(sheet, css[1]);
    EXPECT_EQ(sheet->getPropertyValue({"color", 0}).value, "0xFFFF0000");
    EXPECT_EQ(sheet->getPropertyValue({"color", 8}).value, "0xFF0000FF");
    EXPECT_EQ(sheet->getPropertyValue({"color", 24}).value, "0xFF008000");
    EXPECT_EQ(sheet->getPropertyValue({"color", 16}).value, "0xFFFF0000");
}

/** For each rule, the number of the sheet it joined, sheets numbered as they were made. */
juce::String sheetNumbers(const juce::String& code)
{
    Parser p(code);
    EXPECT_TRUE(p.parse().wasOk()) << code;
    const auto css = p.getCSSValues();
    juce::Array<StyleSheet*> made;
    juce::StringArray numbers;

    for (auto* sheet : css.list)
    {
        made.addIfNotAlreadyThere(sheet);
        numbers.add(juce::String(made.indexOf(sheet)));
    }

    return numbers.joinIntoString(" ");
}

TEST(ParserTest, RulesJoinTheFirstSheetWhoseSelectorsTheyAllName)
{
    struct Case
    {
        const char* code;
        const char* sheets;
    };

    // A rule joins the first sheet of as many selectors whose every selector
    // (pseudo-classes aside) is one of the rule's, so a sheet that names one
    // twice takes lists that name it beside another.
    const Case cases[] = {
        {".a { color: red; } .a { width: 1px; }", "0 0"},
        {".a, .b {} .b, .a {}", "0 0"},
        {".a, .b {} .a, .c {}", "0 1"},
        {".a {} .a, .a {}", "0 1"},
        {".a, .a:hover {} .a, .b {} .b, .a {}", "0 0 0"},
        {".a, .b {} .a, .a:hover {}", "0 1"},
        {".a, .a {} .b, .b {} .a, .b {} .b, .a {}", "0 1 0 0"},
        {".b, .b {} .a, .a {} .a, .b {}", "0 1 0"},
        {".a, .b {} .a, .a {} .b, .a {} .a, .a {}", "0 1 0 1"},
        {".a, .a, .b {} .a, .b, .b {} .a, .b, .c {} .c, .b, .a {}", "0 0 0 0"},
        {".a, .b, .c {} .a, .a, .b {} .a, .b, .c {} .b, .a, .a {}", "0 1 0 1"},
        {".a, .a, .a {} .b, .a, .c {} .a, .b, .c {} .c, .c, .c {}", "0 0 0 1"},
        {"div .a {} .a {} .a::before {} div .a {} .a:hover::before {}", "0 1 2 0 2"},
        {"div .a, .a {} .a, div .a {} .a, .a {} div .a, div .a {}", "0 0 1 2"},
        {"@import 'a.css'; @import 'a.css';", "0 1"},
        {"@font-face { font-family: x; } @font-face { font-family: x; } .b {}", "0 1 2"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(sheetNumbers(c.code), c.sheets) << c.code;

    Parser p(".a, .a:hover { color: red; } .a, .b { width: 1px; }");
    ASSERT_TRUE(p.parse().wasOk());
    const auto css = p.getCSSValues();
    ASSERT_EQ(css.size(), 2);
    EXPECT_EQ(css[0], css[1]);
    EXPECT_EQ(css[0]->selectors.size(), 2);
    EXPECT_EQ(css[0]->getPropertyValue({"color", 0}).value, "0xFFFF0000");
    EXPECT_EQ(css[0]->getPropertyValue({"width", 0}).value, "1px");
}

TEST(ParserTest, FindingTheSheetOfARuleDoesNotSearchEveryEarlierSheet)
{
    // each rule was compared with every sheet before it: 20,000 rules took seconds
    struct Case
    {
        const char* name;
        std::function<juce::String(int)> rule;
    };

    const auto number = [](int i) { return juce::String(i); };

    const Case cases[] = {
        {"classes of their own", [&](int i) { return ".c" + number(i) + " { color: red; }"; }},
        {"lists that repeat a class",
         [&](int i) { return ".a" + number(i) + ", .a" + number(i) + ":hover { color: red; }"; }},
        {"overlapping lists", [&](int i) { return ".a" + number(i) + ", .a" + number(i + 1) + " {}"; }},
        {"one class repeated beside others, then lists with it", [&](int i)
         { return i % 2 == 0 ? ".x, .x, .a" + number(i) + " {}" : ".x, .b" + number(i) + ", .c" + number(i) + " {}"; }},
    };

    for (const auto& c : cases)
    {
        constexpr int numRules = 4000;
        juce::String code;

        for (int i = 0; i < numRules; ++i)
            code << c.rule(i) << "\n";

        Parser p(code);
        ASSERT_TRUE(p.parse().wasOk()) << c.name;
        EXPECT_EQ(p.getCSSValues().size(), numRules) << c.name;
        EXPECT_LT(p.getNumSearchSteps(), size_t(16 * numRules)) << c.name;
    }
}

TEST(ParserTest, ASheetWhoseListsTakeTooLongToCompareIsRefused)
{
    // Lists of 21 that name a class of their own 12 times beside 9 of 20
    // shared ones, then lists of the 20 and one more: each of those walks
    // the 9 of every list before without finding one that fits.
    juce::Random random(1);
    juce::MemoryOutputStream code;

    for (int i = 0; i < 4000; ++i)
    {
        juce::Array<int> shared;

        while (shared.size() < 9)
            shared.addIfNotAlreadyThere(random.nextInt(20));

        for (const auto c : shared)
            code << ".s" << c << ", ";

        for (int k = 0; k < 12; ++k)
            code << ".own" << i << (k == 0 ? "" : ":hover") << (k == 11 ? " {}\n" : ", ");
    }

    for (int i = 0; i < 1000; ++i)
    {
        for (int c = 0; c < 20; ++c)
            code << ".s" << c << ", ";

        code << ".more" << i << " {}\n";
    }

    Parser p(code.toString());
    const auto r = p.parse();
    ASSERT_TRUE(r.failed());
    EXPECT_TRUE(r.getErrorMessage().startsWith("Line ")) << r.getErrorMessage();
    EXPECT_TRUE(r.getErrorMessage().contains("Too many selector lists to compare")) << r.getErrorMessage();
    EXPECT_GT(p.getCSSValues().size(), 4000) << "the rules before stay";
}

TEST(ParserTest, DeclarationsFindTheirPropertyWithoutSearchingTheSheet)
{
    // each declaration searched the sheet's properties by name, and each
    // state its values, which were sorted again after every new one
    const auto number = [](int i) { return juce::String(i); };
    const char* classes[] = {"first-child", "last-child", "root",   "hover",  "active",
                             "focus",       "disabled",   "hidden", "checked"};
    juce::String states;

    // from the most flags down: each new value goes before all the others
    for (int flags = 511; flags >= 0; --flags)
    {
        states << (flags == 511 ? ".s" : ", .s");

        for (int bit = 0; bit < 9; ++bit)
            if ((flags >> bit & 1) != 0)
                states << ":" << classes[bit];
    }

    struct Case
    {
        const char* name;
        std::function<juce::String(int)> code;
    };

    const Case cases[] = {
        {"one rule of distinct names",
         [&](int n)
         {
             juce::String code = ".a {";

             for (int i = 0; i < n; ++i)
                 code << " p" << number(i) << ": 1px;";

             return code + " }";
         }},
        {"rules of one selector, a name each",
         [&](int n)
         {
             juce::String code;

             for (int i = 0; i < n; ++i)
                 code << ".a { p" << number(i) << ": 1px; }\n";

             return code;
         }},
        {"every state, a few names", [&](int n) { return states + " { color: red; width: " + number(n) + "px; }"; }},
    };

    for (const auto& c : cases)
    {
        constexpr int n = 4000;
        Parser p(c.code(n));
        ASSERT_TRUE(p.parse().wasOk()) << c.name;
        const auto css = p.getCSSValues();
        EXPECT_LT(p.getNumSearchSteps(), size_t(16 * n)) << c.name;
    }

    Parser p(states + " { color: red; }");
    ASSERT_TRUE(p.parse().wasOk());
    const auto sheet = p.getCSSValues()[0];
    ASSERT_EQ(sheet->properties[0].size(), 1u);
    const auto& values = sheet->properties[0][0].values;
    ASSERT_EQ(values.size(), 512u);

    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(values[i].first, static_cast<int>(i));
        EXPECT_EQ(values[i].second.value, "0xFFFF0000");
    }
}

TEST(ParserTest, TransitionsReachThePropertiesDeclaredBeforeThem)
{
    struct Case
    {
        const char* code;
        const char* property;
        int state;
        double duration; // 0: none
    };

    const Case cases[] = {
        {".a { width: 1px; } .a { transition: all 200ms; } .a { height: 2px; }", "width", 0, 0.2},
        {".a { width: 1px; } .a { transition: all 200ms; } .a { height: 2px; }", "height", 0, 0.0},
        // a value set again loses its transition, an appended one keeps it
        {".a { width: 1px; } .a { transition: width 200ms; } .a { width: 2px; }", "width", 0, 0.0},
        {".a { transform: scale(2); } .a { transition: all 200ms; } .a { transform: rotate(1deg); }", "transform", 0,
         0.2},
        // names that start the entry's name or continue it
        {".a { border-width: 1px; } .a { transition: border 300ms; }", "border-width", 0, 0.3},
        {".a { bo: 1px; } .a { transition: border 300ms; }", "bo", 0, 0.3},
        {".a { b: 1px; x: 1px; } .a { transition: bo 300ms; }", "x", 0, 0.0},
        // the entries apply in the order of their names, so the last of them wins
        {".a { width: 1px; } .a { transition: width 100ms; transition: all 200ms; }", "width", 0, 0.1},
        {".a { width: 1px; } .a { transition: all 200ms; transition: w 100ms; }", "width", 0, 0.1},
        {".a { allx: 1px; } .a { transition: al 100ms; transition: all 200ms; }", "allx", 0, 0.2},
        // later rules: the last one that reaches a value wins
        {".a { width: 1px; } .a { transition: all 100ms; } .a { transition: wid 200ms; } .a { height: 1px; }", "width",
         0, 0.2},
        {".a { width: 1px; } .a { transition: all 100ms; } .a { width: 2px; } .a { transition: w 200ms; }", "width", 0,
         0.2},
        {".a { width: 1px; } .a { transition: w 100ms; } .a { width: 2px; } .a { height: 1px; }", "width", 0, 0.0},
        // a state's own value, and the first value when it holds none
        {".a { width: 1px; } .a:hover { width: 2px; } .a:hover { transition: all 100ms; }", "width", 8, 0.1},
        {".a { width: 1px; } .a:hover { width: 2px; } .a:hover { transition: all 100ms; }", "width", 0, 0.0},
        {".a { width: inherit; } .a:hover { width: 2px; } .a:hover { transition: all 100ms; }", "width", 0, 0.1},
        {".a::before { width: 1px; } .a { transition: all 100ms; }", "width", -1, 0.0},
    };

    for (const auto& c : cases)
    {
        Parser p(c.code);
        ASSERT_TRUE(p.parse().wasOk()) << c.code;
        const auto sheet = p.getCSSValues()[0];
        const auto element = c.state < 0 ? 1 : 0;
        const auto state = juce::jmax(0, c.state);
        const Property* found = nullptr;

        for (const auto& property : sheet->properties[(size_t)element])
            if (property.name == c.property)
                found = &property;

        ASSERT_NE(found, nullptr) << c.code;
        const auto value = std::find_if(found->values.begin(), found->values.end(),
                                        [state](const auto& v) { return v.first == state; });
        ASSERT_NE(value, found->values.end()) << c.code;
        EXPECT_EQ(value->second.transition.active, c.duration > 0.0) << c.code;
        EXPECT_DOUBLE_EQ(value->second.transition.duration, c.duration) << c.code;
    }
}

TEST(ParserTest, TransitionsDoNotWalkTheSheetForEachRule)
{
    // each rule's transitions were tried on every property its sheet held
    const auto number = [](int i) { return juce::String(i); };

    struct Case
    {
        const char* name;
        std::function<juce::String(int)> rule;
    };

    const Case cases[] = {
        {"all", [](int) { return ".a { transition: all 1s; }"; }},
        {"a name the properties continue", [](int) { return ".a { transition: p 1s; }"; }},
        {"all, then a new property", [&](int i) { return ".a { q" + number(i) + ": 1px; transition: all 1s; }"; }},
        {"a property set again",
         [&](int i) { return ".a { p" + number(i) + ": 2px; transition: p" + number(i) + " 1s; }"; }},
    };

    for (const auto& c : cases)
    {
        constexpr int n = 2000;
        juce::String code = ".a {";

        for (int i = 0; i < n; ++i)
            code << " p" << number(i) << ": 1px;";

        code << " }\n";

        for (int i = 0; i < n; ++i)
            code << c.rule(i) << "\n";

        Parser p(code);
        ASSERT_TRUE(p.parse().wasOk()) << c.name;
        const auto sheet = p.getCSSValues()[0];
        EXPECT_LT(p.getNumSearchSteps(), size_t(64 * n)) << c.name;
        EXPECT_TRUE(sheet->getPropertyValue({"p0", 0}).transition.active) << c.name;
    }
}

TEST(ParserTest, ASheetOfMoreValuesThanItMayStoreIsRefused)
{
    // each pseudo-state of a rule keeps its own value of every declaration:
    // a rule of all 1,536 states and 100 KB of declarations made 10 million
    const char* classes[] = {"first-child", "last-child", "root",   "hover",  "active",
                             "focus",       "disabled",   "hidden", "checked"};
    juce::String everyState;

    for (const auto* element : {"", "::before", "::after"})
    {
        for (int flags = 0; flags < 512; ++flags)
        {
            everyState << (everyState.isEmpty() ? ".s" : ", .s");

            for (int bit = 0; bit < 9; ++bit)
                if ((flags >> bit & 1) != 0)
                    everyState << ":" << classes[bit];

            everyState << element;
        }
    }

    const auto declarations = [](int n, const char* values)
    {
        juce::String text;

        for (int i = 0; i < n; ++i)
            text << " p" << i << ": " << values << ";";

        return text;
    };

    constexpr auto limit = Parser::MaxStoredValues;
    const auto perDeclaration = limit / 1536 / 8 + 1;

    struct Case
    {
        juce::String code;
        bool refused;
    };

    const Case cases[] = {
        {".ok { color: red; } " + everyState + " {" + declarations((int)perDeclaration, "1 2 3 4 5 6 7") + " }", true},
        {".ok { color: red; } " + everyState + " {" + declarations((int)perDeclaration - 2, "1 2 3 4 5 6 7") + " }",
         false},
        {".ok { color: red; } .s, .s:hover {" + declarations(5000, "1px") + " }", false},
    };

    for (const auto& c : cases)
    {
        Parser p(c.code);
        const auto r = p.parse();
        EXPECT_EQ(r.failed(), c.refused) << r.getErrorMessage();

        if (c.refused)
        {
            EXPECT_TRUE(r.getErrorMessage().startsWith("Line 1, column ")) << r.getErrorMessage();
            EXPECT_TRUE(r.getErrorMessage().contains("Too many values")) << r.getErrorMessage();
            EXPECT_EQ(p.getCSSValues().size(), 1) << "the rules before stay";
        }
    }
}

TEST(ParserTest, ManyVariablesAreFoundThroughAnIndex)
{
    // a plain object searched its variables along their list for each one set
    juce::String code = ".a {";

    for (int i = 0; i < 4000; ++i)
        code << " --v" << i << ": " << i << "px;";

    Parser p(code + " --v7: red; }");
    ASSERT_TRUE(p.parse().wasOk());
    const auto sheet = p.getCSSValues()[0];
    ASSERT_NE(IndexedObject::cast(sheet->variables.get()), nullptr);

    const auto& variables = sheet->variables->getProperties();
    ASSERT_EQ(variables.size(), 4000);
    EXPECT_EQ(variables.getName(0).toString(), "v0");
    EXPECT_EQ(variables.getName(3999).toString(), "v3999");
    EXPECT_EQ(sheet->variables->getProperty("v7").toString(), "0xFFFF0000");
    EXPECT_EQ(sheet->variables->getProperty("v3000").toString(), "3000px");
}

TEST(ParserTest, ASheetOfMoreVariableNamesThanItMayDeclareIsRefused)
{
    // each new name joins the toolkit's pool of names, a sorted array
    const auto sheet = [](int numNames, int numRepeats)
    {
        juce::MemoryOutputStream code;
        code << ".ok { color: red; }\n.a {";

        for (int i = 0; i < numNames; ++i)
            code << " --many" << i << ": 1;";

        for (int i = 0; i < numRepeats; ++i)
            code << " --many0: 2;";

        code << " }";
        return code.toString();
    };

    constexpr auto limit = static_cast<int>(Parser::MaxVariableNames);

    Parser atTheLimit(sheet(limit, 1000));
    EXPECT_TRUE(atTheLimit.parse().wasOk());

    Parser past(sheet(limit + 1, 0));
    const auto r = past.parse();
    ASSERT_TRUE(r.failed());
    EXPECT_TRUE(r.getErrorMessage().startsWith("Line 2, column ")) << r.getErrorMessage();
    EXPECT_TRUE(r.getErrorMessage().contains("Too many variable names")) << r.getErrorMessage();
    EXPECT_EQ(past.getCSSValues().size(), 1);
}

TEST(ParserTest, PseudoElementsGoToTheirOwnList)
{
    Parser p("a::before { content: 'x'; } a::after { content: 'y'; }");
    ASSERT_TRUE(p.parse().wasOk());
    auto css = p.getCSSValues();
    ASSERT_EQ(css.size(), 2);

    PropertyKey before("content", 0);
    before.element = 1;
    PropertyKey after("content", 0);
    after.element = 2;

    EXPECT_EQ(css[0]->getPropertyValue(before).value, "x");
    EXPECT_EQ(css[1]->getPropertyValue(after).value, "y");
    EXPECT_FALSE(css[0]->getPropertyValue({"content", 0}).isActive());
}

TEST(ParserTest, VariablesAndTransitions)
{
    Parser p("a { --main-colour: red; transition: opacity 0.5s ease-in 100ms; opacity: 0.5; }\n"
             "b { transition: 200ms; }");
    ASSERT_TRUE(p.parse().wasOk());
    auto css = p.getCSSValues();
    ASSERT_EQ(css.size(), 2);

    auto a = css[0];
    ASSERT_NE(a->variables, nullptr);
    EXPECT_EQ(a->variables->getProperty("main-colour").toString(), "0xFFFF0000");
    EXPECT_FALSE(a->getPropertyValue({"--main-colour", 0}).isActive());

    const auto t = a->getPropertyValue({"opacity", 0}).transition;
    EXPECT_TRUE(t.active);
    EXPECT_DOUBLE_EQ(t.duration, 0.5);
    EXPECT_DOUBLE_EQ(t.delay, 0.1);
    ASSERT_TRUE(t.timing);
    EXPECT_NEAR(t.timing(1.0), 1.0, 1.0e-4);

    auto b = css[1];
    EXPECT_TRUE(b->defaultTransitions[0].active);
    EXPECT_DOUBLE_EQ(b->defaultTransitions[0].duration, 0.2);
}

TEST(ParserTest, ValueClassesAndSuffixes)
{
    EXPECT_EQ(getPropertyType("--x"), PropertyType::Variable);
    EXPECT_EQ(getPropertyType("border-top-left-radius"), PropertyType::BorderRadius);
    EXPECT_EQ(getPropertyType("border-color"), PropertyType::Border);
    EXPECT_EQ(getPropertyType("padding-top"), PropertyType::Layout);
    EXPECT_EQ(getPropertyType("width"), PropertyType::Positioning);
    EXPECT_EQ(getPropertyType("box-shadow"), PropertyType::Shadow);
    EXPECT_EQ(getPropertyType("line-height"), PropertyType::Font);
    EXPECT_EQ(getPropertyType("cursor"), PropertyType::Other);

    EXPECT_EQ(getValueType("var(--a)"), ValueType::Variable);
    EXPECT_EQ(getValueType("12em"), ValueType::Size);
    EXPECT_EQ(getValueType("teal"), ValueType::Colour);
    EXPECT_EQ(getValueType("linear-gradient(red, blue)"), ValueType::Gradient);
    EXPECT_EQ(getValueType("3"), ValueType::Number);
    EXPECT_EQ(getValueType("solid"), ValueType::Undefined);

    EXPECT_EQ(normaliseValue("250ms", ValueType::Time), "0.25");
    EXPECT_EQ(normaliseValue("1.5s", ValueType::Time), "1.5");

    EXPECT_EQ(getSuffixForValue(PropertyType::Border, "border", "2px"), "-width");
    EXPECT_EQ(getSuffixForValue(PropertyType::Border, "border-width", "2px"), "");
    EXPECT_EQ(getSuffixForValue(PropertyType::Background, "background", "2px"), "");
    EXPECT_EQ(getSuffixForValue(PropertyType::Border, "border", "dashed"), "-style");
    EXPECT_EQ(getSuffixForValue(PropertyType::Background, "background", "red"), "-color");
    EXPECT_EQ(getSuffixForValue(PropertyType::Background, "background-image", "red"), "");
    EXPECT_EQ(getSuffixForValue(PropertyType::Background, "background-color", "linear-gradient(a)"), "");
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

TEST(ParserLocationTest, ManyWarningsStayCheapAndKeepTheirLines)
{
    juce::StringArray lines;

    for (int i = 0; i < 20000; i++)
        lines.add("unknown" + juce::String(i) + " { colour: red; }");

    const auto code = lines.joinIntoString("\n") + "\n";

    Parser p(code);
    ASSERT_TRUE(p.parse().wasOk());
    ASSERT_EQ(p.getWarnings().size(), 40000);
    EXPECT_EQ(p.getWarnings()[39999], "Line 20000, column 16: unsupported property: colour");

    Parser broken(code + "a { color red; }");
    EXPECT_EQ(broken.parse().getErrorMessage(), "Line 20001, column 11: Expected token: :");
}

} // namespace
} // namespace runa::simple_css

/*
 * Tests how language managers divide a document into foldable ranges, and what else they set for
 * an editor. Each builder returns a tree of ranges, which a helper prints as a short string, so
 * that a whole tree can be compared with one literal. A second helper checks the links from child
 * to parent, which that string does not show. Further tests cover the limits on count and nesting,
 * the titles of bookmarks and the effect of installing a manager in an open editor.
 */
#include "editors/code/MarkdownLanguageManager.h"
#include "editors/code/XmlLanguageManager.h"
#include "markdown/MarkdownParserTokeniser.h"
#include "tests/editors/code/EditorFixture.h"

#include <functional>
#include <memory>

namespace mcl
{
namespace
{

using namespace test;

juce::String loadFixture(const char* name)
{
    return juce::File(RUNA_CODE_FIXTURES).getChildFile(name).loadFileAsString();
}

/** The tree as "depth:first-last" in pre-order, "." after dot blocks. */
juce::String describe(const FoldableLineRange::List& list, int depth = 0)
{
    juce::StringArray s;

    for (auto* r : list)
    {
        // Line numbers count from 0 and the last line is included, so "1:3-6" is a child range
        // over the fourth to seventh lines.
        s.add(juce::String(depth) + ":" + juce::String(r->start.getLineNumber()) + "-" +
              juce::String(r->end.getLineNumber()) + (r->dotBlock ? "." : ""));

        // Children follow directly after their parent. An empty result is left out, since it would
        // put a second space into the joined string.
        if (auto children = describe(r->children, depth + 1); children.isNotEmpty())
            s.add(children);
    }

    return s.joinIntoString(" ");
}

/** Whether every child's parent is the range it hangs under. */
bool parentsHold(const FoldableLineRange::List& list, FoldableLineRange* parent)
{
    // Parents are compared by identity, so a copy with the same lines would not pass. Root ranges
    // must have none, which is why callers start with nullptr.
    for (auto* r : list)
        if (r->parent.get() != parent || !parentsHold(r->children, r))
            return false;

    return true;
}

TEST(LanguageManagerTest, FoldBuildersOnTheFixtures)
{
    struct Case
    {
        const char* file;
        // A function and not an instance, so a fresh manager is made for each case and state
        // cannot pass from one to the next.
        std::function<LanguageManager*()> create;
        const char* expected;
    };

    const Case cases[] = {
        // brace on its own line starts above; two-line string and comment; '{' in
        // single quotes counts, in double quotes and after '#' not; dot block; open brace at the end
        {"folds.js", [] { return new ScriptLanguage(); }, "0:1-12 1:3-6 2:4-5 1:8-9 1:10-11 0:14-16. 0:16-16"},
        // no declaration record; self-closing over three lines; one-line element; apostrophe hides <B>
        {"folds.xml", [] { return new XmlLanguageManager(); }, "0:1-10 1:2-8 2:4-6 2:7-7 1:9-9"},
        // headings nest by level; fence pair under its heading; "##" inside the fence is text
        {"folds.md", [] { return new MarkdownLanguageManager(); }, "0:0-9 1:2-5 2:3-5 1:6-9"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        juce::CodeDocument doc;
        doc.replaceAllContent(loadFixture(c.file));
        // A file that can't be found loads as an empty string. This stops the test there, instead
        // of letting it fail later with a puzzling comparison.
        ASSERT_GT(doc.getNumLines(), 5);

        std::unique_ptr<LanguageManager> m(c.create());
        const auto roots = m->buildFoldRanges(doc);
        EXPECT_EQ(describe(roots), c.expected);
        EXPECT_TRUE(parentsHold(roots, nullptr));
    }
}

TEST(LanguageManagerTest, CLikeBuilderCases)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    // A brace alone on its line takes the line above as its start, so in the nested case "{\n  {\n
    // }\n}" the inner range is 0-2 and shares its first line with the outer one, while "x {" keeps
    // its own line and gives 1-2. A string over two lines is itself a range and its brace does not
    // count; one that never closes gives nothing.
    const Case cases[] = {
        {"a {\n}\n", "0:0-1"},
        {"a\n{\n}\n", "0:0-2"},
        {"x = \"one\";\n", ""},
        {"#if {\n}\n", ""},
        {"// {\n}\n", ""},
        {"s = \"{\n\";", "0:0-1"},
        {"{\n  {\n  }\n}", "0:0-3 1:0-2"},
        {"{\n  x {\n  }\n}", "0:0-3 1:1-2"},
        {"x = \"open", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::CodeDocument doc;
        doc.replaceAllContent(c.text);
        ScriptLanguage m;
        EXPECT_EQ(describe(m.buildFoldRanges(doc)), c.expected);
    }

    // with hash lines as ordinary text the '#' reads as '/'
    juce::CodeDocument doc;
    doc.replaceAllContent("#x {\n}\n");
    ScriptLanguage m;
    // With directives on, the line "#if {" gave no range in the table above; switched off, the
    // brace after the hash opens one.
    m.hashLinesAreDirectives = false;
    EXPECT_EQ(describe(m.buildFoldRanges(doc)), "0:0-1");
}

TEST(LanguageManagerTest, MarkdownHeadingsAndFences)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    // A heading runs to the line before the next of its level or higher, or to the end: in the
    // first case B covers 1-2 and C 3-4, both inside A. Level four opens no range. A pair of "--"
    // lines folds like a code fence and hides the heading between them, and a fence that is never
    // closed gives nothing.
    const Case cases[] = {
        {"# A\n## B\nb\n## C\nc", "0:0-4 1:1-2 1:3-4"},
        {"```\ncode\n```\n", "0:0-2"},
        {"#### deep\nx", ""},
        {"# A\n# B", "0:0-0 0:1-1"},
        {"--\n# not a heading\n--\n# H\nx", "0:0-2 0:3-4"},
        {"```\nunclosed\n", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::CodeDocument doc;
        doc.replaceAllContent(c.text);
        MarkdownLanguageManager m;
        EXPECT_EQ(describe(m.buildFoldRanges(doc)), c.expected);
    }
}

TEST(LanguageManagerTest, BuildersStopAtTheMostRangesAndTheDeepestNesting)
{
    struct Count
    {
        int ranges = 0, depth = 0;
    };

    // The lambda calls itself through the captured reference, which needs the named std::function
    // type: a variable declared with auto can't be used in its own initialiser. Depth starts at 0
    // for the roots, so a flat list counts as 1 deep.
    const std::function<void(const FoldableLineRange::List&, int, Count&)> count =
        [&count](const FoldableLineRange::List& list, int depth, Count& c)
    {
        for (auto* r : list)
        {
            ++c.ranges;
            c.depth = juce::jmax(c.depth, depth + 1);
            count(r->children, depth + 1, c);
        }
    };

    constexpr int most = FoldableLineRange::maxRangesPerDocument, deepest = FoldableLineRange::maxNesting;
    // A hundred more than the limit, so the builder has to stop early and the count shows where.
    const auto many = most + 100;
    const auto repeated = [](const char* piece, int n) { return juce::String::repeatedString(piece, n); };

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<LanguageManager>()> make;
        juce::String text;
        int ranges, depth;
    };

    const auto cLike = [] { return std::make_unique<ScriptLanguage>(); };
    const auto xml = [] { return std::make_unique<XmlLanguageManager>(); };
    const auto markdown = [] { return std::make_unique<MarkdownLanguageManager>(); };

    // Ranges inside a parent count towards the same limit: with the elements, r takes one and
    // leaves most - 1 for the others. In the nested cases there is one range per level, so the
    // count equals the depth, and levels beyond the deepest are dropped without losing the outer
    // ones.
    const Case cases[] = {
        {"blocks", cLike, repeated("f {\n}\n", many), most, 1},
        {"comments", cLike, repeated("/*\n*/\n", many), most, 1},
        {"nested blocks", cLike, repeated("{\n", 1000) + repeated("}\n", 1000), deepest, deepest},
        {"elements", xml, "<r>\n" + repeated("<a>\n</a>\n", many) + "</r>\n", most, 2},
        {"nested elements", xml, repeated("<a>\n", 1000) + repeated("</a>\n", 1000), deepest, deepest},
        {"headings", markdown, repeated("# H\nx\n", many), most, 1},
        {"sections under one heading", markdown, "# Top\n" + repeated("## H\nx\n", many), most, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::CodeDocument doc;
        doc.replaceAllContent(c.text);
        auto m = c.make();
        const auto roots = m->buildFoldRanges(doc);
        Count found;
        count(roots, 0, found);
        EXPECT_EQ(found.ranges, c.ranges);
        EXPECT_EQ(found.depth, c.depth);
        EXPECT_TRUE(parentsHold(roots, nullptr));
    }
}

TEST(LanguageManagerTest, BookmarkTitles)
{
    struct Case
    {
        std::function<LanguageManager*()> create;
        const char* line;
        const char* title;
    };

    // For XML the tag name is kept and one attribute is shown in brackets: ID is taken and Type
    // passed over, and a.wav is shown rather than n. Without such an attribute the tag stands
    // alone. For Markdown the hashes go, with or without a space behind them, and the ends are
    // trimmed.
    const Case cases[] = {
        {[] { return new XmlLanguageManager(); }, "<Processor Type=\"X\" ID=\"Main\">", "<Processor (Main)>"},
        {[] { return new XmlLanguageManager(); }, "  <Sample FileName=\"a.wav\" name=\"n\"/>", "<Sample (a.wav)>"},
        {[] { return new XmlLanguageManager(); }, "<Plain>", "<Plain>"},
        {[] { return new XmlLanguageManager(); }, "</Processor>", "</Processor/>"},
        {[] { return new MarkdownLanguageManager(); }, "## Setup ", "Setup"},
        {[] { return new MarkdownLanguageManager(); }, "###Deep", "Deep"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::unique_ptr<LanguageManager> m(c.create());
        juce::String title(c.line);
        // The title is changed in place: the raw line goes in and the finished title comes out of
        // the same string.
        m->formatBookmarkTitle(title);
        EXPECT_EQ(title, c.title);
    }
}

// Adds nothing to the fixture; it gives these editor tests a suite name of their own.
class LanguageManagerEditorTest : public EditorTest
{
};

TEST_F(LanguageManagerEditorTest, InstallingAManagerSetsUpTheEditor)
{
    open("<a>\n<b/>\n</a>\n");
    // Set to true first, so that the false expected below can only come from installing the
    // manager.
    editor->setFillEnabledBreakpoints(true);
    editor->setLanguageManager(new XmlLanguageManager());
    EXPECT_EQ(editor->getLanguageManager()->languageId(), juce::Identifier("XML"));
    EXPECT_NE(editor->getCodeTokeniser(), nullptr);
    EXPECT_FALSE(editor->getGutterComponent().getFillEnabledBreakpoints());
    EXPECT_TRUE(editor->isAutocompleteEnabled());
    EXPECT_EQ(doc->getFoldableLineRangeHolder().roots.size(), 1);

    editor->setLanguageManager(new MarkdownLanguageManager());
    EXPECT_FALSE(editor->isAutocompleteEnabled());
    EXPECT_EQ(editor->getColourScheme().types.size(),
              runa::MarkdownParser::Tokeniser().getDefaultColourScheme().types.size());

    // multi-line edits rebuild the ranges
    codeDoc->replaceAllContent("# A\nx\n# B\ny\n");
    // No builder is called here: replacing the text must itself lead to new ranges, one for each
    // of the two headings.
    EXPECT_EQ(doc->getFoldableLineRangeHolder().roots.size(), 2);
}

} // namespace
} // namespace mcl

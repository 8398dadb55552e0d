// Reading script text around a position: tokens, arguments, indentation,
// namespaces, JSON blocks and definition searches.

#include "editors/script/ScriptTextAnalysis.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using A = ScriptTextAnalysis;

// A position refers to the document it was made from, so a Doc has to outlive the positions taken
// from at().
struct Doc
{
    explicit Doc(const juce::String& text) { doc.replaceAllContent(text); }

    /** The position of the "|" marker's offset in the text it was made from. */
    juce::CodeDocument::Position at(int offset) { return {doc, offset}; }

    // The end is exclusive, as in substring, so an empty range gives "" and a found range can be
    // compared as plain text.
    juce::String text(juce::Range<int> r) { return doc.getAllContent().substring(r.getStart(), r.getEnd()); }

    juce::CodeDocument doc;
};

TEST(ScriptTextAnalysis, TokenRangeCoversDottedChainsWithIndices)
{
    // Each "|" marks the queried offset. In the first row it stands at 10, between b and c: the
    // range runs back over ".", "[0]" and a to offset 4, and forward to the bracket of the call,
    // which gives "a[0].bc". A string literal counts as one token with its quotes, and a blank at
    // the query gives an empty range.
    const std::pair<const char*, const char*> cases[] = {{"x = a[0].b|c(1);", "a[0].bc"},
                                                         {"a[0|].b + 1", "a[0].b"},
                                                         {"  |foo bar", "foo"},
                                                         {"f(\"s|tr\")", "\"str\""},
                                                         {"a + |", ""},
                                                         {"obj.set|Value(", "obj.setValue"}};

    for (const auto& c : cases)
    {
        // The marker's index in the marked text is also the offset in the cleaned text, because
        // nothing before it is removed.
        const juce::String source(c.first);
        Doc d(source.removeCharacters("|"));
        EXPECT_EQ(d.text(A::getTokenRange(d.at(source.indexOfChar('|')))), juce::String(c.second)) << c.first;
    }

    // never back across a line start
    Doc d("ab\ncd");
    // Offset 3 is the c right behind the line break at 2. Reading back over the break would give
    // the first line's letters as well.
    EXPECT_EQ(d.text(A::getTokenRange(d.at(3))), "cd");
}

TEST(ScriptTextAnalysis, BraceBalanceAndLeadingBlanks)
{
    // A closing brace takes away what an opening one adds, so "} {" ends at 0. Braces in strings
    // and comments don't count: in the third row just the last one is left, which gives 1.
    const std::pair<const char*, int> cases[] = {{"{ {", 2},      {"} {", 0},     {"\"{\" '}' {", 1},
                                                 {"{ // {{{", 1}, {"/* { */", 1}, {"x", 0}};

    for (const auto& c : cases)
        EXPECT_EQ(A::getBraceBalance(c.first), c.second) << c.first;

    // Blanks and tabs come back unchanged, in their order. A line break ends them, so a line
    // without text yields "" and not its "\r\n".
    EXPECT_EQ(A::getLeadingBlanks(" \t x\n"), " \t ");
    EXPECT_EQ(A::getLeadingBlanks("\r\n"), "");
}

TEST(ScriptTextAnalysis, IndentationsFollowTheEnclosingBlock)
{
    struct Case
    {
        const char* text;
        bool found;
        const char* block;
        const char* line;
    };

    // In the first text the last line is the opening brace itself, so the new line gets the
    // block's "" plus one tab of four blanks. In the second, a() already stands at four blanks,
    // and the new line takes those instead of the block's two plus a tab. In the last text the
    // block is closed again, so none is found and the line follows "  c;".
    const Case cases[] = {{"function f()\n{\n", true, "", "    "},
                          {"  if (x) {\n    a();\n", true, "  ", "    "},
                          {"a();\n  b();\n", false, "", "  "},
                          {"{\n}\n  c;\n", false, "", "  "}};

    for (const auto& c : cases)
    {
        Doc d(c.text);
        juce::String block, line;
        // The end lies behind the final line break, so the query is made from a new, still empty
        // line.
        const auto end = d.doc.getNumCharacters();
        EXPECT_EQ(A::getIndentations(d.doc, d.at(end), "    ", block, line), c.found) << c.text;
        EXPECT_EQ(block, juce::String(c.block)) << c.text;
        EXPECT_EQ(line, juce::String(c.line)) << c.text;
    }
}

TEST(ScriptTextAnalysis, NamespaceAtAPosition)
{
    const juce::String text = "var a;\n"
                              "namespace Foo\n"
                              "{\n"
                              "    const var x = 1;\n"
                              "}\n"
                              "  namespace Bar\n"
                              "{\n"
                              "    y;\n"
                              "}\n";
    Doc d(text);
    // The offset lies between the braces that follow the unindented namespace line, which is what
    // makes the name apply.
    EXPECT_EQ(A::getNamespaceAt(d.doc, d.at(text.indexOf("x ="))), "Foo");
    // after the closing brace
    EXPECT_EQ(A::getNamespaceAt(d.doc, d.at(text.indexOf("  namespace"))), "");
    // an indented namespace line is not one
    EXPECT_EQ(A::getNamespaceAt(d.doc, d.at(text.indexOf("y;"))), "");
    // on the namespace line itself
    EXPECT_EQ(A::getNamespaceAt(d.doc, d.at(text.indexOf("Foo"))), "");
}

TEST(ScriptTextAnalysis, ArgumentRangeBeforeAnInsertion)
{
    Doc d("a.f(x, y)\nb.g()\nc.h(function()\n{\n\t \n}\n");
    const auto text = d.doc.getAllContent();
    // The first ")" closes a.f(x, y), and the query stands directly behind it, where the caret is
    // after such a call has been inserted.
    EXPECT_EQ(d.text(A::getArgumentRangeBefore(d.at(text.indexOf(")") + 1))), "x, y");
    EXPECT_TRUE(A::getArgumentRangeBefore(d.at(text.indexOf("()") + 2)).isEmpty());
    // after a line break: just behind the last tab
    const auto r = A::getArgumentRangeBefore(d.at(text.indexOf("\t \n") + 3));
    EXPECT_TRUE(r.isEmpty());
    // The tab, blank and line break are the empty callback body that createMethodCallCode writes.
    // The range starts at the blank, so typing there fills in the body.
    EXPECT_EQ(r.getStart(), text.indexOf("\t") + 1);
    // Offset 1 is behind the a of "a.f", with no bracket before it, so there are no arguments to
    // find.
    EXPECT_TRUE(A::getArgumentRangeBefore(d.at(1)).isEmpty());
}

TEST(ScriptTextAnalysis, JsonBlocks)
{
    const juce::String text = "x;\n// [JSON Knob1]\nContent.set({});\n// [/JSON Knob1]\n"
                              "// [/JSON Late]\n// [JSON Late]\n";
    Doc d(text);
    const auto r = A::getJsonBlockRange(d.doc, "Knob1");
    // The range takes in both marker lines but not the line break after the closing one, so
    // replacing it leaves the next line where it is.
    EXPECT_EQ(d.text(r), "// [JSON Knob1]\nContent.set({});\n// [/JSON Knob1]");
    EXPECT_TRUE(A::getJsonBlockRange(d.doc, "Missing").isEmpty());

    // closing marker before the opening one: empty, at the opening marker
    const auto late = A::getJsonBlockRange(d.doc, "Late");
    EXPECT_TRUE(late.isEmpty());
    EXPECT_EQ(late.getStart(), text.indexOf("// [JSON Late]"));
}

TEST(ScriptTextAnalysis, SelectingAJsonBlockHighlightsItOrLeavesTheSelection)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("x;\n// [JSON Knob1]\nContent.set({});\n// [/JSON Knob1]\ny;\n");
    juce::CodeEditorComponent editor(doc, nullptr);
    EXPECT_TRUE(A::isSelectionEmpty(editor));

    // Selects one character first, so that a failed search which touched the selection would show.
    editor.setHighlightedRegion({0, 1});
    EXPECT_FALSE(A::isSelectionEmpty(editor));
    EXPECT_FALSE(A::selectJsonBlock(editor, "Knob2"));
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, 1)) << "no block: the selection stays";

    EXPECT_TRUE(A::selectJsonBlock(editor, "Knob1"));
    EXPECT_EQ(editor.getTextInRange(editor.getHighlightedRegion()),
              "// [JSON Knob1]\nContent.set({});\n// [/JSON Knob1]");

    // The false moves the caret without extending the selection, which therefore collapses at
    // offset 3, the start of the second line.
    editor.moveCaretTo({doc, 3}, false);
    EXPECT_TRUE(A::isSelectionEmpty(editor));
}

TEST(ScriptTextAnalysis, DefinitionSearches)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("// knobs\n"
                          "const var Knob1 = Content.addKnob(\"Knob1\", 10, 20);\n"
                          "var timer = Engine.createTimerObject();\n"
                          "reg count = 0;\n");
    juce::CodeEditorComponent editor(doc, nullptr);

    const auto after = A::getPositionAfterDefinition(doc, "Knob1");
    EXPECT_EQ(after.getLineNumber(), 2);
    EXPECT_EQ(after.getIndexInLine(), 0);
    EXPECT_EQ(A::getPositionAfterDefinition(doc, "missing").getPosition(), 0);

    // timer comes from a call that makes no component. Knob1 comes from Content.addKnob and count
    // from a plain 0, and neither of them counts.
    EXPECT_TRUE(A::isDefinedByOtherCall(editor, "timer"));
    EXPECT_FALSE(A::isDefinedByOtherCall(editor, "Knob1"));
    EXPECT_FALSE(A::isDefinedByOtherCall(editor, "count"));

    // The old name is replaced both as the variable and in the string argument, and 10, 20 become
    // 30, 40. A definition that makes no component, as timer's below, gives "".
    EXPECT_EQ(A::getComponentDefinitionForNewName(editor, "Knob1", "Knob2", 30, 40),
              "\nconst var Knob2 = Content.addKnob(\"Knob2\", 30, 40);\n");
    EXPECT_EQ(A::getComponentDefinitionForNewName(editor, "timer", "t2", 0, 0), "");

    A::moveToDefinition(editor, "count");
    EXPECT_EQ(editor.getCaretPos().getLineNumber(), 4);

    // characters with a meaning in patterns are searched literally
    doc.replaceAllContent("var a(b = 1;\nvar a.b = 2;\nvar axb = 3;\n");
    EXPECT_EQ(A::getPositionAfterDefinition(doc, "a(b").getLineNumber(), 1);
    EXPECT_EQ(A::getPositionAfterDefinition(doc, "a.b").getLineNumber(), 2);
    EXPECT_EQ(A::getPositionAfterDefinition(doc, "a+").getPosition(), 0);

    // a long script stays within the search's bounds
    juce::String big;
    big.preallocateBytes(1100000);

    for (int i = 0; i < 60000; ++i)
        big << "var v" << i << " = " << i << ";\n";

    // The 60000 lines of 12 to 20 characters come to 1177780. Should the loop be shortened, this
    // stops the test before the checks below lose their point.
    ASSERT_GT(big.length(), 1000000);
    doc.replaceAllContent(big);
    EXPECT_EQ(A::getPositionAfterDefinition(doc, "v1").getLineNumber(), 2);
    EXPECT_EQ(A::getPositionAfterDefinition(doc, "nothing").getPosition(), 0);
}

TEST(ScriptTextAnalysis, LeadingCommentLengthAndTypedVariables)
{
    // The length takes in the line break or blank behind a comment, and an unclosed comment gives
    // 0. It counts UTF-8 bytes, not characters: the last text has 3 bytes for "// ", 2 for the
    // umlaut, 1 for the break and 4 for the second comment, 10 in all.
    const std::pair<const char*, int> cases[] = {
        {"  // a\nx", 7}, {"/* b */ y", 8}, {"/* open", 0}, {"z", 0}, {"// \xc3\xa4\n/**/q", 10}};

    for (const auto& c : cases)
        EXPECT_EQ(A::getLeadingCommentLength(juce::String::fromUTF8(c.first)), c.second) << c.first;

    // The name is looked up up to the dot. "p." is enough, while "g" without a dot may still be a
    // word being typed and gives "".
    const A::TypedVariables vars{{"g", "Graphics"}, {"p", "Path"}};
    EXPECT_EQ(A::getTypedVariableClass(vars, "g.fill"), "Graphics");
    EXPECT_EQ(A::getTypedVariableClass(vars, "p."), "Path");
    EXPECT_EQ(A::getTypedVariableClass(vars, "g"), "");
    EXPECT_EQ(A::getTypedVariableClass(vars, "q.x"), "");
}

} // namespace
} // namespace runa

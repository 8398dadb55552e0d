/*
 * Paints the editor into an image and judges the result by counting pixels whose colours fall into
 * broad ranges, so small differences in glyph edges do not matter. Areas to count in come from
 * document positions taken through the view transform, which keeps them on the right row after
 * scrolling. Most checks come in pairs: a colour is present in one state or row and absent in
 * another. The last two tests also save their pictures under a file name.
 */
#include "editors/code/MarkdownLanguageManager.h"
#include "editors/code/XmlLanguageManager.h"
#include "tests/editors/code/EditorFixture.h"

#include <set>

namespace mcl
{
namespace
{

using namespace test;

/** Pixels in the area for which the test holds. */
int countPixels(const juce::Image& img, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& test)
{
    int n = 0;
    // Cuts the area down to the image. An area that lies wholly outside counts as 0.
    area = area.getIntersection(img.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test(img.getPixelAt(x, y)) ? 1 : 0;

    return n;
}

// Warm, light tones. A grey such as (200, 200, 200) fails because red and blue are equal. The
// channels are widened to int before the subtraction, so a negative difference stays negative and
// does not wrap.
bool isStringColour(juce::Colour c)
{
    return c.getRed() > 150 && c.getRed() - c.getBlue() > 30;
}

// Green has to lead red by more than 30, which keeps out greys and the warm string tones.
bool isCommentColour(juce::Colour c)
{
    return c.getGreen() > 120 && c.getGreen() - c.getRed() > 30;
}

// Only strong reds pass: an orange such as (200, 120, 40) fails on its green part.
bool isRed(juce::Colour c)
{
    return c.getRed() > 120 && c.getGreen() < 70 && c.getBlue() < 70;
}

class TextEditorPaintTest : public EditorTest
{
protected:
    /** The on-screen area of a line's row, right of the gutter. */
    juce::Rectangle<int> rowArea(int line)
    {
        const auto top = doc->getVerticalPosition(line, Metric::top);
        // Only the vertical extent of this rectangle is used in the end; the width of 2000 is a
        // filler that the return line replaces.
        const auto r = juce::Rectangle<float>(0.0f, top, 2000.0f, doc->getRowHeight())
                           .transformedBy(editor->getViewTransform())
                           .toNearestInt();
        // Starts at the gutter's edge, so line numbers and markers are not counted, and leaves out
        // the last 20 pixels on the right.
        return r.withLeft((int)editor->getGutterComponent().getGutterWidth()).withRight(editor->getWidth() - 20);
    }
};

TEST_F(TextEditorPaintTest, PlainGreyWhileTheTokensRebuild)
{
    open("s = \"a string literal\";\n");
    auto img = paint();
    // Shows that the string colour is there to begin with; otherwise the zero below would prove
    // nothing.
    EXPECT_GT(countPixels(img, rowArea(0), isStringColour), 20);

    // Called directly to put the editor into the state of a running rebuild, without a real one.
    editor->rebuildStateChanged(true);
    img = paint();
    EXPECT_EQ(countPixels(img, rowArea(0), isStringColour), 0);
    const auto bright = [](juce::Colour c) { return c.getBrightness() > 0.45f; };
    // Grey here means that the channels differ by at most 5.
    const auto brightGrey = [](juce::Colour c)
    {
        return c.getBrightness() > 0.45f && std::abs(c.getRed() - c.getBlue()) < 6 &&
               std::abs(c.getRed() - c.getGreen()) < 6;
    };
    // Makes sure that text was painted at all, since the comparison below would also hold for 0
    // and 0.
    EXPECT_GT(countPixels(img, rowArea(0), bright), 20);
    // Equal counts mean that no bright pixel has a colour.
    EXPECT_EQ(countPixels(img, rowArea(0), brightGrey), countPixels(img, rowArea(0), bright));

    editor->rebuildStateChanged(false);
    img = paint();
    EXPECT_GT(countPixels(img, rowArea(0), isStringColour), 20);

    // without syntax colouring as well
    editor->setSyntaxColouring(false);
    EXPECT_EQ(countPixels(paint(), rowArea(0), isStringColour), 0);
}

TEST_F(TextEditorPaintTest, ABlockCommentAboveTheViewStaysAComment)
{
    juce::StringArray lines{"function f()", "{", "    /* a comment"};

    for (int i = 0; i < 40; ++i)
        lines.add("    still the comment " + juce::String(i));

    lines.add("    end */");
    lines.add("}");
    open(lines.joinIntoString("\n"), 640, 300);
    editor->setLanguageManager(new ScriptLanguage());
    editor->scrollToTopLine(20);
    ASSERT_NEAR(editor->getFirstVisibleLine(), 20, 1);
    EXPECT_GT(countPixels(paint(), rowArea(22), isCommentColour), 20);
}

TEST_F(TextEditorPaintTest, BracketBoxes)
{
    open("x = (a + b)\ny = c)\n");
    caretsAt({{1, 6}});
    // The caret is behind the ")" at column 5, which has no partner. The bounds grow by 3 pixels
    // to take in the box drawn around the glyph.
    const auto closing = doc->getGlyphBounds({1, 5}, GlyphArrangementArray::afterLastCharacter)
                             .transformedBy(editor->getViewTransform())
                             .toNearestInt()
                             .expanded(3);
    EXPECT_GT(countPixels(paint(), closing, isRed), 4);

    // Behind the ")" at column 10, whose partner is the "(" at column 4.
    caretsAt({{0, 11}});
    const auto opening = doc->getGlyphBounds({0, 4}, GlyphArrangementArray::afterLastCharacter)
                             .transformedBy(editor->getViewTransform())
                             .toNearestInt()
                             .expanded(3);
    const auto img = paint();
    EXPECT_EQ(countPixels(img, opening, isRed), 0);
    const auto boxGrey = [](juce::Colour c)
    { return c.getRed() > 70 && c.getRed() < 140 && std::abs(c.getRed() - c.getBlue()) < 8; };
    // Counts only the top 2 and bottom 3 pixel rows of the area, where the box edges run, so the
    // soft edges of the bracket glyph are not mistaken for the box.
    EXPECT_GT(countPixels(img, opening.withHeight(2), boxGrey) +
                  countPixels(img, opening.withTrimmedTop(opening.getHeight() - 3), boxGrey),
              2);
}

TEST_F(TextEditorPaintTest, StickyRows)
{
    juce::StringArray lines{"namespace Outer", "{", "    function inner()", "    {"};

    for (int i = 0; i < 60; ++i)
        lines.add("        body " + juce::String(i) + ";");

    lines.addArray({"    }", "}"});
    open(lines.joinIntoString("\n"), 640, 300);

    const auto isStickyFill = [](juce::Colour c)
    { return c.getRed() >= 0x30 && c.getRed() <= 0x36 && c.getBlue() <= 0x36; };
    const auto rowHeight = (int)doc->getRowHeight();
    // A strip of 30 pixels near the right edge, where the short header lines have no text, and 2
    // pixels inside the row. Each of its pixels can then be expected to have the fill colour.
    const juce::Rectangle<int> firstRow(editor->getWidth() - 60, 2, 30, rowHeight - 4);
    const auto secondRow = firstRow.translated(0, rowHeight + 1);
    const auto thirdRow = secondRow.translated(0, rowHeight + 1);

    editor->scrollToTopLine(30);
    // Keeps the caret and its line away from the top rows, where it would hide the sticky lines.
    caretsAt({{40, 0}});
    editor->setStickyLines({0, 2, 3});
    auto img = paint();
    EXPECT_EQ(countPixels(img, firstRow, isStickyFill), firstRow.getWidth() * firstRow.getHeight());
    EXPECT_EQ(countPixels(img, secondRow, isStickyFill), secondRow.getWidth() * secondRow.getHeight());
    EXPECT_EQ(countPixels(img, thirdRow, isStickyFill), 0);

    // a line of two characters or fewer is skipped
    editor->setStickyLines({1});
    EXPECT_EQ(countPixels(paint(), firstRow, isStickyFill), 0);

    // a caret under the sticky rows hides them (a selection: no current-line band)
    editor->setStickyLines({0, 2});
    select({Selection(30, 3, 30, 5)});
    EXPECT_EQ(countPixels(paint(), firstRow, isStickyFill), 0);
}

TEST_F(TextEditorPaintTest, DeactivatedTextUsesTheDeactivatedEntry)
{
    open("#if X\nvar s = \"on\";\n#endif\nvar t = \"off\";\n");
    editor->setDeactivatedRanges({juce::Range<int>(1, 2)});
    const auto img = paint();
    EXPECT_EQ(countPixels(img, rowArea(1), isStringColour), 0);
    EXPECT_GT(countPixels(img, rowArea(3), isStringColour), 10);
    // The text has to be there in a dim tone, and not just be missing.
    EXPECT_GT(countPixels(img, rowArea(1), [](juce::Colour c) { return c.getRed() > 0x50 && c.getRed() <= 0x66; }), 5);
}

/** A 60-line script with a folded block, three carets, a selection, breakpoints, an error and search results. */
TEST_F(TextEditorPaintTest, PictureOfAScript)
{
    juce::StringArray lines;
    lines.add("// The picture's script");
    lines.add("namespace Picture");
    lines.add("{");
    lines.add("    const var knobs = [];");
    lines.add("    inline function onKnob(component, value)");
    lines.add("    {");
    lines.add("        Console.print(value);");
    lines.add("    }");

    for (int i = 0; i < 48; ++i)
        if (i == 14)
            lines.add("    var broken = undefinedThing + 1;");
        else
            lines.add("    knobs.push(Content.addKnob(\"Knob" + juce::String(i) + "\", " + juce::String(i * 10) +
                      ", 0)); // knob " + juce::String(i));

    lines.add("    reg count = 0.5;");
    lines.add("    knobs.clear();");
    lines.add("}");
    lines.add("");
    ASSERT_EQ(lines.size(), 60);

    open(lines.joinIntoString("\n"), 900, 620);
    editor->setLanguageManager(new ScriptLanguage());
    editor->setLineBreaksEnabled(false);
    editor->setFillEnabledBreakpoints(true);

    auto& folds = doc->getFoldableLineRangeHolder();
    folds.toggleFoldState(4);
    ASSERT_TRUE(folds.isFolded(5));

    auto& gutter = editor->getGutterComponent();
    gutter.addBreakpoint(9);
    gutter.addBreakpoint(11);
    // The breakpoint has to be added before it can be fetched by its line and given a condition.
    gutter.getBreakpointAt(11)->condition = "value > 0.5";
    editor->refreshLayout();

    editor->showError("Line 23, column 18: undefinedThing was not defined");
    press('F', ctrl);
    ASSERT_NE(editor->getSearchBox(), nullptr);
    // The second argument asks for a change message, so the search runs as if the word had been
    // typed; the loop after it lets pending messages arrive.
    editor->getSearchBox()->searchField.setText("Knob", true);
    runLoop();

    select({Selection(14, 10, 12, 4), Selection(Pos(17, 8)), Selection(Pos(18, 8)), Selection(Pos(19, 8))});
    // The search box had the focus until here; the picture is meant to show the editor with it.
    editor->grabKeyboardFocus();
    editor->scrollToTopLine(0);
    runLoop(60);

    const auto img = runa::editor_test::savePicture(*editor, "code_editor_script.png");
    const auto gutterArea = juce::Rectangle<int>(0, 0, (int)gutter.getGutterWidth(), editor->getHeight());
    EXPECT_GT(countPixels(img, gutterArea, [](juce::Colour c) { return c.getRed() > 0x58 && c.getBlue() < 0x40; }), 10);
    EXPECT_GT(countPixels(img, img.getBounds(), isRed), 20);
}

TEST_F(TextEditorPaintTest, PicturesOfTheLanguages)
{
    // The language manager is made by a function, so each pass gets a new one of its own after its
    // text is open.
    struct Case
    {
        const char* file;
        std::function<LanguageManager*()> create;
    };

    const Case cases[] = {
        {"folds.js", [] { return new ScriptLanguage(); }},
        {"folds.xml", [] { return new XmlLanguageManager(); }},
        {"folds.md", [] { return new MarkdownLanguageManager(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        open(juce::File(RUNA_CODE_FIXTURES).getChildFile(c.file).loadFileAsString(), 520, 420);
        editor->setLanguageManager(c.create());
        runLoop();
        const auto img = runa::editor_test::savePicture(*editor, juce::String("code_editor_") + c.file + ".png");

        // more than the plain grey and the background: the language has colours
        std::set<juce::uint32> colours;
        const auto text = img.getBounds().withTrimmedLeft((int)editor->getGutterComponent().getGutterWidth());

        // Every second pixel in both directions is enough to find the colours and takes a quarter
        // of the reads.
        for (int y = text.getY(); y < text.getBottom(); y += 2)
            for (int x = text.getX(); x < text.getRight(); x += 2)
                if (auto p = img.getPixelAt(x, y); p.getBrightness() > 0.6f)
                    colours.insert(p.getARGB() & 0xfff0f0f0);

        EXPECT_GT(colours.size(), 3u);
    }
}

} // namespace
} // namespace mcl

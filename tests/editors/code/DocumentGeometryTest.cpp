/*
 * Checks where a document puts its text on screen: row tops, character rectangles, hit tests,
 * selection shapes, underlines, glyph runs and whitespace dots. Each test calls open() first,
 * which loads the text and fills the shared measures h, H, g and w; expected values are then built
 * from those measures and top(), so the tests restate the layout rules independently of the
 * document. Text starts 6 pixels from the left and a tab stop is four characters wide. Folding and
 * wrapping have tests of their own, because top() counts one plain line for each row.
 */
#include "tests/editors/code/DocumentFixture.h"

namespace mcl
{
namespace
{

using test::Metric;
using test::Pos;
constexpr int afterLast = GlyphArrangementArray::afterLastCharacter;

/** Geometry in the embedded code font at height 19: every expected number
    comes from the font's own metrics. */
class DocumentGeometryTest : public test::DocumentTest
{
protected:
    // Has to run before a test uses top() or the measures, which are zero until then.
    void open(const juce::String& text)
    {
        load(text);

        if (!useCodeFont())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";

        h = font.getHeight();
        // With h = 19, H is 25.327 and g is 3.1635. Rows advance by h + g = 22.1635, which is less
        // than H, so a rectangle of full row height reaches g, about 3.16 pixels, into the row
        // below.
        H = h * 1.333f;
        g = h * 0.333f * 0.5f;
        w = font.getStringWidthFloat(" ");
    }

    // Holds only while the rows above are neither folded nor wrapped: a hidden row adds no height,
    // and each extra sub-line adds another h.
    float top(int row) const { return (float)row * (h + g); }

    float h = 0, H = 0, g = 0, w = 0;
};

TEST_F(DocumentGeometryTest, RowsAreFontHeightPlusGapApart)
{
    // The widest row is the second: its tab fills columns 0 to 3 and "b = 2;" adds six characters,
    // which gives the 10 * w + 6 expected of the bounds.
    open("int a;\n\tb = 2;\n\nlast");

    EXPECT_NEAR(H, 25.327f, 0.001f);
    EXPECT_NEAR(g, 3.1635f, 0.0001f);
    EXPECT_FLOAT_EQ(doc->getRowHeight(), H);
    EXPECT_NEAR(doc->getVerticalPosition(1, Metric::top), 22.1635f, 0.0001f);

    struct Case
    {
        int row;
        Metric metric;
        float y;
    };

    // The last two cases ask for rows past the end. With four rows, both row 4 and row 9 give the
    // bottom edge of the text, top(4), so callers can use the row count itself as an end position.
    const Case cases[] = {{0, Metric::top, 0.0f},
                          {0, Metric::glyphTop, g},
                          {2, Metric::baseline, top(2) + g + font.getAscent()},
                          {3, Metric::bottom, top(3) + g + h},
                          {4, Metric::top, top(4)},
                          {9, Metric::top, top(4)}};

    for (const auto& c : cases)
        EXPECT_NEAR(doc->getVerticalPosition(c.row, c.metric), c.y, 0.001f) << c.row;

    EXPECT_NEAR(doc->getBounds().getWidth(), 10.0f * w + 6.0f, 0.001f) << "the tab reaches column 4";
    EXPECT_NEAR(doc->getBounds().getHeight(), top(3) + g + h, 0.001f);
}

TEST_F(DocumentGeometryTest, CharacterRectangles)
{
    open("abcd\n\tx\nxy");

    // Columns count characters, not cells. In "\tx" the tab is the one column 0 to 1 but covers 4
    // * w, so the x at column 1 starts at 6 + 4 * w.
    struct Case
    {
        int row;
        juce::Range<int> columns;
        juce::Rectangle<float> expected;
    };

    const Case cases[] = {
        {0, {1, 3}, {6 + w, 0, 2 * w, H}},  {0, {2, 2}, {6 + 2 * w, 0, w, H}}, // zero width: still one character wide
        {1, {0, 1}, {6, top(1), 4 * w, H}}, {1, {1, 2}, {6 + 4 * w, top(1), w, H}},
        {3, {0, 5}, {6, top(3), w, H}}, // past the last row
    };

    for (const auto& c : cases)
    {
        const auto list = doc->getBoundsOnRow(c.row, c.columns, afterLast);
        // Stops the test here when the list is empty, as the next line reads its first rectangle.
        ASSERT_EQ(list.getNumRectangles(), 1) << c.row;
        const auto r = list.getRectangle(0);
        EXPECT_NEAR(r.getX(), c.expected.getX(), 0.001f) << c.row << " " << c.columns.getStart();
        EXPECT_NEAR(r.getY(), c.expected.getY(), 0.001f);
        EXPECT_NEAR(r.getWidth(), c.expected.getWidth(), 0.001f);
        EXPECT_NEAR(r.getHeight(), c.expected.getHeight(), 0.001f);
    }

    EXPECT_NEAR(doc->getPosition({2, 1}, Metric::baseline).x, 6 + w, 0.001f);
    EXPECT_NEAR(doc->getGlyphBounds({0, 99}, afterLast).getX(), 6 + 4 * w, 0.001f) << "clamped to the row end";
}

TEST_F(DocumentGeometryTest, HitTestingPlacesTheCaret)
{
    open("abcd\nef\nghij");

    struct Case
    {
        juce::Point<float> p;
        Pos expected;
    };

    // Half a font height below the top of row 1: 22.1635 + 9.5 = 31.66, clear of the overlap with
    // row 0.
    const auto mid = top(1) + h * 0.5f;
    // The caret goes to the nearer edge of the character that is hit: 1.2 characters in rounds
    // down to column 1, 1.7 rounds up to column 2. Points beside a row clamp to its ends, while a
    // point below the text goes to the end of the last row, whatever its x.
    const Case cases[] = {
        {{6 + 1.2f * w, mid}, {1, 1}},  // left half of the second character
        {{6 + 1.7f * w, mid}, {1, 2}},  // right half: after it
        {{2.0f, mid}, {1, 0}},          // left of the text
        {{6 + 9 * w, mid}, {1, 2}},     // right of the row's end
        {{10.0f, top(3) + 40}, {2, 4}}, // below the last row
        {{10.0f, -5.0f}, {0, 0}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(doc->findIndexNearestPosition(c.p), c.expected) << c.p.toString();
}

TEST_F(DocumentGeometryTest, SelectionRegionsAndUnderlines)
{
    open("zero\none\ntwo two\nthree\nfour\n\nsix");

    // The arguments are head row, head column, tail row, tail column. The selection ends at column
    // 0 of row 4, so that row adds nothing, while rows 2 and 3 each get one extra cell for their
    // line break: "two two" has 7 characters, so a point at 7.5 * w is inside.
    const auto region = doc->getSelectionRegion(Selection(2, 5, 4, 0));
    const auto bounds = region.getBounds();
    EXPECT_NEAR(bounds.getY(), top(2), 0.001f);
    EXPECT_NEAR(bounds.getBottom(), top(3) + H, 0.001f) << "nothing of row 4";
    EXPECT_TRUE(region.containsPoint({6 + 7.5f * w, top(2) + 5})) << "row 2 through its line break";
    EXPECT_FALSE(region.containsPoint({6 + 4.5f * w, top(2) + 5}));
    EXPECT_TRUE(region.containsPoint({6 + 5.5f * w, top(3) + H - 1})) << "row 3 with its line break";

    // The clip is one pixel high, just below top(3). The rectangle of row 2 also reaches that
    // height, since H is larger than the row distance, yet only row 3 may come back: rows are
    // picked by their distance, not by their overlapping rectangles.
    const auto clipped = doc->getSelectionRegion(Selection(0, 1, 6, 2), {0, top(3) + 1, 100, 1});
    EXPECT_NEAR(clipped.getBounds().getY(), top(3), 0.001f);
    EXPECT_NEAR(clipped.getBounds().getBottom(), top(3) + H, 0.001f) << "only the row the clip meets";

    // One line for each row touched: row 4 from column 2 to its end at 4, the empty row 5, and the
    // first character of row 6.
    const auto lines = doc->getUnderlines(Selection(4, 2, 6, 1), Metric::top);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_NEAR(lines[0].getStartX(), 6 + 2 * w, 0.001f);
    EXPECT_NEAR(lines[0].getEndX(), 6 + 4 * w, 0.001f);
    EXPECT_NEAR(lines[1].getLength(), w * 0.5f, 0.001f) << "an empty row: half a character";
    EXPECT_NEAR(lines[2].getStartY(), top(6), 0.001f);

    // The baseline underline lies 2 pixels below the middle between h and H: (19 + 25.327) / 2 + 2
    // = 24.16 pixels under the row's top.
    const auto baselines = doc->getUnderlines(Selection(4, 2, 4, 3), Metric::baseline);
    EXPECT_NEAR(baselines[0].getStartY(), top(4) + (h + H) * 0.5f + 2.0f, 0.001f);
}

TEST_F(DocumentGeometryTest, FoldedRowsShareTheNextTopAndAreSkipped)
{
    open("a {\n  b\n  c\n}\nd");
    auto& folds = doc->getFoldableLineRangeHolder();
    FoldableLineRange::List roots;
    roots.add(new FoldableLineRange(*codeDoc, {0, 3}));
    folds.setRanges(roots);
    // Closes the range that starts at row 0. Row 0 stays visible; rows 1 to 3 lose their height,
    // so row 4 moves up to top(1).
    folds.toggleFoldState(0);

    EXPECT_FLOAT_EQ(doc->getVerticalPosition(1, Metric::top), doc->getVerticalPosition(4, Metric::top));
    EXPECT_NEAR(doc->getVerticalPosition(4, Metric::top), top(1), 0.001f);
    EXPECT_EQ(doc->findIndexNearestPosition({6.0f, top(1) + 5}), Pos(4, 0));
    // The selection spans five rows, but the three hidden ones get no underline.
    EXPECT_TRUE(doc->getUnderlines(Selection(0, 0, 4, 1), Metric::top).size() == 2);
    EXPECT_EQ(doc->getRangeOfRowsIntersecting({0, top(1) + 2, 100, 5}), juce::Range<int>(4, 5));
}

TEST_F(DocumentGeometryTest, GlyphsOfRows)
{
    open("abc def\nxyz");

    // The -1 asks for glyphs of every token. The space counts as a glyph, hence 7 for "abc def".
    auto glyphs = doc->getGlyphsForRow(0, {}, -1, false);
    ASSERT_EQ(glyphs.getNumGlyphs(), 7);
    EXPECT_NEAR(glyphs.getGlyph(4).getLeft(), 6 + 4 * w, 0.001f);
    EXPECT_NEAR(glyphs.getGlyph(4).getBaselineY(), doc->getVerticalPosition(0, Metric::baseline), 0.001f);

    // bold tokens keep their place and width, in the code font's family
    doc->applyTokens({0, 1}, {Selection(0, 4, 0, 7).withToken(2)});
    auto def = doc->getGlyphsForRow(0, {}, 2, false);
    ASSERT_EQ(def.getNumGlyphs(), 3);
    auto first = def.getGlyph(0);
    EXPECT_NEAR(first.getLeft(), 6 + 4 * w, 0.001f);
    EXPECT_NEAR(first.getRight() - first.getLeft(), w, 0.001f);

    // the visible range culls glyphs left and right of it, keeping one more on the left
    const auto visible = doc->getGlyphsForRow(0, {6 + 2 * w, 6 + 4 * w}, -1, false);
    // Columns 2 and 3 fill the range exactly; the other two of the four glyphs are neighbours kept
    // at its edges.
    EXPECT_EQ(visible.getNumGlyphs(), 4);

    // Filtered by token 2 the area yields just "def"; unfiltered it yields both rows, 7 + 3
    // glyphs.
    EXPECT_EQ(doc->findGlyphsIntersecting({0, 0, 500, 100}, 2).getNumGlyphs(), 3);
    EXPECT_EQ(doc->findGlyphsIntersecting({0, 0, 500, 100}).getNumGlyphs(), 10);
    EXPECT_EQ(doc->getGlyphsForRow(7, {}, -1, true).getNumGlyphs(), 1) << "a space past the end";

    // Row indices start at 0 and printed numbers at 1, so row 1 shows "2".
    auto number = doc->getGlyphsForRowNumber(1);
    ASSERT_EQ(number.getNumGlyphs(), 1);
    EXPECT_EQ(number.getGlyph(0).getCharacter(), '2');
    EXPECT_FLOAT_EQ(number.getGlyph(0).getLeft(), 8.0f);
}

TEST_F(DocumentGeometryTest, RowsIntersectingAnAreaStartOneRowEarly)
{
    open("0\n1\n2\n3\n4\n5\n6\n7");

    // The area runs from just inside row 3 to just inside row 5, and the range's end is exclusive:
    // rows 3, 4 and 5. An area above the text still gives row 0, while one far below gives an
    // empty range at the row count.
    EXPECT_EQ(doc->getRangeOfRowsIntersecting({0, top(3) + 1, 10, 2 * (h + g)}), juce::Range<int>(3, 6));
    EXPECT_EQ(doc->getRangeOfRowsIntersecting({0, -50, 10, 20}), juce::Range<int>(0, 1));
    EXPECT_EQ(doc->getRangeOfRowsIntersecting({0, 1000, 10, 20}), juce::Range<int>(8, 8));

    caretsAt({{4, 0}});
    const auto rows = doc->findRowsIntersecting({0, top(3) + 1, 10, 2 * (h + g)});
    // The list starts with row 3, so the caret's row 4 is at index 1.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0].isRowSelected);
    EXPECT_TRUE(rows[1].isRowSelected);
}

TEST_F(DocumentGeometryTest, WrappedRows)
{
    open("abcdefghij\nx");
    // Rounded up so that four characters still fit. The ten characters then break into sub-lines
    // of 4, 4 and 2.
    doc->setMaxLineWidth((int)std::ceil(4 * w));

    const auto whole = doc->getBoundsOnRow(0, {0, 10}, afterLast);
    ASSERT_EQ(whole.getNumRectangles(), 3);
    EXPECT_NEAR(whole.getRectangle(2).getWidth(), 2 * w, 0.001f);

    // Column 5 is the second character of the second sub-line, so its x is 6 + w. Sub-lines are h
    // apart with no gap between them; the gap g is added once for the whole row, which puts the
    // next row at 3 * h + g.
    const auto second = doc->getGlyphBounds({0, 5}, afterLast);
    EXPECT_NEAR(second.getX(), 6 + w, 0.01f);
    EXPECT_NEAR(second.getY(), h, 0.01f);
    EXPECT_EQ(doc->getColumnIndexAccountingTabs({0, 5}), 1);
    EXPECT_NEAR(doc->getVerticalPosition(1, Metric::top), 3 * h + g, 0.001f);
    EXPECT_EQ(doc->findIndexNearestPosition({6 + 1.2f * w, h + g + 5}), Pos(0, 5));
    EXPECT_EQ(doc->findIndexNearestPosition({6 + 3.9f * w, 2 * h + g + 5}), Pos(0, 10)) << "never past the row";
}

TEST_F(DocumentGeometryTest, WhitespaceMarksInsideSelections)
{
    open(juce::String("a b\tc\n") + juce::String::repeatedString("x ", 200) + "y");
    doc->setSelections({Selection(0, 0, 1, 401)}, false);

    // Starts fully transparent, so a pixel with any alpha must have been drawn by the calls below.
    juce::Image img(juce::Image::ARGB, 200, 60, true);
    {
        // Lives in its own block so that drawing has ended before the pixels are read.
        juce::Graphics gr(img);
        doc->drawWhitespaceRectangles(0, gr);
        doc->drawWhitespaceRectangles(1, gr);
    }

    const auto space = doc->getGlyphBounds({0, 1}, afterLast).getCentre();
    EXPECT_GT(img.getPixelAt((int)space.x, (int)space.y).getAlpha(), 0) << "a dot on the space";

    int marked = 0;

    // Scans one pixel line through the middle of row 1. The selection covers this row too, so the
    // missing marks come from its length alone.
    for (int x = 0; x < img.getWidth(); ++x)
        marked += img.getPixelAt(x, (int)(top(1) + H * 0.5f)).getAlpha() > 0 ? 1 : 0;

    EXPECT_EQ(marked, 0) << "a row of 401 characters gets no marks";
}

} // namespace
} // namespace mcl

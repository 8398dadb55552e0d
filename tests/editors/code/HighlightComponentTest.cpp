/*
 * Checks the shapes painted behind the text of a code document: the outline around selections and
 * the boxes around search results. A selection is turned into a path, which is examined point by
 * point and then by sampling pixels of an image painted from it. The outline is kept between
 * paints, so tests that change the selection call updateOutline before they look at it, while
 * folding has to refresh it without that call.
 */
#include "editors/code/HighlightComponent.h"

#include "tests/editors/code/DocumentFixture.h"

namespace mcl
{
namespace
{

class HighlightComponentTest : public test::DocumentTest
{
protected:
    void SetUp() override
    {
        load("int alpha = 1;\nx;\nint gamma = 300;\nend");

        // Pixel checks need known glyph sizes. A skip here returns before the component is made,
        // and the test body then does not run, so highlight is never used while null.
        if (!useCodeFont())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";

        highlight = std::make_unique<HighlightComponent>(*doc);
        highlight->setSize(300, 120);
        highlight->setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(0xff606060));
    }

    juce::Image paint()
    {
        // The image starts out transparent, so a pixel with any alpha was painted by the
        // highlighter.
        juce::Image img(juce::Image::ARGB, highlight->getWidth(), highlight->getHeight(), true);
        juce::Graphics g(img);
        highlight->paintHighlights(g);
        return img;
    }

    // In these points x is the line and y the column: {2, 3} is the fourth character of the third
    // line.
    juce::Point<int> centreOf(juce::Point<int> p) const
    {
        return doc->getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter).getCentre().toInt();
    }

    std::unique_ptr<HighlightComponent> highlight;
};

TEST_F(HighlightComponentTest, ThreeLineOutlineGoesDownThenUpWithoutCrossing)
{
    const Selection s(0, 4, 2, 9);
    const auto path = HighlightComponent::createSelectionOutline(*doc, s);

    int subPaths = 0;

    for (juce::Path::Iterator it(path); it.next();)
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    EXPECT_EQ(subPaths, 1);

    // y never moves back on the way down, nor on the way up
    juce::Array<float> ys;

    for (juce::PathFlatteningIterator it(path); it.next();)
        ys.add(it.y2);

    // then the top edge closes back to the start
    const int lowest = (int)(std::max_element(ys.begin(), ys.end()) - ys.begin());
    // The search begins at the lowest point, so that it finds the top reached on the way back up
    // and not the one where the outline started.
    const int highest = (int)(std::min_element(ys.begin() + lowest, ys.end()) - ys.begin());

    for (int i = 1; i <= lowest; ++i)
        EXPECT_GE(ys[i], ys[i - 1] - 0.01f) << i;

    for (int i = lowest + 1; i <= highest; ++i)
        EXPECT_LE(ys[i], ys[i - 1] + 0.01f) << i;

    for (int i = highest; i < ys.size(); ++i)
        EXPECT_LE(ys[i], ys[0] + 0.01f) << i;

    // The fixture's carets are cleared first, so that the one selection is all there is to paint.
    caretsAt({});
    doc->setSelections({s}, false);
    highlight->updateOutline();
    const auto img = paint();

    // the selected text is inside, the text before the start and after the end is not
    const auto filled = [&](juce::Point<int> p) { return img.getPixelAt(p.x, p.y).getAlpha() > 0; };
    EXPECT_TRUE(filled(centreOf({0, 6})));
    EXPECT_TRUE(filled(centreOf({1, 1})));
    EXPECT_TRUE(filled(centreOf({2, 3})));
    EXPECT_FALSE(filled(centreOf({0, 1})));
    EXPECT_FALSE(filled(centreOf({2, 12})));
}

TEST_F(HighlightComponentTest, OneSubPathPerSelectionAndNoneForCarets)
{
    EXPECT_TRUE(HighlightComponent::createSelectionOutline(*doc, Selection(juce::Point<int>(1, 1))).isEmpty());

    // The middle entry is a caret, with its start equal to its end, so three selections give two
    // outlines.
    doc->setSelections({Selection(0, 0, 0, 3), Selection(juce::Point<int>(1, 0)), Selection(2, 0, 3, 2)}, false);
    highlight->updateOutline();

    int subPaths = 0;

    for (juce::Path::Iterator it(highlight->getOutline()); it.next();)
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    EXPECT_EQ(subPaths, 2);

    // folding hides the rows inside the range from the outline
    const auto before = highlight->getOutline().getBounds();
    FoldableLineRange::List roots;
    roots.add(new FoldableLineRange(*codeDoc, {2, 3}));
    doc->getFoldableLineRangeHolder().setRanges(roots);
    doc->getFoldableLineRangeHolder().toggleFoldState(2);
    EXPECT_LT(highlight->getOutline().getBounds().getBottom(), before.getBottom());
}

TEST_F(HighlightComponentTest, SearchResultsAreBoxed)
{
    doc->setSearchResults({Selection(2, 4, 2, 9)});
    const auto img = paint();
    const auto r = doc->getGlyphBounds({2, 4}, GlyphArrangementArray::afterLastCharacter);

    // Three samples on one row: 2 pixels left of the glyph lies the border, 3 pixels inside it the
    // fill, and 8 pixels left nothing, so the box stays close to its text.
    const auto edge = img.getPixelAt((int)r.getX() - 2, (int)r.getCentreY());
    EXPECT_GT(edge.getRed(), edge.getGreen() + 30) << "a red outline at the box's left edge";
    EXPECT_GT(img.getPixelAt((int)r.getX() + 3, (int)r.getCentreY()).getAlpha(), 40) << "a white fill inside";
    EXPECT_EQ(img.getPixelAt((int)r.getX() - 8, (int)r.getCentreY()).getAlpha(), 0);
}

TEST_F(HighlightComponentTest, PictureOfTextWithSelectionsAndSearchResults)
{
    // to look at: build/tests/editors/code-highlight.png
    doc->setSelections({Selection(0, 4, 2, 9), Selection(3, 1, 3, 3)}, false);
    doc->setSearchResults({Selection(2, 12, 2, 15)});
    highlight->setViewTransform(juce::AffineTransform::scale(2.0f));

    juce::Image img(juce::Image::ARGB, 600, 240, true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xff262626));
        g.addTransform(juce::AffineTransform::scale(2.0f));
        highlight->paintHighlights(g);
        // The text is drawn after the highlights, so that it lies on top of them.
        g.setColour(juce::Colours::white);
        doc->findGlyphsIntersecting({0, 0, 300, 120}).draw(g);
    }

    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("code-highlight.png"));
    // A JUCE file stream opens an existing file at its end. Without going back to 0 and
    // truncating, a second run would append its picture to the old one.
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(img, out);

    // Glyph bounds are in document units and the picture is painted at twice the size, hence the
    // factor 2.
    const auto inside = doc->getGlyphBounds({1, 1}, GlyphArrangementArray::afterLastCharacter).getCentre() * 2.0f;
    EXPECT_NE(img.getPixelAt((int)inside.x, (int)inside.y), juce::Colour(0xff262626));
}

} // namespace
} // namespace mcl

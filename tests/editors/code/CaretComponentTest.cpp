/*
 * Sets carets and selections on a real three-line document, then checks the caret component by its
 * rectangles, its painted pixels and its blink alpha. The fixture loads the text, applies the code
 * font and only then builds the component over the document. Carets are moved through the
 * document, never through the component, so a test that changes a selection sees it at the next
 * query or paint. Geometry is compared in floats, and the pixel checks sample a row through the
 * middle of a bar.
 */
#include "editors/code/CaretComponent.h"

#include "tests/editors/code/DocumentFixture.h"

#include <cmath>

namespace mcl
{
namespace
{

using test::Pos;

const juce::Colour caretColour(0xffff0000);

class CaretComponentTest : public test::DocumentTest
{
protected:
    void SetUp() override
    {
        // Must come before useCodeFont(), which sets the font on the document created here. A skip
        // returns early and leaves the caret null, but the test body doesn't run then.
        load("int a = 1;\nint b = 2;\nint c = 3;");

        if (!useCodeFont())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";

        caret = std::make_unique<CaretComponent>(*doc);
        caret->setSize(300, 90);
        caret->setColour(juce::CaretComponent::caretColourId, caretColour);
    }

    juce::Image paint(const char* pictureName = nullptr)
    {
        // Cleared to transparent, so an alpha of 0 later proves that nothing was painted at a
        // pixel.
        juce::Image img(juce::Image::ARGB, caret->getWidth(), caret->getHeight(), true);
        {
            juce::Graphics g(img);
            caret->paintEntireComponent(g, false);
        }

        if (pictureName != nullptr)
        {
            // over the text, to look at
            juce::Image picture(juce::Image::ARGB, img.getWidth(), img.getHeight(), true);
            juce::Graphics g(picture);
            g.fillAll(juce::Colour(0xff262626));
            g.setColour(juce::Colours::white);
            doc->findGlyphsIntersecting(picture.getBounds().toFloat()).draw(g);
            g.drawImageAt(img, 0, 0);
            juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(pictureName));
            // The stream opens an existing file at its end. Without the rewind and truncation, a
            // second run would append its PNG to the old one.
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(picture, out);
        }

        return img;
    }

    /** The columns of a row of pixels that carry the caret's red. */
    static juce::Array<int> redColumns(const juce::Image& img, int y)
    {
        juce::Array<int> xs;

        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt(x, y).getRed() > 100 && img.getPixelAt(x, y).getGreen() < 50)
                xs.add(x);

        return xs;
    }

    // Refers to the document in the base class. Members of the derived class are destroyed first,
    // so the component goes before the document.
    std::unique_ptr<CaretComponent> caret;
};

TEST_F(CaretComponentTest, BarsSitBetweenCharacters)
{
    // The code font is monospaced, so the width of a space serves for each column.
    const auto w = font.getStringWidthFloat(" ");
    caretsAt({{0, 2}, {1, 0}});
    const auto rects = caret->getCaretRectangles();
    ASSERT_EQ(rects.size(), 2);

    EXPECT_NEAR(rects[0].getX(), 6 + 2 * w - 0.75f, 0.001f) << "shifted onto the gap";
    EXPECT_NEAR(rects[1].getX(), 6.0f, 0.001f) << "column 0 is not shifted";
    EXPECT_NEAR(rects[0].getHeight(), doc->getRowHeight() + 2.0f, 0.001f);

    // While the timer runs the alpha follows the blink phase; stopping it gives the fixed 0.6
    // expected below.
    caret->stopTimer();
    const auto img = paint();
    const int y = (int)rects[0].getCentreY();
    const auto xs = redColumns(img, y);
    ASSERT_EQ(xs.size(), 2) << "two physical pixels wide";
    EXPECT_EQ(xs[0], juce::roundToInt(rects[0].getX()));
    EXPECT_NEAR(img.getPixelAt(xs[0], y).getFloatAlpha(), 0.6f, 0.01f) << "steady while the timer is stopped";

    // two carets: no current-line band
    EXPECT_EQ(img.getPixelAt(200, y).getAlpha(), 0);
}

TEST_F(CaretComponentTest, OneCaretGetsACurrentLineBand)
{
    caretsAt({{1, 4}});
    const auto r = caret->getCaretRectangles()[0];
    const auto img = paint("code-caret.png"); // to look at: build/tests/editors/code-caret.png

    // Column 250 is far right of the text and the bar, leaving only the band. In 8 bits 0.04
    // becomes 10/255 = 0.0392, which the tolerance allows.
    EXPECT_NEAR(img.getPixelAt(250, (int)r.getCentreY()).getFloatAlpha(), 0.04f, 0.004f);
    EXPECT_EQ(img.getPixelAt(250, (int)r.getBottom() + 2).getAlpha(), 0);

    doc->setSelections({Selection(1, 4, 1, 0)}, false);
    const auto selected = paint();
    EXPECT_EQ(selected.getPixelAt(250, (int)r.getCentreY()).getAlpha(), 0) << "no band while text is selected";
    EXPECT_EQ(redColumns(selected, (int)r.getCentreY()).size(), 2) << "the bar at the head";
}

TEST_F(CaretComponentTest, BlinksWhileTheTimerRuns)
{
    ASSERT_TRUE(caret->isTimerRunning());
    // The visible values follow (sin(phase) + 1) / 2: phase 0 gives 0.5, a quarter turn gives 1,
    // and a sine of -0.3 gives 0.35.
    EXPECT_FLOAT_EQ(caret->computeCaretAlpha(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(caret->computeCaretAlpha(juce::MathConstants<float>::halfPi), 1.0f);
    EXPECT_FLOAT_EQ(caret->computeCaretAlpha(-juce::MathConstants<float>::halfPi), 0.0f) << "hidden below -0.4";
    EXPECT_FLOAT_EQ(caret->computeCaretAlpha(std::asin(-0.3f)), 0.35f);

    caret->stopTimer();
    EXPECT_FLOAT_EQ(caret->computeCaretAlpha(-juce::MathConstants<float>::halfPi), 0.6f);
}

TEST_F(CaretComponentTest, NoCaretsInFoldsOrWithoutSelections)
{
    EXPECT_TRUE(caret->getCaretRectangles().isEmpty());

    FoldableLineRange::List roots;
    roots.add(new FoldableLineRange(*codeDoc, {0, 2}));
    doc->getFoldableLineRangeHolder().setRanges(roots);
    doc->getFoldableLineRangeHolder().toggleFoldState(0);

    caretsAt({{0, 3}, {1, 3}, {2, 3}});
    EXPECT_EQ(caret->getCaretRectangles().size(), 1) << "the rows inside the fold are hidden";

    // the view transform moves and scales the bars
    caret->setViewTransform(juce::AffineTransform::scale(2.0f).translated(10.0f, 0.0f));
    // Column 0 lies at x = 6 before the transform. Scaling comes first, then the shift: 6 * 2 + 10
    // = 22; the reverse order would give 32.
    caretsAt({{0, 0}});
    EXPECT_NEAR(caret->getCaretRectangles()[0].getX(), 10.0f + 12.0f, 0.001f);
}

} // namespace
} // namespace mcl

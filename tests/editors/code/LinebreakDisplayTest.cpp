/*
 * Checks the narrow strip that marks where a wrapped line continues on the next row. The tests
 * paint the strip into a transparent image and find the arrows by scanning for painted rows, then
 * compare their place and size with the document's own metrics. A small test at the end checks
 * which fields the search and replace bar has.
 */
#include "editors/code/LinebreakDisplay.h"
#include "editors/code/SearchReplaceComponent.h"

#include "tests/editors/code/DocumentFixture.h"

namespace mcl
{
namespace
{

class LinebreakDisplayTest : public test::DocumentTest
{
protected:
    void SetUp() override
    {
        load("abc\nabcdefghij\nend");

        if (!useCodeFont())
            GTEST_SKIP() << "fonts-dejavu-core is not installed";

        strip = std::make_unique<LinebreakDisplay>(*doc);
        strip->setSize(16, 200);
    }

    juce::Image paint(const char* pictureName = nullptr)
    {
        juce::Image img(juce::Image::ARGB, strip->getWidth(), strip->getHeight(), true);
        {
            juce::Graphics g(img);
            strip->paintEntireComponent(g, false);
        }

        if (pictureName != nullptr)
        {
            // The stream would append to a picture left by an earlier run, so it is rewound and
            // the file cut to nothing first.
            juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(pictureName));
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(img, out);
        }

        return img;
    }

    /** The [top, bottom) pixel rows of each painted blob, top to bottom. */
    static juce::Array<juce::Range<int>> arrows(const juce::Image& img, int* rightmost = nullptr)
    {
        juce::Array<juce::Range<int>> found;
        bool inside = false;

        for (int y = 0; y < img.getHeight(); ++y)
        {
            bool any = false;

            for (int x = 0; x < img.getWidth(); ++x)
            {
                if (img.getPixelAt(x, y).getAlpha() > 0)
                {
                    any = true;

                    // Raises the caller's value and never resets it, so it has to start at 0 or
                    // below.
                    if (rightmost != nullptr)
                        *rightmost = juce::jmax(*rightmost, x);
                }
            }

            // A painted row after an empty one starts a new blob, and a further one extends the
            // last: rows 5, 6 and 7 give first [5, 6) and in the end [5, 8).
            if (any && !inside)
                found.add({y, y + 1});
            else if (any)
                found.getReference(found.size() - 1).setEnd(y + 1);

            inside = any;
        }

        return found;
    }

    std::unique_ptr<LinebreakDisplay> strip;
};

TEST_F(LinebreakDisplayTest, MarksTheRowsThatContinue)
{
    EXPECT_TRUE(arrows(paint()).isEmpty()) << "nothing is wrapped";

    doc->setMaxLineWidth((int)std::ceil(4 * font.getStringWidthFloat(" ")));
    ASSERT_EQ(doc->getNumLinesForRow(1), 3);

    const auto found = arrows(paint());
    ASSERT_EQ(found.size(), 2);

    const auto top = doc->getVerticalPosition(1, TextDocument::Metric::top);
    EXPECT_NEAR(found[0].getStart(), top + 3.0f, 1.5f);
    EXPECT_NEAR(found[1].getStart() - found[0].getStart(), font.getHeight(), 1.5f);
    EXPECT_LE(found[0].getLength(), 10) << "the strip's width less 6";
}

TEST_F(LinebreakDisplayTest, ScalesWithTheViewAndStaysAtTheLeftEdge)
{
    doc->setMaxLineWidth((int)std::ceil(4 * font.getStringWidthFloat(" ")));
    // The scale must apply to the arrows but the shift of 30 must not: they would otherwise start
    // beyond the limit of 21 checked below.
    strip->setTransform(juce::AffineTransform::scale(2.0f).translated(30.0f, 0.0f));

    // to look at: build/tests/editors/code-linebreaks.png
    int rightmost = 0;
    const auto found = arrows(paint("code-linebreaks.png"), &rightmost);
    ASSERT_EQ(found.size(), 2);

    const auto top = 2.0f * doc->getVerticalPosition(1, TextDocument::Metric::top);
    // The gap of 3 above the arrow doubles with the scale to 6.
    EXPECT_NEAR(found[0].getStart(), top + 6.0f, 2.0f);
    EXPECT_GT(found[0].getLength(), 12) << "twice the size";
    EXPECT_LT(rightmost, 21) << "moved to x 0 whatever the transform's x";

    // a change of the text repaints the strip
    codeDoc->insertText(0, "x");
    EXPECT_EQ(arrows(paint()).size(), 2);
}

TEST(SearchReplaceComponent, ShowsTheReplaceFieldOnlyInReplaceMode)
{
    juce::Component owner;
    SearchReplaceComponent search(&owner, false), replace(&owner, true);
    EXPECT_EQ(search.getNumChildComponents(), 1);
    EXPECT_EQ(replace.getNumChildComponents(), 2);
    EXPECT_EQ(replace.getOwner(), &owner);
}

} // namespace
} // namespace mcl

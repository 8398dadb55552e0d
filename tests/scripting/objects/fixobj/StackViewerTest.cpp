/*
 * Checks the table that shows the content of a record stack, mostly by drawing it into an image
 * and measuring grey levels at fixed points. The fixture fills two of four slots from a script and
 * keeps a raw pointer to the stack, which the script variable s owns. A viewer reads the stack
 * when it is built and again on refresh(), where changed values light up their cells and later
 * refreshes let them fade. The expected positions follow from a 32 pixel index column, 100 pixel
 * member columns and 24 pixel rows below a header of the same height.
 */
#include "scripting/objects/fixobj/StackViewer.h"

#include "tests/ProductFonts.h"
#include "tests/RenderedImage.h"
#include "tests/scripting/api/ScriptCodeFixture.h"
#include "weavenet/kolt/Types.h"

namespace runa
{
namespace
{

class StackViewerTest : public test::ScriptCodeTest
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp(), so stack stays null and gtest does not run the test body.
        if (!test::loadProductFonts(mc))
            GTEST_SKIP() << "fonts-lato or fonts-dejavu-core is not installed";

        // three members, four slots, two of them in use
        compileOk("var f = Engine.createFixObjectFactory({i: 0, on: false, g: 0.0});"
                  "var s = f.createStack(4); var r = f.create();"
                  "r.i = -1; r.on = true; r.g = 3.0; s.insert(r); r.i = 1; r.g = 0.5; s.insert(r);");
        stack = dynamic_cast<fixobj::Stack*>(rootValue("s").getObject());
        ASSERT_NE(stack, nullptr);
    }

    /** The grey level of a point inside a cell that no text reaches. */
    static int cellBackground(const juce::Image& img, int column, int row)
    {
        // Row 0 is the header, so slot n of the stack is found at row n + 1. The drawing is grey,
        // so one colour channel is enough.
        return img.getPixelAt(fixobj::Stack::Viewer::IndexWidth + column * 100 + 3, row * 24 + 2).getRed();
    }

    fixobj::Stack* stack = nullptr;
};

TEST_F(StackViewerTest, HeaderRowsAndValueTexts)
{
    fixobj::Stack::Viewer v(stack, nullptr, &mc);
    EXPECT_EQ(v.getName(), "FixObjectStack Viewer");
    EXPECT_EQ(v.getWidth(), 32 + 3 * 100);
    ASSERT_EQ(v.getNumRows(), 4);

    // On black, a white fill of a given opacity appears as that share of 255: 0.1 gives 26, 0.05
    // gives 13 and 0.02 gives 5.
    const auto img = test::renderOnBlack(v, "stack-viewer.png");

    // the header: an empty index column, then filled name cells (white at 0.1)
    EXPECT_EQ(img.getPixelAt(16, 2).getRed(), 0);
    EXPECT_NEAR(img.getPixelAt(32 + 3, 2).getRed(), 26, 2);
    EXPECT_NEAR(img.getPixelAt(32 + 200 + 3, 2).getRed(), 26, 2);

    // rows in use at 0.05, the others dim at 0.02
    for (int row = 1; row <= 4; ++row)
        EXPECT_NEAR(cellBackground(img, 2, row), row <= 2 ? 13 : 5, 1) << row;

    struct Case
    {
        int row, member;
        const char* text;
        kolt::Types::ID type;
    };

    const Case cases[] = {{0, 0, "-1", kolt::Types::ID::Integer},
                          {0, 1, "1", kolt::Types::ID::Integer},
                          {0, 2, "3.f", kolt::Types::ID::Float},
                          {1, 2, "0.5f", kolt::Types::ID::Float}};

    for (const auto& c : cases)
    {
        const auto& row = v.getRow(c.row);
        // Integers and booleans share the integer display type, so the boolean true is shown as
        // "1".
        EXPECT_EQ(row.types[c.member] == fixobj::FloatType, c.type == kolt::Types::ID::Float);
        EXPECT_EQ(kolt::Types::getCppValueString(row.values[c.member], c.type), c.text);
    }

    EXPECT_TRUE(v.getRow(1).used);
    EXPECT_FALSE(v.getRow(2).used);
}

TEST_F(StackViewerTest, TheDebuggerOpensIt)
{
    juce::Component parent;
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &parent, &parent, now, {}, now, 1, false);
    // The caller owns the popup, hence the unique_ptr. Its height covers the header and four rows,
    // 24 * 5.
    std::unique_ptr<juce::Component> popup(stack->makeDebugPopup(e, &parent));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getName(), "FixObjectStack Viewer");
    EXPECT_EQ(popup->getBounds(), juce::Rectangle<int>(0, 0, 32 + 3 * 100, 24 * 5));
}

TEST_F(StackViewerTest, AChangedValueLightsItsCellAndFades)
{
    fixobj::Stack::Viewer v(stack, nullptr, &mc);
    // The viewer has already taken its first reading with the old value, so the next refresh()
    // finds a difference in this one cell.
    ASSERT_TRUE(run("s[0].g = 7.0;").isEmpty());
    v.refresh();
    EXPECT_FLOAT_EQ(v.getRow(0).levels[2], 1.0f);
    EXPECT_FLOAT_EQ(v.getRow(0).levels[0], 0.0f);

    const auto lit = test::renderOnBlack(v, "stack-viewer-lit.png");
    EXPECT_GT(cellBackground(lit, 2, 1), 100) << "0.4 on top of the background";
    EXPECT_NEAR(cellBackground(lit, 1, 1), 13, 1);

    // No value changes between these refreshes, so the level can only fall; twenty of them bring
    // it down to zero within the tolerance.
    for (int i = 0; i < 20; ++i)
        v.refresh();

    EXPECT_NEAR(v.getRow(0).levels[2], 0.0f, 1e-6);
    EXPECT_NEAR(cellBackground(test::renderOnBlack(v, "stack-viewer-faded.png"), 2, 1), 13, 1);
}

TEST_F(StackViewerTest, ASmallViewerCutsTheLastColumnsAndRows)
{
    fixobj::Stack::Viewer v(stack, nullptr, &mc);
    // The width leaves 150 pixels for three columns of 100. The height of 60 leaves 12 pixels
    // after the header and one full row.
    v.setSize(32 + 150, 60);
    const auto img = test::renderOnBlack(v, "stack-viewer-small.png");

    // the second column keeps 50 pixels, the third none
    EXPECT_NEAR(img.getPixelAt(32 + 100 + 3, 24 + 2).getRed(), 13, 1);
    EXPECT_NEAR(img.getPixelAt(32 + 150 - 3, 24 + 2).getRed(), 13, 1);
    // The cut cell ends before the viewer's right edge, so the last pixel column stays black.
    EXPECT_EQ(img.getPixelAt(32 + 150 - 1, 24 + 12).getRed(), 0);

    // the second row gets 12 pixels; the rows below it none
    EXPECT_NEAR(img.getPixelAt(32 + 3, 48 + 2).getRed(), 13, 1);
}

} // namespace
} // namespace runa

/*
 * Renders the alert look into off-screen images and compares single pixels, text areas, fonts and
 * colours with expected values. Most tests call one drawing method directly with a table of cases,
 * so that each state of a progress bar or button is seen on its own. The last one puts the look on
 * a real alert window with buttons and a progress bar and writes the snapshot out as a picture.
 */
#include "ui/laf/AlertWindowLookAndFeel.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The two greys the tests expect from the look: dark for the window background, light for frames
// and for buttons without a colour of their own.
const juce::Colour dark(0xFF252525), light(0xFFAAAAAA);

juce::Image paintProgress(AlertWindowLookAndFeel& laf, double progress, const juce::String& text = {})
{
    // juce::ProgressBar keeps a reference to the double it is given, so this variable has to live
    // as long as the bar.
    double p = progress;
    juce::ProgressBar bar(p);
    juce::Image img(juce::Image::ARGB, 104, 20, true);
    juce::Graphics g(img);
    laf.drawProgressBar(g, bar, 104, 20, progress, text);
    return img;
}

TEST(AlertWindowLookAndFeelTest, ProgressBarOnlyWhileRunning)
{
    struct Case
    {
        double progress;
        bool bar;
        int lastBarColumn; // x of the last column of the bar
    };

    // The expected columns fit a bar that starts at x = 2 and takes whole columns out of 100: at
    // 0.5 it ends at 2 + 50 - 1 = 51, at 0.999 at 2 + 99 - 1 = 100. The range is half open, so 0.0
    // still counts as running while 1.0 does not.
    const Case cases[] = {{0.5, true, 51}, {0.0, true, -1},  {0.999, true, 100},
                          {1.0, false, 0}, {-1.0, false, 0}, {1.5, false, 0}};

    AlertWindowLookAndFeel laf;

    for (const auto& c : cases)
    {
        const auto img = paintProgress(laf, c.progress);
        int litPixels = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 104; ++x)
                litPixels += img.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;

        EXPECT_EQ(img.getPixelAt(1, 1), dark) << c.progress;
        // Anything bright counts here, the frame included, which is why progress 0.0 is expected
        // to light pixels although its bar has no width.
        EXPECT_EQ(litPixels > 0, c.bar) << c.progress;

        if (c.bar)
        {
            EXPECT_EQ(img.getPixelAt(0, 10), light) << "frame at " << c.progress;

            // The -1 of the empty bar skips the column checks.
            if (c.lastBarColumn >= 2)
            {
                EXPECT_GT(img.getPixelAt(c.lastBarColumn, 10).getBrightness(), 0.3f) << c.progress;
                EXPECT_EQ(img.getPixelAt(c.lastBarColumn + 1, 10), dark) << c.progress;
            }
        }
    }
}

TEST(AlertWindowLookAndFeelTest, ButtonColourComesFromTheButtonOnly)
{
    struct Case
    {
        bool ownColour, parentColour, enabled, down, over;
    };

    const juce::Colour own(0xFF3366CC);
    // The third case sets the colour on the parent only, and the expected colour stays the light
    // grey: the look must not pick up an inherited background.
    const Case cases[] = {{false, false, true, false, false},
                          {true, false, true, false, false},
                          {false, true, true, false, false},
                          {false, false, false, true, false},
                          {false, false, true, false, true}};

    AlertWindowLookAndFeel laf;

    for (const auto& c : cases)
    {
        juce::Component parent;
        juce::TextButton b("OK");
        parent.addAndMakeVisible(b);
        b.setBounds(0, 0, 60, 24);

        if (c.ownColour)
            b.setColour(ControlColourIds::background, own);
        if (c.parentColour)
            parent.setColour(ControlColourIds::background, own);

        b.setEnabled(c.enabled);

        juce::Image img(juce::Image::ARGB, 60, 24, true);
        juce::Graphics g(img);
        // Red is handed in as the background colour but appears in none of the expected values;
        // the look takes the button's own colour or its default instead.
        laf.drawButtonBackground(g, b, juce::Colours::red, c.over, c.down);

        // The order matters for the expected value: saturation and alpha are scaled first, then
        // the contrast is applied to the result. Down is tested before over, so a pressed button
        // gets 0.2 and not 0.1.
        auto expected =
            (c.ownColour ? own : light).withMultipliedSaturation(0.9f).withMultipliedAlpha(c.enabled ? 0.9f : 0.5f);
        if (c.down)
            expected = expected.contrasting(0.2f);
        else if (c.over)
            expected = expected.contrasting(0.1f);

        const auto got = img.getPixelAt(30, 12);
        // ARGB images hold premultiplied pixels, so a translucent colour read back can differ by a
        // few steps from the one drawn; the tolerances allow for that.
        EXPECT_NEAR(got.getRed(), expected.getRed(), 3) << c.ownColour << c.parentColour << c.enabled << c.down;
        EXPECT_NEAR(got.getBlue(), expected.getBlue(), 3) << c.ownColour << c.parentColour << c.enabled << c.down;
        EXPECT_NEAR(got.getAlpha(), expected.getAlpha(), 2) << c.ownColour << c.parentColour << c.enabled << c.down;
        EXPECT_LT(img.getPixelAt(0, 0).getAlpha(), 30) << "rounded corner";
    }
}

TEST(AlertWindowLookAndFeelTest, ButtonTextIndents)
{
    struct Case
    {
        int w, h, connected; // juce::Button::ConnectedEdgeFlags
        float fontHeight;
        juce::Rectangle<int> area;
    };

    using B = juce::Button;
    // The left and right indents are the smaller of 0.6 x the font height and 2 + corner / 2, or
    // corner / 4 on a connected edge, where the corner is half the shorter side. With only the
    // left edge connected that gives 5 on the left and 8 on the right, so 100 - 13 = 87 remain.
    // The top and bottom indents are 4 at most.
    const Case cases[] = {
        {100, 24, 0, 14.0f, {8, 4, 84, 16}},                                        // 0.6 x 14 rounded
        {100, 24, B::ConnectedOnLeft | B::ConnectedOnRight, 14.0f, {5, 4, 90, 16}}, // 2 + 12 / 4
        {100, 24, B::ConnectedOnLeft, 14.0f, {5, 4, 87, 16}},
        {100, 10, 0, 14.0f, {4, 3, 92, 4}}, // 30 % of the height, 2 + 5 / 2
        {100, 24, 0, 5.0f, {3, 4, 94, 16}}, // a small font caps the indent
        {6, 24, 0, 14.0f, {3, 4, 0, 16}},   // no room: nothing is drawn
    };

    for (const auto& c : cases)
    {
        juce::TextButton b("OK");
        b.setSize(c.w, c.h);
        b.setConnectedEdges(c.connected);
        EXPECT_EQ(AlertWindowLookAndFeel::getButtonTextArea(b, juce::Font(c.fontHeight)), c.area)
            << c.w << " x " << c.h << " " << c.connected;
    }
}

// Drawing the box changes the caller's layout: the first run of the line takes the light colour
// and later runs keep theirs.
TEST(AlertWindowLookAndFeelTest, AlertBoxColoursOnlyTheFirstRunOfALine)
{
    juce::AttributedString text;
    text.append("Render ", juce::Font(14.0f), juce::Colours::black);
    text.append("failed", juce::Font(14.0f), juce::Colours::red);
    juce::TextLayout layout;
    // At 280 px both runs fit on one line, which the run checks below rely on.
    layout.createLayout(text, 280.0f);

    juce::AlertWindow w("Export", {}, juce::MessageBoxIconType::NoIcon);
    w.setSize(300, 120);

    AlertWindowLookAndFeel laf;
    juce::Image img(juce::Image::ARGB, 300, 120, true);
    juce::Graphics g(img);
    laf.drawAlertBox(g, w, {10, 50, 280, 40}, layout);

    // These two are assertions that stop the test, because the lines after them index into the
    // line and its runs.
    ASSERT_EQ(layout.getNumLines(), 1);
    ASSERT_EQ(layout.getLine(0).runs.size(), 2);
    EXPECT_EQ(layout.getLine(0).runs[0]->colour, light);
    EXPECT_EQ(layout.getLine(0).runs[1]->colour, juce::Colours::red);

    EXPECT_EQ(img.getPixelAt(0, 60), light) << "frame";
    EXPECT_GT(img.getPixelAt(150, 20).getBrightness(), img.getPixelAt(150, 40).getBrightness()) << "title strip";
    EXPECT_EQ(img.getPixelAt(150, 118), dark) << "the gradient ends in the dark colour";
}

TEST(AlertWindowLookAndFeelTest, FontsAndWindowColours)
{
    AlertWindowLookAndFeel laf;
    juce::ComboBox box;
    EXPECT_FLOAT_EQ(laf.getAlertWindowTitleFont().getHeight(), 17.0f);
    EXPECT_FLOAT_EQ(laf.getAlertWindowMessageFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ(laf.getComboBoxFont(box).getHeight(), 13.0f);

    // the popup font member does not reach menus of this look
    laf.setPopupFont(juce::Font(30.0f));
    EXPECT_FLOAT_EQ(laf.getPopupMenuFont().getHeight(), 14.0f);

    // text buttons take the alert font a look derived from this one chooses
    struct LargeAlertFont : public AlertWindowLookAndFeel
    {
        juce::Font getAlertWindowFont() override { return juce::Font(30.0f); }
    } large;
    juce::TextButton b("OK");
    EXPECT_FLOAT_EQ(large.getTextButtonFont(b, 24).getHeight(), 30.0f);
    EXPECT_FLOAT_EQ(laf.getTextButtonFont(b, 24).getHeight(), 14.0f);

    juce::AlertWindow w("t", "m", juce::MessageBoxIconType::NoIcon);
    AlertWindowLookAndFeel::setAlertWindowColours(w);
    EXPECT_EQ(w.findColour(juce::AlertWindow::backgroundColourId), dark);
    EXPECT_EQ(w.findColour(juce::AlertWindow::outlineColourId), light);
}

TEST(AlertWindowLookAndFeelTest, DrawsAnAlertWithButtonsAndAProgressBar)
{
    AlertWindowLookAndFeel laf;
    // The progress bar component refers to this variable, so it is declared before the window and
    // outlives it.
    double progress = 0.6;
    juce::AlertWindow w("Loading samples", "Reading the bank of the cello model.", juce::MessageBoxIconType::NoIcon);
    w.setLookAndFeel(&laf);
    AlertWindowLookAndFeel::setAlertWindowColours(w);
    w.addProgressBarComponent(progress);
    w.addButton("OK", 1);
    w.addButton("Cancel", 0);
    w.setSize(360, 170);

    // The added buttons are children of the window, so Cancel is found by type and text. Disabling
    // it puts both button states into the picture.
    for (auto* c : w.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(c); b != nullptr && b->getButtonText() == "Cancel")
            b->setEnabled(false);

    const auto img = w.createComponentSnapshot(w.getLocalBounds());
    // The window does not own its look, so the look is detached once the snapshot is taken.
    w.setLookAndFeel(nullptr);
    writePicture(img, "alert_look.png");

    EXPECT_EQ(img.getPixelAt(0, 80), light);
}

} // namespace
} // namespace runa

/*
 * Checks the property panel look through its geometry, its colours and the pixels it leaves on
 * transparent images. Layout and slider bar results are compared as numbers, without painting. For
 * labels, buttons and section headers the draw method is called directly, and the alpha or
 * brightness of the result is read. Each test creates its own look, except the slider test, which
 * calls a static method.
 */
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The smallest concrete property row: refresh is pure virtual in the base class and has nothing to
// update here. The long name makes sure there is text to draw whenever the label column allows it.
struct Row : public juce::PropertyComponent
{
    Row(int width) : juce::PropertyComponent("A name that is long enough to need a column", 25) { setSize(width, 25); }

    void refresh() override {}
};

bool anyPixelDrawn(const juce::Image& img)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt(x, y).getAlpha() != 0)
                return true;

    return false;
}

TEST(RuPropertyPanelLookAndFeelTest, LabelColumnIsAThirdOfTheRowAtMostTheLabelWidth)
{
    struct Case
    {
        int labelWidth, rowWidth;
        juce::Rectangle<int> content;
        int labelDrawn; // -1: not checked
    };

    // The content starts at the smaller of a third of the row and the label width, and ends one
    // pixel before the right edge. A row of 24 gives x 8 and width 24 - 8 - 1 = 15; a row of 900
    // would give 300, so the limit of 110 applies and 789 remain.
    const Case cases[] = {
        // below 9 pixels of label column nothing is drawn
        {110, 24, {8, 1, 15, 22}, 0},
        {110, 27, {9, 1, 17, 22}, -1},
        {110, 900, {110, 1, 789, 22}, 1},
        {190, 900, {190, 1, 709, 22}, 1},
    };

    for (const auto& c : cases)
    {
        RuPropertyPanelLookAndFeel laf;
        laf.setLabelWidth(c.labelWidth);
        Row row(c.rowWidth);

        EXPECT_EQ(laf.getPropertyComponentContentPosition(row), c.content) << c.rowWidth;

        if (c.labelDrawn < 0)
            continue;

        juce::Image img(juce::Image::ARGB, c.rowWidth, 25, true);
        {
            juce::Graphics g(img);
            laf.drawPropertyComponentLabel(g, c.rowWidth, 25, row);
        }
        EXPECT_EQ(anyPixelDrawn(img), c.labelDrawn == 1) << c.rowWidth;
    }
}

TEST(RuPropertyPanelLookAndFeelTest, SliderBarGrowsFromTheCentreWhenBipolar)
{
    struct Case
    {
        double minimum, maximum, value, skew;
        bool bipolar;
        float proportion, barX;
    };

    // width 102 gives a bar width of 100
    const Case cases[] = {
        {-1.0, 1.0, 0.0, 1.0, true, 0.0f, 52.0f},  {-1.0, 1.0, 1.0, 1.0, true, 0.5f, 52.0f},
        {-1.0, 1.0, -1.0, 1.0, true, 0.5f, 2.0f},  {0.0, 1.0, 0.25, 0.5, false, 0.5f, 2.0f},
        {0.0, 10.0, 10.0, 1.0, false, 1.0f, 2.0f},
    };

    for (const auto& c : cases)
    {
        juce::Slider s;
        // The range must come before the value: a new slider runs from 0 to 10 and setValue
        // clamps, so -1 would turn into 0.
        s.setRange(c.minimum, c.maximum);
        s.setSkewFactor(c.skew);
        s.setValue(c.value, juce::dontSendNotification);

        // barX starts at a value no case expects, so a result that was never written fails the
        // check.
        bool bipolar = false;
        float barX = -1.0f;
        // The bar spans x 2 to 102 with its centre at 52. Value -1 fills the left half, hence x 2
        // and proportion 0.5. With skew 0.5 the value 0.25 sits at 0.25 ^ 0.5 = 0.5 of the bar.
        const auto t = RuPropertyPanelLookAndFeel::getSliderBarProportion(s, 102, bipolar, barX);
        EXPECT_EQ(bipolar, c.bipolar) << c.value;
        EXPECT_NEAR(t, c.proportion, 1e-5) << c.value;
        EXPECT_NEAR(barX, c.barX, 1e-4) << c.value;
    }
}

TEST(RuPropertyPanelLookAndFeelTest, ToggledHoveredAndPressedButtonStacksItsWashes)
{
    RuPropertyPanelLookAndFeel laf;
    juce::TextButton b;
    b.setSize(40, 20);

    auto alphaAtCentre = [&](bool toggled, bool over, bool down)
    {
        b.setToggleState(toggled, juce::dontSendNotification);
        juce::Image img(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(img);
        // The opaque red passed as background colour must not appear: it would bring the alpha to
        // 1, while the untoggled idle button is expected to stay at 0.
        laf.drawButtonBackground(g, b, juce::Colours::red, over, down);
        return img.getPixelAt(20, 10).getFloatAlpha();
    };

    EXPECT_EQ(alphaAtCentre(false, false, false), 0.0f);
    EXPECT_NEAR(alphaAtCentre(false, true, false), 0.1f, 0.01f);
    EXPECT_NEAR(alphaAtCentre(true, false, false), 0.4f, 0.01f);

    // 0.4 green, then two white washes of 0.1 each
    const auto stacked = 1.0f - 0.6f * 0.9f * 0.9f;
    // The transparencies multiply: 0.6 * 0.9 * 0.9 = 0.486, so the alpha is 0.514. Adding the
    // three would give 0.6, well outside the tolerance.
    EXPECT_NEAR(alphaAtCentre(true, true, true), stacked, 0.01f);
}

TEST(RuPropertyPanelLookAndFeelTest, SectionHeaderAndColoursOfThePanel)
{
    RuPropertyPanelLookAndFeel laf;

    struct Case
    {
        int colourId;
        juce::uint32 argb;
    };

    // The highlighted menu item swaps the background and text colours of the normal one.
    const Case colours[] = {
        {juce::PopupMenu::backgroundColourId, 0xFF333333},
        {juce::PopupMenu::textColourId, 0xFF999999},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFF999999},
        {juce::PopupMenu::highlightedTextColourId, 0xFF333333},
        {juce::PopupMenu::headerTextColourId, 0xFF999999},
        {juce::TextEditor::focusedOutlineColourId, 0xFF90FFB1},
    };

    for (const auto& c : colours)
        EXPECT_EQ(laf.findColour(c.colourId).getARGB(), c.argb) << c.colourId;

    // Alpha is stored in 8 bits, so one half cannot be met exactly.
    EXPECT_NEAR(laf.findColour(juce::TextEditor::highlightColourId).getFloatAlpha(), 0.5f, 0.01f);

    // the header is an opaque dark bar, also right of its title
    juce::Image img(juce::Image::ARGB, 300, 30, true);
    {
        juce::Graphics g(img);
        laf.drawPropertyPanelSectionHeader(g, "Other Settings", true, 300, 30);
    }

    const auto px = img.getPixelAt(290, 15);
    EXPECT_EQ(px.getAlpha(), 255);
    EXPECT_LT(px.getBrightness(), 0.15f);
}

} // namespace
} // namespace runa

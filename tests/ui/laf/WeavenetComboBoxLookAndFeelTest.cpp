/*
 * Renders combo boxes through component snapshots and checks the fill, the corners and the arrow
 * at chosen pixels. The node background is also painted directly, without a component. The look is
 * created before the box that uses it and detached again before the test ends.
 */
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(WeavenetComboBoxLookAndFeelTest, DrawsARoundedBoxWithADownArrow)
{
    WeavenetComboBoxLookAndFeel laf;
    juce::ComboBox box;
    box.setLookAndFeel(&laf);
    box.setColour(juce::ComboBox::textColourId, juce::Colours::white);
    box.addItem("Bow", 1);
    box.setBounds(0, 0, 120, 24);

    const auto img = box.createComponentSnapshot(box.getLocalBounds());
    writePicture(img, "weavenet_combo_box.png");

    EXPECT_EQ(img.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ(img.getPixelAt(60, 12), juce::Colour(0xFF262626));
    // the arrow fills the top of its 8 x 8 square at the right and narrows downwards
    EXPECT_GT(img.getPixelAt(108, 9).getBrightness(), 0.8f);
    // This point is inside the arrow's square but beside its narrowing tip, so the dark fill
    // shows.
    EXPECT_LT(img.getPixelAt(104, 15).getBrightness(), 0.3f);

    // The method returns a new label that the caller has to delete. Its text colour is a fixed
    // grey, not the white set on the box.
    std::unique_ptr<juce::Label> label(laf.createComboBoxTextBox(box));
    EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colour(0xFFAAAAAA));
    box.setLookAndFeel(nullptr);
}

TEST(WeavenetComboBoxLookAndFeelTest, PlainNodeBackgroundFillsItsCorners)
{
    juce::Image img(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(img);
        WeavenetComboBoxLookAndFeel::drawNodeBackground(g, {0.0f, 0.0f, 40.0f, 20.0f}, false);
    }

    // With rounding off the corner is opaque, where the rounded box above leaves alpha 0.
    EXPECT_EQ(img.getPixelAt(0, 0), juce::Colour(0xFF060609));
    EXPECT_EQ(img.getPixelAt(20, 10), juce::Colour(0xFF262626));
}

TEST(WeavenetComboBoxLookAndFeelTest, ArrowFillsTheSquareAtTheRightOfAHundredPixelBox)
{
    WeavenetComboBoxLookAndFeel laf;
    juce::ComboBox box;
    box.setLookAndFeel(&laf);
    box.setColour(juce::ComboBox::textColourId, juce::Colours::white);
    box.setBounds(0, 0, 100, 24);
    const auto img = box.createComponentSnapshot(box.getLocalBounds());
    box.setLookAndFeel(nullptr);

    // the triangle (84, 8), (92, 8), (88, 16)
    const struct
    {
        int x, y;
        bool lit;
    } cases[] = {{85, 9, true},  {88, 9, true},  {90, 9, true},   {88, 13, true}, {82, 9, false},
                 {94, 9, false}, {88, 6, false}, {88, 18, false}, {85, 14, false}};

    // The point (85, 14) tells a triangle from a filled square: at y 14 the slanted left side has
    // moved from x 84 to 87. The other dark points lie left, right, above and below the arrow.
    for (const auto& c : cases)
        EXPECT_EQ(img.getPixelAt(c.x, c.y).getBrightness() > 0.6f, c.lit) << c.x << ", " << c.y;
}

} // namespace
} // namespace runa

/*
 * Checks the alpha rule for button backgrounds and the image chosen for a check box. The alpha
 * comes from a static function and is tested as a plain table, while the check box is painted into
 * a transparent image so that any alpha found there was drawn by the look.
 */
#include "ui/laf/BlackTextButtonLookAndFeel.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(BlackTextButtonLookAndFeelTest, BackgroundAlphaFollowsTheButtonState)
{
    struct Case
    {
        bool enabled, over, down;
        float expected;
    };

    // An enabled button starts at 0.2 and gains 0.1 each for hovering and pressing, so both
    // together give 0.4.
    const Case cases[] = {
        {true, false, false, 0.2f},
        {true, true, false, 0.3f},
        {true, false, true, 0.3f},
        {true, true, true, 0.4f},
        // the disabled rule wins over pressed and hovered
        {false, true, true, 0.1f},
        {false, false, false, 0.1f},
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(BlackTextButtonLookAndFeel::getBackgroundAlpha(c.enabled, c.over, c.down), c.expected)
            << c.enabled << c.over << c.down;
}

TEST(BlackTextButtonLookAndFeelTest, CheckBoxDrawsTheImageOfItsState)
{
    BlackTextButtonLookAndFeel laf;
    ASSERT_EQ(laf.getTickedImage().getWidth(), 18);
    ASSERT_EQ(laf.getUntickedImage().getHeight(), 18);

    juce::ToggleButton b("A long label that has to wrap over several lines inside the check box area");
    b.setSize(120, 60);

    auto draw = [&](bool on)
    {
        b.setToggleState(on, juce::dontSendNotification);
        juce::Image img(juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        juce::Graphics g(img);
        laf.drawToggleButton(g, b, false, false);
        return img;
    };

    const auto ticked = draw(true);
    const auto empty = draw(false);

    // the box is drawn at (0, 3): its centre holds the tick only when on
    EXPECT_GT(ticked.getPixelAt(8, 12).getAlpha(), 0);
    // With the image at (0, 3), pixel (8, 12) is (8, 9) inside the 18 x 18 picture.
    EXPECT_EQ(empty.getPixelAt(8, 12).getAlpha(), 0);
    // the outline is there in both
    EXPECT_GT(empty.getPixelAt(1, 10).getAlpha(), 0);
}

} // namespace
} // namespace runa

/*
 * Exercises a two-state icon button by painting it into a black image and reading how strongly its
 * shape covers the centre or a top row. Colours and shapes are changed through the button's public
 * fields and its toggle methods, after which drawnAlpha shows what really reached the screen.
 * Clicks are triggered asynchronously, so the click tests run the message loop before they look at
 * the listener's count.
 */
#include "ui/laf/RunaShapeButton.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Names other than these two give an empty path, which the unknown icon test relies on. The
// proportions differ on purpose: 10 x 10 against 20 x 2.
struct TwoIcons : public PathFactory
{
    juce::Path createPath(const juce::String& name) override
    {
        juce::Path p;

        if (name == "square")
            p.addRectangle(0.0f, 0.0f, 10.0f, 10.0f);
        else if (name == "wide")
            p.addRectangle(0.0f, 0.0f, 20.0f, 2.0f);

        return p;
    }
};

struct Clicks : public juce::Button::Listener
{
    void buttonClicked(juce::Button*) override { ++count; }
    int count = 0;
};

// the alpha of the colour the shape is filled with: green over black, every icon colour here has full green
float drawnAlpha(RunaShapeButton& b, bool over, bool down)
{
    // The cleared RGB image is black, so a fill with full green leaves its alpha as the green
    // value. The centre is covered by the square as well as by the wide bar.
    juce::Image img(juce::Image::RGB, b.getWidth(), b.getHeight(), true);
    {
        juce::Graphics g(img);
        b.paintButton(g, over, down);
    }
    return img.getPixelAt(b.getWidth() / 2, b.getHeight() / 2).getFloatGreen();
}

TEST(RunaShapeButtonTest, ColoursFollowTheToggleState)
{
    struct Case
    {
        bool on;
        juce::Colour colour;
        float normal, over, down;
    };

    // While off, the colour's own alpha is scaled: 0.5 * 0.5 = 0.25 normal and 0.5 * 0.8 = 0.4
    // hovered. While on, the normal look has alpha 0.8 whatever the colour's alpha, and the other
    // two keep the colour's own 0.5.
    const Case cases[] = {
        {false, juce::Colours::white, 0.5f, 0.8f, 1.0f},
        {false, juce::Colours::white.withAlpha(0.5f), 0.25f, 0.4f, 0.5f},
        {true, juce::Colour(0xff90ffb1).withAlpha(0.5f), 0.8f, 0.5f, 0.5f},
    };

    TwoIcons icons;

    for (const auto& c : cases)
    {
        RunaShapeButton b("square", nullptr, icons);
        b.setSize(40, 40);
        (c.on ? b.onColour : b.offColour) = c.colour;
        // Forced, because a new button is already off and the changed offColour would otherwise
        // not be taken over.
        b.setToggleStateAndUpdateIcon(c.on, true);

        EXPECT_NEAR(drawnAlpha(b, false, false), c.normal, 0.01f) << c.on << c.colour.toString();
        EXPECT_NEAR(drawnAlpha(b, true, false), c.over, 0.01f) << c.on << c.colour.toString();
        EXPECT_NEAR(drawnAlpha(b, false, true), c.down, 0.01f) << c.on << c.colour.toString();
    }
}

TEST(RunaShapeButtonTest, OffIconIsDrawnWhileOff)
{
    TwoIcons icons;
    // Without a fourth argument the same shape serves both states.
    RunaShapeButton both("square", nullptr, icons);
    RunaShapeButton twoShapes("square", nullptr, icons, "wide");

    // the wide bar leaves the top rows free, the square fills them
    auto topRowDrawn = [](RunaShapeButton& b)
    {
        b.setSize(40, 40);
        juce::Image img(juce::Image::RGB, 40, 40, true);
        juce::Graphics g(img);
        b.paintButton(g, false, false);
        // Kept in proportion, the wide bar is at most 4 high in a 40 pixel button, far from row 4
        // when centred.
        return img.getPixelAt(20, 4).getFloatGreen() > 0.0f;
    };

    EXPECT_TRUE(topRowDrawn(both));
    EXPECT_FALSE(topRowDrawn(twoShapes));

    twoShapes.toggle();
    EXPECT_TRUE(twoShapes.getToggleState());
    EXPECT_TRUE(topRowDrawn(twoShapes));

    both.toggle();
    EXPECT_TRUE(topRowDrawn(both));
}

TEST(RunaShapeButtonTest, StateChangesInCodeNotifyNobody)
{
    TwoIcons icons;
    Clicks clicks;
    RunaShapeButton b("square", &clicks, icons, "wide");
    b.setSize(40, 40);

    b.setToggleStateAndUpdateIcon(true);
    EXPECT_TRUE(b.getToggleState());

    // an unchanged state is not redrawn unless forced
    b.onColour = juce::Colours::white.withAlpha(0.0f);
    b.setToggleStateAndUpdateIcon(true);
    // Probed as hovered, because the normal look replaces the alpha with 0.8 and would hide the
    // change of onColour.
    EXPECT_NEAR(drawnAlpha(b, true, false), 1.0f, 0.01f);
    b.setToggleStateAndUpdateIcon(true, true);
    EXPECT_NEAR(drawnAlpha(b, true, false), 0.0f, 0.01f);

    b.toggle();
    EXPECT_FALSE(b.getToggleState());
    EXPECT_EQ(clicks.count, 0);
}

TEST(RunaShapeButtonTest, ToggleModeFlipsAndRedrawsOnClick)
{
    TwoIcons icons;
    Clicks clicks;
    RunaShapeButton b("square", &clicks, icons, "wide");
    b.setSize(40, 40);
    b.onColour = juce::Colours::white;

    b.setToggleModeWithColourChange(true);
    b.triggerClick();
    // triggerClick only posts a message; the click arrives while this loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    EXPECT_EQ(clicks.count, 1);
    EXPECT_TRUE(b.getToggleState());
    // the self-listener set the on colours: normal is the on colour at 0.8
    EXPECT_NEAR(drawnAlpha(b, false, false), 0.8f, 0.01f);

    // With toggle mode off a click still reaches the listener but leaves the state as it was.
    b.setToggleModeWithColourChange(false);
    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    EXPECT_EQ(clicks.count, 2);
    EXPECT_TRUE(b.getToggleState());
}

TEST(RunaShapeButtonTest, UnknownIconDrawsNothingButStillClicks)
{
    TwoIcons icons;
    Clicks clicks;
    RunaShapeButton b("nothing", &clicks, icons);
    b.setSize(40, 40);
    // An empty shape has no area to scale or fill, yet painting and clicking must still work.
    EXPECT_TRUE(b.onShape.isEmpty());
    EXPECT_FLOAT_EQ(drawnAlpha(b, false, false), 0.0f);

    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(clicks.count, 1);
}

} // namespace
} // namespace runa

/*
 * Checks when a tooltip label appears, stays and goes as the mouse crosses areas of a client
 * component. The fixture passes mouse moves straight to the TooltipWithArea, which asks the client
 * for data and acts after a delay, so the tests must run the message loop before they look at
 * getDisplay. The label becomes a child of the parent component, while the client gives its
 * position in its own coordinates. One test needs a real window and pointer, and the last paints a
 * label by itself into an image.
 */
#include "editors/code/TooltipWithArea.h"

#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

namespace mcl
{
namespace
{

/** Area "A" left of x 100, area "B" right of it, no tooltip below y 80. */
struct AreaClient : public juce::Component, public TooltipWithArea::Client
{
    // The first field is the id of the area and decides whether the mouse is still in the same
    // one. Default data means no tooltip here. With sameEverywhere the id is fixed while the
    // position follows the mouse, which separates the two.
    TooltipWithArea::Data getTooltip(juce::Point<float> p) override
    {
        ++asked;

        if (sameEverywhere)
            return {"same", p.toInt(), "the same everywhere", {}};

        if (p.y > 80)
            return {};

        const bool a = p.x < 100;
        return {a ? "A" : "B", {a ? 10 : 110, 50}, a ? "alpha" : "beta", {}};
    }

    bool sameEverywhere = false;
    int asked = 0;
};

class TooltipWithAreaTest : public ::testing::Test
{
protected:
    // The client is offset by (20, 10) within the parent, so a position left in client coordinates
    // would show up as a wrong label position.
    TooltipWithAreaTest()
    {
        parent.setSize(300, 200);
        parent.addAndMakeVisible(client);
        client.setBounds(20, 10, 240, 120);
        client.addMouseListener(&tooltip, true);
    }

    // Takes client coordinates and calls the handler directly; the real pointer does not move.
    void moveTo(float x, float y) { tooltip.mouseMove(runa::editor_test::mouseAt(client, {x, y})); }

    /** Runs the message loop until a label shows or the time is up; the milliseconds it took. */
    double waitForLabel(int limitMs = 2000)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        // Runs the loop in short slices, since the timer cannot fire otherwise. It also ends at
        // the time limit without a label, so callers still have to check getDisplay.
        while (tooltip.getDisplay() == nullptr && juce::Time::getMillisecondCounterHiRes() - start < limitMs)
            runa::editor_test::runMessageLoop(10);

        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    juce::Component parent;
    AreaClient client;
    // Declared after parent because it is built from it; members are destroyed in reverse order,
    // so it also goes first.
    TooltipWithArea tooltip{parent};
};

TEST_F(TooltipWithAreaTest, AThenBWithinTheDelayShowsOnlyB)
{
    const auto movedToA = juce::Time::getMillisecondCounterHiRes();
    moveTo(30, 20);
    runa::editor_test::runMessageLoop(250);
    EXPECT_EQ(tooltip.getDisplay(), nullptr);

    const auto movedToB = juce::Time::getMillisecondCounterHiRes();
    moveTo(150, 20);
    waitForLabel();
    const auto shownAfter = juce::Time::getMillisecondCounterHiRes() - movedToB;

    // the timer restarted with B: A's countdown would have shown it within
    // 150 ms; the toolkit's timers fire early by the time their thread slept
    // before the start (100 ms and more under load)
    if (movedToB - movedToA < TooltipWithArea::delayMilliseconds)
    {
        // After 250 ms in A, a countdown that was not restarted has at most 150 ms left. Half of
        // the 400 ms delay is 200 ms, which tells the two apart and still allows for early timers.
        EXPECT_GE(shownAfter, TooltipWithArea::delayMilliseconds / 2);
    }

    ASSERT_NE(tooltip.getDisplay(), nullptr);
    EXPECT_EQ(tooltip.getDisplay()->getData().text, "beta");
    EXPECT_EQ(tooltip.getDisplay()->getParentComponent(), &parent);
    EXPECT_EQ(tooltip.getDisplay()->getPosition(), juce::Point<int>(20 + 110, 10 + 50)) << "in the parent";

    // leaving every area removes the label after the delay
    moveTo(150, 100);
    // Removal waits for the delay too, so the label is still there directly after the move.
    EXPECT_NE(tooltip.getDisplay(), nullptr);
    runa::editor_test::runMessageLoop(TooltipWithArea::delayMilliseconds + 150);
    EXPECT_EQ(tooltip.getDisplay(), nullptr);
    // The client is the one child left, which shows that the label was taken out of the parent and
    // not just hidden.
    EXPECT_EQ(parent.getNumChildComponents(), 1);
}

TEST_F(TooltipWithAreaTest, OneIdShowsOneLabelThatNeverMoves)
{
    client.sameEverywhere = true;
    moveTo(30, 20);
    waitForLabel();
    auto* shown = tooltip.getDisplay();
    ASSERT_NE(shown, nullptr);
    const auto where = shown->getPosition();

    // The client returns a new position for each of these moves, but the id stays "same", so
    // neither a new label nor a new position may result.
    for (float x : {60.0f, 120.0f, 200.0f})
        moveTo(x, 40);

    runa::editor_test::runMessageLoop(TooltipWithArea::delayMilliseconds + 100);
    EXPECT_EQ(tooltip.getDisplay(), shown);
    EXPECT_EQ(shown->getPosition(), where);
}

TEST_F(TooltipWithAreaTest, LabelUnderTheMouseStaysWhateverTheId)
{
    // isMouseOver depends on the real pointer, so this test needs the parent as a window on the
    // desktop.
    parent.addToDesktop(0);
    parent.setTopLeftPosition(100, 100);
    parent.setVisible(true);

    // the window server maps the window a little later
    runa::editor_test::runMessageLoop(300);

    moveTo(30, 20);
    waitForLabel();
    auto* shown = tooltip.getDisplay();
    ASSERT_NE(shown, nullptr);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = shown->getScreenBounds().getCentre().toFloat();

    // Tries for about a second at most. The small sideways shift of 0 to 2 pixels makes each step
    // a change of position.
    for (int i = 0; i < 100 && !shown->isMouseOver(true); ++i)
    {
        mouse.setScreenPosition(centre + juce::Point<float>((float)(i % 3), 0.0f));
        runa::editor_test::runMessageLoop(10);
    }

    if (!shown->isMouseOver(true))
        GTEST_SKIP() << "the display does not move its pointer";

    // The tooltip is told that the mouse is in area B while the pointer rests on the label; the
    // label for A has to win.
    moveTo(150, 20);
    runa::editor_test::runMessageLoop(TooltipWithArea::delayMilliseconds + 150);
    EXPECT_EQ(tooltip.getDisplay(), shown);
    EXPECT_EQ(shown->getData().text, "alpha");

    mouse.setScreenPosition({5.0f, 5.0f});
    parent.removeFromDesktop();
}

TEST_F(TooltipWithAreaTest, LabelIsTheTextOnWhiteWithAnOutline)
{
    TooltipWithArea::Display label({"x", {}, "hello", {}});
    const juce::Font font(14.0f);
    EXPECT_EQ(label.getWidth(), juce::roundToInt(font.getStringWidthFloat("hello") + 20.0f));
    EXPECT_EQ(label.getHeight(), 24);

    // The image starts out transparent, so the alpha values read below come from the label's own
    // painting.
    juce::Image img(juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    {
        juce::Graphics g(img);
        label.paintEntireComponent(g, false);
    }

    EXPECT_EQ(img.getPixelAt(0, 10).getRed(), 0) << "a black outline";
    EXPECT_EQ(img.getPixelAt(0, 10).getAlpha(), 255);
    // This pixel lies inside the outline and left of the text, so it shows the background: white
    // at 85 percent opacity.
    EXPECT_NEAR(img.getPixelAt(3, 3).getFloatAlpha(), 0.85f, 0.01f);
    EXPECT_GE(img.getPixelAt(3, 3).getRed(), 250);
}

} // namespace
} // namespace mcl

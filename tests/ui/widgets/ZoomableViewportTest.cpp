/*
 * Drives a zoomable viewport without a window: synthetic mouse events, direct scroll bar moves and
 * hand-called timer ticks go in, and content position, zoom and popup layout are read back. The
 * scroll bars hold the pan position, so most tests move or read a bar and then look at where the
 * content lies. Centring and content swaps finish on the message queue, which is why viewports are
 * built through a helper that pumps the loop before anything is measured. Contents and popup
 * editors are created with new and handed over, and the tests watch their deletion through safe
 * pointers.
 */
#include "ui/widgets/ZoomableViewport.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace runa
{
namespace
{

// The position is in c's own coordinates and also serves as the mouse-down position. An event made
// here therefore reports no drag distance of its own, and a drag must be measured against an
// earlier mouseDown call.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, p, now, 1, false);
}

// The braces zero the remaining fields, so the event is neither reversed, smooth nor inertial.
juce::MouseWheelDetails wheel(float dx, float dy)
{
    juce::MouseWheelDetails w{};
    w.deltaX = dx;
    w.deltaY = dy;
    return w;
}

/** A fixed-size content with one child that reports drags. */
struct Canvas : public juce::Component
{
    Canvas(int w, int h)
    {
        setSize(w, h);
        addAndMakeVisible(knob);
        knob.setBounds(0, 0, 10, 10);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff3a6ea5));
        g.setColour(juce::Colours::orange);

        // The stripes, 50 pixels apart, give the popup picture test sharp edges on which a blur
        // can be measured.
        for (int x = 0; x < getWidth(); x += 50)
            g.drawVerticalLine(x, 0.0f, (float)getHeight());
    }

    juce::Component knob;
};

struct CountingListener : public ZoomableViewport::ZoomListener
{
    void zoomChanged(float z) override
    {
        ++calls;
        last = z;
    }

    int calls = 0;
    float last = 0.0f;
};

// Runs the real message loop for the given time, so queued callbacks and timers fire. Tests that
// call timerCallback() themselves avoid it between ticks, as extra ticks would spoil their counts.
void pumpFor(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** A viewport of the given size, laid out and centred on its content. */
std::unique_ptr<ZoomableViewport> makeViewport(int w, int h, int contentW, int contentH)
{
    // The viewport takes over the canvas. The short pump below lets the queued centring run;
    // without it the content would still sit at (0, 0).
    auto vp = std::make_unique<ZoomableViewport>(new Canvas(contentW, contentH));
    vp->setSize(w, h);
    pumpFor(20);
    return vp;
}

TEST(ZoomableViewportTest, ScrollBarsFollowTheQuarterViewModel)
{
    struct Case
    {
        int contentW, contentH;
        // The bar's range start, its visible size and its upper limit. The limit is 1 plus the
        // visible size, and since JUCE keeps the whole visible range below the limit, the start
        // can reach exactly 1.
        double start, visible, limit;
    };

    {
        // the first layout centres the content later, through the message queue
        ZoomableViewport vp(new Canvas(200, 100));
        vp.setSize(600, 400);
        EXPECT_EQ(vp.getContentComponent()->getPosition(), juce::Point<int>());
        pumpFor(20);
        EXPECT_EQ(vp.getContentComponent()->getPosition(), juce::Point<int>(200, 150));
        EXPECT_EQ(vp.getHorizontalScrollBar().getCurrentRange(), juce::Range<double>(0.5, 0.7));
    }

    const Case cases[] = {
        // as large as the view: centred is 0.5, one view of range past it
        {600, 400, 0.5, 1.0, 2.0},
        // ten times larger: the visible part never drops below 0.3
        {6000, 4000, 0.5, 0.3, 1.3},
    };

    for (const auto& c : cases)
    {
        auto vp = makeViewport(600, 400, c.contentW, c.contentH);
        vp->refreshScrollbars();

        for (auto* bar : {&vp->getHorizontalScrollBar(), &vp->getVerticalScrollBar()})
        {
            EXPECT_NEAR(bar->getCurrentRangeStart(), c.start, 1e-9) << c.contentW;
            EXPECT_NEAR(bar->getCurrentRangeSize(), c.visible, 1e-9) << c.contentW;
            EXPECT_NEAR(bar->getMaximumRangeLimit(), c.limit, 1e-9) << c.contentW;
            EXPECT_EQ(bar->getMinimumRangeLimit(), 0.0);
        }

        // A start of 0.5 means centred whatever the content size, so both rows share this
        // expectation.
        EXPECT_EQ(vp->getContentComponent()->getBoundsInParent().getCentre(), juce::Point<int>(300, 200));
    }

    // s = 1 puts the right edge at a quarter of the view, s = 0 the left edge at three quarters
    auto vp = makeViewport(600, 400, 600, 400);
    // The synchronous notification moves the content before the next line reads it. For this size
    // x = 450 - 900 * s, where 900 is the content width plus half the view: s = 1 gives x = -450
    // and a right edge at 150.
    vp->getHorizontalScrollBar().setCurrentRangeStart(1.0, juce::sendNotificationSync);
    EXPECT_EQ(vp->getContentComponent()->getBoundsInParent().getRight(), 150);
    vp->getHorizontalScrollBar().setCurrentRangeStart(0.0, juce::sendNotificationSync);
    EXPECT_EQ(vp->getContentComponent()->getX(), 450);
}

TEST(ZoomableViewportTest, ZoomStaysWithinItsLimitsExceptForPinch)
{
    auto vp = makeViewport(600, 400, 600, 400);
    auto& content = *vp->getContentComponent();
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);

    struct Case
    {
        const char* what;
        float from;
        std::function<void(ZoomableViewport&)> act;
        float expected;
    };

    // Wheel steps multiply or divide by 1.15 and stay within 0.25 and 3. A pinch may go below 0.25
    // but still stops at 3: 2 * 4 = 8 becomes 3. A rectangle takes the smaller of the two ratios,
    // so 300 x 100 in 600 x 400 gives min(2, 4) = 2, while 2 x 2 gives 200 and is cut to 3.
    const Case cases[] = {
        {"ctrl + wheel up", 1.0f,
         [&](ZoomableViewport& v) {
             v.mouseWheelMove(mouseAt(v, {300, 200}, ctrl), wheel(0, 0.5f));
         },
         1.15f},
        {"ctrl + wheel up at the top", 3.0f,
         [&](ZoomableViewport& v) {
             v.mouseWheelMove(mouseAt(v, {300, 200}, ctrl), wheel(0, 0.5f));
         },
         3.0f},
        {"ctrl + still wheel zooms out", 1.0f,
         [&](ZoomableViewport& v) {
             v.mouseWheelMove(mouseAt(v, {300, 200}, ctrl), wheel(0.3f, 0));
         },
         1.0f / 1.15f},
        {"ctrl + wheel down at the bottom", 0.25f,
         [&](ZoomableViewport& v) {
             v.mouseWheelMove(mouseAt(v, {300, 200}, ctrl), wheel(0, -0.5f));
         },
         0.25f},
        {"pinch below a quarter", 0.25f,
         [&](ZoomableViewport& v) {
             v.mouseMagnify(mouseAt(v, {300, 200}), 0.5f);
         },
         0.125f},
        {"pinch above the top", 2.0f,
         [&](ZoomableViewport& v) {
             v.mouseMagnify(mouseAt(v, {300, 200}), 4.0f);
         },
         3.0f},
        {"a bad pinch is ignored", 2.0f,
         [&](ZoomableViewport& v) {
             v.mouseMagnify(mouseAt(v, {300, 200}), std::nanf(""));
         },
         2.0f},
        {"a rectangle larger than the view", 1.0f,
         [&](ZoomableViewport& v) {
             v.zoomToRectangle({0, 0, 6000, 8000});
         },
         0.25f},
        {"a rectangle half the view", 1.0f,
         [&](ZoomableViewport& v) {
             v.zoomToRectangle({100, 100, 300, 100});
         },
         2.0f},
        {"a tiny rectangle", 1.0f,
         [&](ZoomableViewport& v) {
             v.zoomToRectangle({10, 10, 2, 2});
         },
         3.0f},
        {"command zoom in", 1.0f, [&](ZoomableViewport& v) { EXPECT_TRUE(v.changeZoom(true)); }, 1.1f},
    };

    for (const auto& c : cases)
    {
        // The rows share one viewport, so the zoom is set anew before each action and no row
        // depends on the one before it.
        vp->setZoomFactor(c.from, {});
        c.act(*vp);
        EXPECT_NEAR(vp->getZoomFactor(), c.expected, 1e-5) << c.what;
        // The factor must also reach the content's transform, not just the stored value.
        EXPECT_NEAR(content.getTransform().mat00, vp->getZoomFactor(), 1e-5) << c.what;
    }

    // a zoomed rectangle ends up in the middle of the view
    vp->zoomToRectangle({100, 100, 300, 100});
    EXPECT_EQ(vp->getLocalArea(&content, juce::Rectangle<int>(100, 100, 300, 100)).getCentre(),
              juce::Point<int>(300, 200));
}

TEST(ZoomableViewportTest, ListenersAreToldOnceAndOnlyWhileTheyLive)
{
    auto vp = makeViewport(600, 400, 600, 400);
    CountingListener kept;
    auto gone = std::make_unique<CountingListener>();
    vp->addZoomListener(&kept);
    // Adding the same listener twice must register it once; otherwise the first zoom would count
    // two calls.
    vp->addZoomListener(&kept);
    vp->addZoomListener(gone.get());

    EXPECT_TRUE(vp->changeZoom(true));
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(gone->calls, 1);
    EXPECT_NEAR(kept.last, 1.1f, 1e-6);

    // The listener dies without being removed. The next zoom must skip it, so the viewport may not
    // keep a plain pointer that it calls unchecked.
    gone = nullptr;
    vp->setZoomFactor(3.0f, {});
    EXPECT_EQ(kept.calls, 2);

    // at the top a command zoom changes nothing and tells nobody
    EXPECT_FALSE(vp->changeZoom(true));
    EXPECT_EQ(kept.calls, 2);

    vp->removeZoomListener(&kept);
    // This zoom out does change the factor from 3, so the unchanged count shows that the removal
    // worked.
    vp->changeZoom(false);
    EXPECT_EQ(kept.calls, 2);
}

TEST(ZoomableViewportTest, WheelScrollsAndDragPans)
{
    auto vp = makeViewport(600, 400, 600, 400);
    auto& h = vp->getHorizontalScrollBar();
    auto& v = vp->getVerticalScrollBar();
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);

    // at zoom 4 the wheel step is 0.1 / 2
    vp->setZoomFactor(4.0f, {});
    // The top has to be raised from 3 before the call below, so that the zoom of 4 lies within the
    // limits.
    vp->setMaxZoomFactor(4.0f);
    vp->setZoomFactor(4.0f, {});
    h.setCurrentRangeStart(0.5, juce::sendNotificationSync);
    v.setCurrentRangeStart(0.5, juce::sendNotificationSync);
    // The step is 0.05 per unit of wheel: 0.2 moves the horizontal bar by 0.01 and -0.4 the
    // vertical one by 0.02. A positive delta lowers the range start.
    vp->mouseWheelMove(mouseAt(*vp, {300, 200}), wheel(0.2f, -0.4f));
    EXPECT_NEAR(h.getCurrentRangeStart(), 0.5 - 0.01, 1e-6);
    EXPECT_NEAR(v.getCurrentRangeStart(), 0.5 + 0.02, 1e-6);

    // with shift the vertical wheel moves only the horizontal bar
    vp->mouseWheelMove(mouseAt(*vp, {300, 200}, shift), wheel(0.0f, 0.4f));
    EXPECT_NEAR(h.getCurrentRangeStart(), 0.49 - 0.02, 1e-6);
    EXPECT_NEAR(v.getCurrentRangeStart(), 0.52, 1e-6);

    // Turns off plain wheel scrolling. The delta below would otherwise move the vertical bar by
    // 0.02.
    vp->setMouseWheelScrollEnabled(false);
    vp->mouseWheelMove(mouseAt(*vp, {300, 200}), wheel(0.2f, 0.4f));
    EXPECT_NEAR(v.getCurrentRangeStart(), 0.52, 1e-6);

    // a drag of 90 pixels in a 600 view with a 600 content is 0.1 of the range
    vp->setZoomFactor(1.0f, {});
    vp->refreshScrollbars();
    const double start = 0.5;
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const auto middle = juce::ModifierKeys(juce::ModifierKeys::middleButtonModifier);

    struct Case
    {
        bool dragScroll;
        juce::ModifierKeys mods;
        double moved;
    };

    // Dragging to the right lowers the start by 90 / 900 = 0.1, 900 being the content width plus
    // half the view. The left button pans only with drag scrolling on, while the middle button
    // pans even with it off.
    for (const auto& c : {Case{true, left, -0.1}, Case{false, left, 0.0}, Case{false, middle, -0.1}})
    {
        vp->setDragScrollEnabled(c.dragScroll);
        h.setCurrentRangeStart(start, juce::sendNotificationSync);
        // Read again in each pass, because the vertical bar is not reset. The drag is purely
        // horizontal and must leave it untouched.
        const double vStart = v.getCurrentRangeStart();
        vp->mouseDown(mouseAt(*vp, {300, 200}, c.mods));
        vp->mouseDrag(mouseAt(*vp, {390, 200}, c.mods));
        EXPECT_NEAR(h.getCurrentRangeStart(), start + c.moved, 1e-9) << c.dragScroll;
        EXPECT_EQ(v.getCurrentRangeStart(), vStart);
        // Ends the drag, so that the next pass starts afresh and the cursor is back to normal
        // after the loop.
        vp->mouseUp(mouseAt(*vp, {390, 200}, c.mods));
    }

    EXPECT_EQ(vp->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST(ZoomableViewportTest, WheelZoomKeepsThePointUnderTheMouse)
{
    auto vp = makeViewport(600, 400, 600, 400);
    auto& content = *vp->getContentComponent();
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);

    // the mouse rests over content point (150, 100), at (150, 100) of the view
    vp->getMouseWatcher().mouseMove(mouseAt(content, {150.0f, 100.0f}));

    for (int i = 0; i < 4; ++i)
    {
        vp->mouseWheelMove(mouseAt(*vp, {150, 100}, ctrl), wheel(0, 1.0f));
        auto p = vp->getLocalPoint(&content, juce::Point<float>(150.0f, 100.0f));
        EXPECT_NEAR(p.x, 150.0f, 4.0f) << i;
        EXPECT_NEAR(p.y, 100.0f, 4.0f) << i;
    }

    // Four steps of 1.15 multiply to about 1.749.
    EXPECT_GT(vp->getZoomFactor(), 1.7f);

    // a command zoom after centring keeps the centre in the middle
    vp->centreContent();
    vp->changeZoom(true);
    // The point (300, 200) is the middle of the 600 x 400 content and should still lie at the
    // middle of the view.
    auto c = vp->getLocalPoint(&content, juce::Point<float>(300.0f, 200.0f));
    EXPECT_NEAR(c.x, 300.0f, 2.0f);
    EXPECT_NEAR(c.y, 200.0f, 2.0f);
}

TEST(ZoomableViewportTest, DragScrollStartsOnlyAfterTheInnerAreaWasEntered)
{
    auto vp = makeViewport(600, 400, 1200, 800);
    auto& knob = dynamic_cast<Canvas*>(vp->getContentComponent())->knob;
    auto& t = vp->getDragScrollTimer();

    // the event positions are in the knob's coordinates
    auto dragTo = [&](float x, float y, bool up = false)
    { ZoomableViewport::checkDragScroll(mouseAt(knob, knob.getLocalPoint(vp.get(), juce::Point<float>(x, y))), up); };

    // the inner area of 600 x 400 is shrunk by 66 on each side: 66..534, 66..334
    dragTo(590, 200);
    // The drag began outside the inner area and has not entered it yet, so the distance 590 - 534
    // = 56 is recorded but nothing scrolls. This keeps a drag that starts near the edge from
    // scrolling at once.
    EXPECT_FALSE(t.isTimerRunning());
    EXPECT_EQ(t.dx, 56);
    EXPECT_TRUE(vp->isDragScrolling());

    dragTo(300, 200);
    EXPECT_TRUE(t.wasInside);
    EXPECT_FALSE(t.isTimerRunning());

    // Right of the inner area by 558 - 534 = 24 and above it by 66 - 40 = 26, hence the negative
    // dy. The area was entered before, so the timer starts.
    dragTo(558, 40);
    EXPECT_TRUE(t.isTimerRunning());
    EXPECT_EQ(t.dx, 24);
    EXPECT_EQ(t.dy, -26);

    auto& h = vp->getHorizontalScrollBar();
    const double before = h.getCurrentRangeStart();
    t.timerCallback();
    // The distance is taken relative to a fifth of the view: 24 / 120 = 0.2 across and 26 / 80
    // down. The speed comes to about 0.0377, and one tick moves the bar by 0.03 times that.
    const double vx = 0.26 * std::pow(0.2, 1.2);
    EXPECT_NEAR(t.vx, vx, 1e-12);
    EXPECT_NEAR(t.vy, -0.26 * std::pow(26.0 / 80.0, 1.2), 1e-12);
    EXPECT_NEAR(h.getCurrentRangeStart(), before + 0.03 * vx, 1e-12);

    // back inside while still fast enough: it glides on; slow: it stops
    dragTo(300, 200);
    EXPECT_TRUE(t.isTimerRunning());
    // Sets a low speed by hand instead of waiting for it to decay. The next drag event inside the
    // area then stops the timer.
    t.vx = t.vy = 0.004;
    dragTo(301, 200);
    EXPECT_FALSE(t.isTimerRunning());

    dragTo(580, 200);
    EXPECT_TRUE(t.isTimerRunning());
    // Releasing the button stops at once, whatever the speed, and clears wasInside, so the next
    // drag has to enter the inner area again.
    dragTo(580, 200, true);
    EXPECT_FALSE(t.isTimerRunning());
    EXPECT_FALSE(t.wasInside);
    EXPECT_EQ(t.vx, 0.0);
    EXPECT_FALSE(vp->isDragScrolling());

    // the speeds run on a message loop too
    dragTo(300, 200);
    dragTo(598, 200);
    pumpFor(200);
    EXPECT_GT(h.getCurrentRangeStart(), before + 0.03 * vx);
    dragTo(598, 200, true);
}

TEST(ZoomableViewportTest, ScrollToRectangleSkipsVisibleAreasAndGlidesExactly)
{
    auto vp = makeViewport(600, 400, 1200, 800);
    auto& h = vp->getHorizontalScrollBar();
    auto& v = vp->getVerticalScrollBar();
    const double h0 = h.getCurrentRangeStart(), v0 = v.getCurrentRangeStart();

    // The 1200 x 800 content is centred at (-300, -200), so this rectangle shows at (200, 100) and
    // is fully visible. With the second argument true the bars must not move.
    vp->scrollToRectangle({500, 300, 100, 100}, true, false);
    EXPECT_EQ(h.getCurrentRangeStart(), h0);
    EXPECT_EQ(v.getCurrentRangeStart(), v0);

    // This rectangle shows at (600, 400), just past the view's corner. Centring it puts the
    // content at (-650, -450), which is a start of 1100 / 1500 horizontally and 0.75 vertically.
    vp->scrollToRectangle({900, 600, 100, 100}, false, false);
    const double hx = h.getCurrentRangeStart(), vy = v.getCurrentRangeStart();
    EXPECT_NE(hx, h0);
    EXPECT_EQ(vp->getLocalArea(vp->getContentComponent(), juce::Rectangle<int>(900, 600, 100, 100)).getCentre(),
              juce::Point<int>(300, 200));

    h.setCurrentRangeStart(h0, juce::sendNotificationSync);
    v.setCurrentRangeStart(v0, juce::sendNotificationSync);
    // The same target as a glide, after the bars were put back. The loop is not pumped here, so
    // just the ticks called below count.
    vp->scrollToRectangle({900, 600, 100, 100}, false, true);
    auto& t = vp->getDragScrollTimer();
    EXPECT_TRUE(t.isTimerRunning());

    for (int i = 0; i < 30; ++i)
        t.timerCallback();

    EXPECT_NE(h.getCurrentRangeStart(), hx);
    // The thirty-first tick lands on the target. The comparison is exact because the glide has to
    // end on the very value of the direct jump, without rounding left over from its steps. A step
    // of -1 marks that no glide is running.
    t.timerCallback();
    EXPECT_EQ(h.getCurrentRangeStart(), hx);
    EXPECT_EQ(v.getCurrentRangeStart(), vy);
    EXPECT_EQ(t.step, -1);
    EXPECT_FALSE(t.isTimerRunning());
}

TEST(ZoomableViewportTest, SecondNewContentWithinTheSwapReplacesThePendingOne)
{
    auto vp = makeViewport(600, 400, 600, 400);
    float alphaAtSwap = -1.0f;
    int swaps = 0;
    // Called at the moment of the swap, which makes it the place to count swaps and to read the
    // snapshot's alpha before it is cleared.
    vp->contentFunction = [&](juce::Component*)
    {
        ++swaps;
        alphaAtSwap = vp->getSwapAlpha();
    };

    // one swap: the snapshot fades by 0.9 per 30 ms tick, about 0.9^16 after 500 ms
    vp->setNewContent(new Canvas(600, 400), nullptr);
    pumpFor(600);
    EXPECT_EQ(swaps, 1);
    // The bounds are wide, about 0.04 to 0.43 around the expected 0.19, because timer ticks on a
    // real loop do not come at exact intervals.
    EXPECT_GT(alphaAtSwap, std::pow(0.9f, 30.0f));
    EXPECT_LT(alphaAtSwap, std::pow(0.9f, 8.0f));
    swaps = 0;

    // Safe pointers turn null when their component is deleted, so they show what the viewport has
    // destroyed without touching freed memory.
    juce::Component::SafePointer<juce::Component> old(vp->getContentComponent());
    juce::Component::SafePointer<juce::Component> first(new Canvas(300, 200));
    auto* second = new Canvas(600, 400);
    vp->setNewContent(first.getComponent(), nullptr);
    EXPECT_FALSE(old->isVisible());
    // Stays well below the 500 ms of the swap, so the first content is still pending when the
    // second one arrives.
    pumpFor(200);
    vp->setNewContent(second, nullptr);
    // The replaced content was never shown, and the viewport, which owns it, deletes it at once.
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_EQ(vp->getPendingContent(), second);

    // Long enough for the restarted swap and for the fade-in after it, so alpha is back at 1 and
    // the timer has stopped.
    pumpFor(1200);
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(old.getComponent(), nullptr);
    EXPECT_EQ(vp->getContentComponent(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->getAlpha(), 1.0f);
    EXPECT_FALSE(vp->isTimerRunning());
}

TEST(ZoomableViewportTest, NewContentFadesInFromTheSnapshotAlpha)
{
    auto vp = makeViewport(600, 400, 600, 400);
    auto* content = vp->getContentComponent();

    vp->makeSwapSnapshot(1.005f);
    EXPECT_FALSE(content->isVisible());

    for (int i = 0; i < 5; ++i)
        vp->timerCallback();

    EXPECT_NEAR(vp->getSwapAlpha(), std::pow(0.9f, 5.0f), 1e-5);
    // The content appears with the alpha the snapshot had reached, 0.9^5 or about 0.59, so
    // brightness does not jump. The tolerance is coarse because JUCE stores a component's alpha in
    // 8 bits.
    vp->clearSwapSnapshot();
    EXPECT_TRUE(content->isVisible());
    EXPECT_NEAR(content->getAlpha(), std::pow(0.9f, 5.0f), 1e-2);

    vp->timerCallback();
    EXPECT_NEAR(content->getAlpha(), std::pow(0.9f, 5.0f) * 1.2f, 1e-2);

    // Growing by 1.2 per tick from 0.59, the alpha passes 1 on the third tick and is held there.
    // These five ticks after the first one are more than enough.
    for (int i = 0; i < 5; ++i)
        vp->timerCallback();

    EXPECT_EQ(content->getAlpha(), 1.0f);
    EXPECT_FALSE(vp->isTimerRunning());
}

TEST(ZoomableViewportTest, PopupIsScaledWithTheZoomAndCentred)
{
    struct Case
    {
        float zoom;
        int w, h;
        float scale;
    };

    // The scale is zoom^0.7, limited by the room in the view and not taken below 1. At zoom 3 the
    // power gives about 2.16, but a 520 wide holder leaves 950 / 520, about 1.83. A 1520 wide
    // holder would need 0.625 and stays at 1.
    const Case cases[] = {
        {1.0f, 200, 100, 1.0f},
        {2.0f, 200, 100, std::pow(2.0f, 0.7f)},
        // limited by what fits: (1000 - 50) / 520
        {3.0f, 500, 100, 950.0f / 520.0f},
        // larger than the view: not shrunk, centred and overhanging
        {1.0f, 1500, 900, 1.0f},
    };

    for (const auto& c : cases)
    {
        auto vp = makeViewport(1000, 800, 1000, 800);
        vp->setZoomFactor(c.zoom, {});
        auto* editor = new juce::Component("Editor");
        editor->setSize(c.w, c.h);
        vp->setCurrentModalWindow(editor, {10, 20, 30, 40});

        auto* holder = vp->getCurrentModalWindow();
        ASSERT_NE(holder, nullptr);
        // The holder adds 10 pixels left, right and below the editor and 42 above it, so the
        // editor sits at (10, 42).
        EXPECT_EQ(holder->getWidth(), c.w + 20);
        EXPECT_EQ(holder->getHeight(), c.h + 52);
        EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(10, 42, c.w, c.h));
        EXPECT_NEAR(holder->getTransform().mat00, c.scale, 1e-5) << c.zoom;
        auto laidOut = holder->getBoundsInParent();
        EXPECT_NEAR(laidOut.getCentreX(), 500, 1) << c.zoom;
        EXPECT_NEAR(laidOut.getCentreY(), 400, 1) << c.zoom;
        EXPECT_TRUE(vp->getDarkOverlay().isVisible());
        EXPECT_EQ(vp->getCurrentTarget(), juce::Rectangle<int>(10, 20, 30, 40));
        EXPECT_EQ(vp->getDarkOverlay().shadow, laidOut);

        const auto bg = holder->getBackground();
        ASSERT_TRUE(bg.isValid());
        // The background covers just the part of the holder inside the view, at half size. The
        // overhanging 1520 x 952 holder therefore gets a 500 x 400 image.
        const auto area = laidOut.getIntersection(vp->getLocalBounds());
        EXPECT_EQ(bg.getWidth(), area.getWidth() / 2);
        EXPECT_EQ(bg.getHeight(), area.getHeight() / 2);
    }

    auto vp = makeViewport(1000, 800, 1000, 800);
    auto* editor = new juce::Component("Editor");
    editor->setSize(200, 100);
    vp->setCurrentModalWindow(editor, {});
    // The holder is 220 x 152, so it lies at (1000 - 220) / 2 = 390 and (800 - 152) / 2 = 324.
    EXPECT_EQ(vp->getCurrentModalWindow()->getPosition(), juce::Point<int>(390, 324));
}

TEST(ZoomableViewportTest, PopupFollowsItsContentAndClosesFromTheDimmedArea)
{
    auto vp = makeViewport(1000, 800, 1000, 800);

    // closing with nothing open only hides the overlay
    vp->setCurrentModalWindow(nullptr, {});
    EXPECT_FALSE(vp->getDarkOverlay().isVisible());
    EXPECT_EQ(vp->getCurrentModalWindow(), nullptr);

    juce::Component::SafePointer<juce::Component> first(new juce::Component("First"));
    first->setSize(200, 100);
    vp->setCurrentModalWindow(first.getComponent(), {100, 100, 50, 20});
    auto* second = new juce::Component("Second");
    second->setSize(200, 100);
    // Opening a second popup closes the first and deletes its editor.
    vp->setCurrentModalWindow(second, {200, 100, 50, 20});
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_EQ(vp->getCurrentModalWindow()->getContent(), second);

    // Resizing the editor must resize the holder to 420 x 352, centre it again and move the
    // overlay's shadow along.
    second->setSize(400, 300);
    auto* holder = vp->getCurrentModalWindow();
    EXPECT_EQ(holder->getBounds(), juce::Rectangle<int>(290, 224, 420, 352));
    EXPECT_EQ(vp->getDarkOverlay().shadow, holder->getBounds());

    // dragging the holder moves the shadow with it
    holder->mouseDown(mouseAt(*holder, {50, 10}));
    // withNewPosition keeps the mouse-down point of (50, 10), so this event does carry a drag
    // distance, here (30, 20).
    holder->mouseDrag(mouseAt(*holder, {50, 10}).withNewPosition(juce::Point<float>(80, 30)));
    EXPECT_EQ(vp->getDarkOverlay().shadow, holder->getBounds());

    juce::Component::SafePointer<juce::Component> shown(second);
    // A press on the overlay closes the popup: the editor is deleted, the overlay hidden and the
    // target emptied.
    vp->getDarkOverlay().mouseDown(mouseAt(vp->getDarkOverlay(), {5, 5}));
    EXPECT_EQ(vp->getCurrentModalWindow(), nullptr);
    EXPECT_EQ(shown.getComponent(), nullptr);
    EXPECT_FALSE(vp->getDarkOverlay().isVisible());
    EXPECT_EQ(vp->getCurrentTarget(), juce::Rectangle<int>());
}

TEST(ZoomableViewportTest, PopupPictureShowsTheBlurredDimmedView)
{
    auto vp = makeViewport(1000, 800, 1000, 800);
    auto* editor = new juce::Component("Edit Modulation Targets");
    editor->setSize(300, 160);
    vp->setCurrentModalWindow(editor, {120, 500, 200, 40});

    auto img = vp->createComponentSnapshot(vp->getLocalBounds(), true, 1.0f);
    writePicture(img, "zoomable_viewport_popup.png");

    // dimmed view outside, the target tinted, the veil over the blurred stripes inside
    const auto plain = juce::Colour(0xff3a6ea5);
    // At zoom 1 the 320 x 212 holder covers 340..660 by 294..506, so this pixel lies outside it
    // and shows the dimmed canvas.
    const auto dimmed = img.getPixelAt(900, 100);
    EXPECT_LT(dimmed.getBrightness(), plain.getBrightness());
    // Both pixels are in column 130, between two stripes. The first lies in the target and the
    // second below it, so they can differ only by the tint.
    EXPECT_NE(img.getPixelAt(130, 510), img.getPixelAt(130, 560));
    const auto inside = img.getPixelAt(500, 420);
    // A stripe runs at x = 500 and plain canvas lies at 503. Unblurred, their red values would be
    // far apart, 255 against 58 before dimming.
    EXPECT_LT(std::abs(inside.getRed() - img.getPixelAt(503, 420).getRed()), 20);
}

} // namespace
} // namespace runa

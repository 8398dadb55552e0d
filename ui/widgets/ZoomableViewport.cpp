/*
 * Shows one content component that can be scrolled, zoomed, swapped with a fade and covered by a
 * popup. The scroll bars hold the position: wheel, drag and timers move the bars, whose callback
 * places the content. In the other direction, a resize or a new transform of the content
 * recalculates the bars, using the last mouse position to keep the point under the pointer still.
 * Content moves alone are ignored, which stops the two directions from calling each other
 * endlessly. A swap and a popup each add a layer of their own over this.
 */
#include "ui/widgets/ZoomableViewport.h"

#include "frontend/GlobalTypefaces.h"

#include <cmath>

namespace runa
{

namespace zoomable_viewport_cpp
{

// An axis of the scroll model: position s puts the content's leading edge at
// lo + (1 - s)(hi - lo), with lo = view / 4 - content and hi = 3 view / 4.
struct Axis
{
    // Both lengths are in viewport pixels, the content's after zoom. For a view of 800 and a
    // content of 400, lo is -200 and hi is 600: position 0 puts the leading edge at 600, position
    // 1 at -200. A quarter of the view thus still shows content at either end.
    double view, content;

    double lo() const { return 0.25 * view - content; }
    double hi() const { return 0.75 * view; }
    double toScroll(double edge) const
    {
        const double span = hi() - lo();
        // The span is view / 2 + content, so it is 0 only when both are 0; the middle is then
        // returned instead of dividing by zero. In the example above an edge at 200, the centred
        // one, gives 1 - 400 / 800 = 0.5.
        return span > 0.0 ? 1.0 - (edge - lo()) / span : 0.5;
    }

    double toEdge(double s) const { return lo() + (1.0 - s) * (hi() - lo()); }

    // The position that puts content point c (scaled by z) in the middle.
    double centring(int halfView, double z, double c) const { return toScroll(halfView - z * c); }
};

// The component itself counts too, unlike in findParentComponentOfClass, which begins with the
// parent.
ZoomableViewport* findViewport(juce::Component* c)
{
    if (c == nullptr)
        return nullptr;

    if (auto* vp = dynamic_cast<ZoomableViewport*>(c))
        return vp;

    return c->findParentComponentOfClass<ZoomableViewport>();
}

} // namespace zoomable_viewport_cpp

using namespace zoomable_viewport_cpp;

ZoomableViewport::ZoomListener::~ZoomListener() = default;

//==============================================================================

ZoomableViewport::MouseWatcher::MouseWatcher(ZoomableViewport& parent) : viewport(parent)
{
    refreshListener();
}

ZoomableViewport::MouseWatcher::~MouseWatcher()
{
    detach();
}

void ZoomableViewport::MouseWatcher::detach()
{
    // The listener comes off the component it was added to, even if the viewport's content has
    // been replaced since.
    if (auto* c = attached.getComponent())
        c->removeMouseListener(this);

    attached = nullptr;
}

void ZoomableViewport::MouseWatcher::refreshListener()
{
    // Detaching first keeps the watcher on one component at most, however often this is called.
    detach();
    attached = viewport.getContentComponent();

    // Passing true also delivers the events of nested children, which would otherwise hide mouse
    // moves from the watcher.
    if (auto* c = attached.getComponent())
        c->addMouseListener(this, true);
}

void ZoomableViewport::MouseWatcher::setToCentre()
{
    auto b = viewport.getLocalBounds().toFloat();
    viewportPosition = {b.getX() + b.getWidth() * 0.5f, b.getY() + b.getHeight() * 0.5f};

    if (auto* c = viewport.getContentComponent())
        contentPosition = c->getLocalBounds().getCentre().toFloat();
}

// Tells how far the remembered content point has drifted from the remembered viewport point. If it
// was under the mouse at x = 300 and a zoom now shows it at 330, the result is 30, and
// refreshScrollbars pulls the edge back by that much.
juce::Point<float> ZoomableViewport::MouseWatcher::getDeltaAfterResize() const
{
    auto* c = viewport.getContentComponent();

    if (c == nullptr)
        return {};

    return viewport.getLocalPoint(c, contentPosition) - viewportPosition;
}

void ZoomableViewport::MouseWatcher::mouseMove(const juce::MouseEvent& e)
{
    // Both points must come from the same event; stored apart, their difference would include
    // mouse travel as well as zoom.
    viewportPosition = e.getEventRelativeTo(&viewport).position;

    if (auto* c = viewport.getContentComponent())
        contentPosition = e.getEventRelativeTo(c).position;
}

//==============================================================================

ZoomableViewport::ZoomableViewport(juce::Component* c) : content(c)
{
    fader.addScrollBarToAnimate(hBar);
    fader.addScrollBarToAnimate(vBar);

    if (content != nullptr)
        content->addComponentListener(this);

    for (auto* bar : {&hBar, &vBar})
    {
        bar->setLookAndFeel(&scrollbarLaf);
        bar->setRangeLimits(0.0, 1.2, juce::dontSendNotification);
    }

    if (content != nullptr)
        addAndMakeVisible(*content);

    // The children added later lie on top: content at the back, then the bars, then the dark
    // layer.
    addAndMakeVisible(hBar);
    addAndMakeVisible(vBar);
    addAndMakeVisible(dark);
    dark.setVisible(false);

    setColour(backgroundColourId, juce::Colour(0xff1d1d1d));
    setOpaque(true);

    // The listeners go on after the bars are set up, so the setup does not move the content.
    hBar.addListener(this);
    vBar.addListener(this);
    xDragger.addListener(this);
    yDragger.addListener(this);

    setDragScrollEnabled(true);
    // The watcher attaches to the content in its constructor. Until it exists, refreshScrollbars
    // works with a drift of zero.
    mouseWatcher = std::make_unique<MouseWatcher>(*this);
}

ZoomableViewport::~ZoomableViewport()
{
    // The watcher goes first, while the content it listens to still exists. The bars then drop the
    // look-and-feel and this listener, and the content is released only after its own listener is
    // removed.
    mouseWatcher = nullptr;
    currentModalWindow = nullptr;

    for (auto* bar : {&hBar, &vBar})
    {
        bar->removeListener(this);
        bar->setLookAndFeel(nullptr);
    }

    if (content != nullptr)
        content->removeComponentListener(this);

    content = nullptr;
    pendingNewContent = nullptr;
}

void ZoomableViewport::setDragScrollEnabled(bool shouldBeEnabled)
{
    if (dragScroll == shouldBeEnabled)
        return;

    dragScroll = shouldBeEnabled;
    setMouseCursor(dragScroll ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void ZoomableViewport::addZoomListener(ZoomListener* l)
{
    // A second registration of the same listener is ignored, so it hears of each zoom once. The
    // entries are weak and may read null later.
    for (auto& r : zoomListeners)
        if (r.get() == l)
            return;

    zoomListeners.add(l);
}

void ZoomableViewport::removeZoomListener(ZoomListener* l)
{
    zoomListeners.removeIf([l](const juce::WeakReference<ZoomListener>& r) { return r.get() == l; });
}

void ZoomableViewport::refreshPosition()
{
    if (content == nullptr)
        return;

    auto p = content->getBoundsInParent();
    const double x = Axis{(double)getWidth(), (double)p.getWidth()}.toEdge(hBar.getCurrentRangeStart());
    const double y = Axis{(double)getHeight(), (double)p.getHeight()}.toEdge(vBar.getCurrentRangeStart());
    // JUCE applies the scale to the position as well as the size, so the edge in viewport pixels
    // is divided by the zoom: an edge at 300 with zoom 1.5 needs a top-left of 200.
    content->setTopLeftPosition(juce::roundToInt(x / zoomFactor), juce::roundToInt(y / zoomFactor));
}

// The reverse of refreshPosition: reads where the content lies, corrects it by the mouse drift and
// sets both bars to match.
void ZoomableViewport::refreshScrollbars()
{
    if (content == nullptr)
        return;

    // Bounds and drift are read before either bar changes. The first update moves the content at
    // once through scrollBarMoved, so reading them later would mix old and new positions.
    auto p = content->getBoundsInParent();
    auto d = mouseWatcher != nullptr ? mouseWatcher->getDeltaAfterResize() : juce::Point<float>();

    auto update = [&](juce::ScrollBar& bar, Dragger& dragger, double edge, double view, double size)
    {
        const double start = Axis{view, size}.toScroll(edge);
        // The thumb length is the visible share, at least 0.3 so that it stays easy to grab. A
        // view of 800 on a content of 4000 gives 0.2, raised to 0.3. The limit of visible + 1 lets
        // the start run from 0 to 1 for any thumb length.
        const double visible = juce::jmax(size > 0.0 ? view / size : 0.0, 0.3);
        bar.setRangeLimits(0.0, juce::jmax(visible + 1.0, 0.0), juce::sendNotificationSync);
        bar.setCurrentRange(start, juce::jmax(start + visible, start) - start, juce::sendNotificationSync);
        dragger.setLimits(bar.getRangeLimit());
    };

    update(vBar, yDragger, p.getY() - d.y, getHeight(), p.getHeight());
    update(hBar, xDragger, p.getX() - d.x, getWidth(), p.getWidth());
}

void ZoomableViewport::setZoomFactor(float z, juce::Point<float> centre)
{
    // Written as a negation so that NaN is refused together with zero and negative factors.
    if (!(z > 0.0f) || !std::isfinite(z))
        return;

    zoomFactor = juce::jmin(z, maxZoom);

    if (content != nullptr)
    {
        // A changed transform makes JUCE report a change that is neither a move nor a resize.
        // componentMovedOrResized answers with refreshScrollbars, which keeps the content point
        // under the mouse in place.
        content->setTransform(juce::AffineTransform::scale(zoomFactor));
        refreshPosition();

        // The origin stands for "no centre given" and leaves the position as the mouse correction
        // set it. Any other point is in unscaled content coordinates and is brought to the middle
        // of the view.
        if (!centre.isOrigin())
        {
            // Read after the transform, since the scroll scale depends on the zoomed size.
            auto p = content->getBoundsInParent();
            Axis h{(double)getWidth(), (double)p.getWidth()};
            Axis v{(double)getHeight(), (double)p.getHeight()};
            hBar.setCurrentRangeStart(h.centring(getWidth() / 2, zoomFactor, centre.x), juce::sendNotificationSync);
            vBar.setCurrentRangeStart(v.centring(getHeight() / 2, zoomFactor, centre.y), juce::sendNotificationSync);
        }
    }

    for (auto& l : zoomListeners)
        if (auto* listener = l.get())
            listener->zoomChanged(zoomFactor);
}

// Picks the largest zoom at which the rectangle, in content coordinates, fits both ways. A view of
// 800 by 600 and a rectangle of 400 by 400 give 2 and 1.5, so 1.5 is used unless maxZoom is lower.
// A side of length 0 sets no limit.
void ZoomableViewport::zoomToRectangle(juce::Rectangle<int> r)
{
    float z = maxZoom;

    if (r.getWidth() > 0)
        z = juce::jmin(z, (float)getWidth() / (float)r.getWidth());

    if (r.getHeight() > 0)
        z = juce::jmin(z, (float)getHeight() / (float)r.getHeight());

    z = juce::jmax(z, 0.25f);
    setZoomFactor(z, {r.getX() + r.getWidth() * 0.5f, r.getY() + r.getHeight() * 0.5f});
}

// Moves the zoom by one step and returns false when a limit leaves it unchanged, so a caller can
// tell that the end is reached.
bool ZoomableViewport::changeZoom(bool zoomIn)
{
    auto newZoom = zoomIn ? zoomFactor * 1.1f : zoomFactor / 1.1f;
    // The inner jmax keeps the upper limit from falling below the lower one, which jlimit
    // requires.
    newZoom = juce::jlimit(0.25f, juce::jmax(0.25f, maxZoom), newZoom);

    if (newZoom == zoomFactor)
        return false;

    setZoomFactor(newZoom, {});
    return true;
}

//==============================================================================

juce::Point<double> ZoomableViewport::getNormalisedPosition(juce::Point<float> m) const
{
    // Treats the mouse position as if it were a content edge. Only differences between two results
    // are used: with a view of 800 and a content of 400, moving right by 80 pixels changes the
    // value by -0.1, which shifts the content by the same 80 pixels.
    auto p = content != nullptr ? content->getBoundsInParent() : juce::Rectangle<int>();
    return {Axis{(double)getWidth(), (double)p.getWidth()}.toScroll(m.x),
            Axis{(double)getHeight(), (double)p.getHeight()}.toScroll(m.y)};
}

void ZoomableViewport::recordGrab(juce::Point<float> m)
{
    auto g = getNormalisedPosition(m);
    grabX = g.x;
    grabY = g.y;
    startH = hBar.getCurrentRangeStart();
    startV = vBar.getCurrentRangeStart();
}

void ZoomableViewport::mouseDown(const juce::MouseEvent& e)
{
    recordGrab(e.position);
    // The draggers take over the bars' positions before beginDrag, which fixes the point that
    // later drag offsets count from.
    xDragger.setPosition(startH);
    yDragger.setPosition(startV);

    for (auto* d : {&xDragger, &yDragger})
    {
        d->beginDrag();
        d->behaviour.setFriction(0.08);
        d->behaviour.setMinimumVelocity(0.12);
    }
}

void ZoomableViewport::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragScroll && !e.mods.isMiddleButtonDown())
        return;

    auto now = getNormalisedPosition(e.position);
    // The offset is the whole distance since the mouse went down, not since the last event, so the
    // grab point stays unchanged during the drag.
    xDragger.drag(now.x - grabX);
    yDragger.drag(now.y - grabY);
}

void ZoomableViewport::mouseUp(const juce::MouseEvent& e)
{
    if (!dragScroll && !e.mods.isMiddleButtonDown())
        return;

    // Releasing hands over to the dragger's momentum, which goes on calling positionChanged until
    // it has slowed down.
    xDragger.endDrag();
    yDragger.endDrag();
}

void ZoomableViewport::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCtrlDown())
    {
        auto z = wheel.deltaY > 0.0f ? zoomFactor * 1.15f : zoomFactor / 1.15f;
        z = juce::jlimit(0.25f, juce::jmax(0.25f, maxZoom), z);
        // No centre is passed, so the zoom stays anchored at the last mouse position.
        setZoomFactor(z, {});
        return;
    }

    if (!wheelScroll)
        return;

    // Dividing by the root of the zoom makes steps finer when zoomed in: a delta of 0.5 moves the
    // bar by 0.05 at zoom 1 and by 0.025 at zoom 4.
    const double k = std::sqrt((double)zoomFactor);

    if (e.mods.isShiftDown())
    {
        // With shift held the vertical wheel scrolls sideways.
        hBar.setCurrentRangeStart(hBar.getCurrentRangeStart() - wheel.deltaY * 0.1 / k, juce::sendNotificationAsync);
        return;
    }

    hBar.setCurrentRangeStart(hBar.getCurrentRangeStart() - wheel.deltaX * 0.1 / k, juce::sendNotificationAsync);
    vBar.setCurrentRangeStart(vBar.getCurrentRangeStart() - wheel.deltaY * 0.1 / k, juce::sendNotificationAsync);
}

void ZoomableViewport::mouseMagnify(const juce::MouseEvent& e, float scaleFactor)
{
    recordGrab(e.position);
    setZoomFactor(zoomFactor * scaleFactor, {});
}

// Lets a child pass its middle-button events to the viewport around it: kind 0 is a press, 1 a
// release and anything else a drag. The result says only whether the middle button was down, even
// if no viewport was found.
bool ZoomableViewport::checkMiddleMouseDrag(const juce::MouseEvent& e, int kind)
{
    if (!e.mods.isMiddleButtonDown())
        return false;

    auto* source = e.eventComponent;

    if (auto* vp = source != nullptr ? source->findParentComponentOfClass<ZoomableViewport>() : nullptr)
    {
        // The handlers measure against the viewport, so the child's coordinates are converted
        // first.
        auto ev = e.getEventRelativeTo(vp);

        if (kind == 0)
        {
            vp->mouseDown(ev);
            source->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        }
        else if (kind == 1)
        {
            vp->mouseUp(ev);
            source->setMouseCursor(juce::MouseCursor::NormalCursor);
        }
        else
        {
            vp->mouseDrag(ev);
        }
    }

    return true;
}

bool ZoomableViewport::checkViewportScroll(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaX <= 0.0f && wheel.deltaY <= 0.0f)
        return false;

    auto* source = e.eventComponent;

    if (auto* vp = source != nullptr ? source->findParentComponentOfClass<ZoomableViewport>() : nullptr)
    {
        // The event keeps the child's coordinates, which is enough because mouseWheelMove reads
        // only its modifiers.
        vp->mouseWheelMove(e, wheel);
        return true;
    }

    return false;
}

void ZoomableViewport::scrollBarMoved(juce::ScrollBar*, double)
{
    refreshPosition();
}

void ZoomableViewport::positionChanged(Dragger& d, double newPosition)
{
    auto& bar = &d == &xDragger ? hBar : vBar;
    bar.setCurrentRangeStart(newPosition, juce::sendNotificationAsync);
}

void ZoomableViewport::componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized)
{
    // Resizes and transform changes pass, plain moves do not. Moves come from refreshPosition
    // itself, and answering them would feed the bars' own effect back into them.
    if (wasResized || !wasMoved)
        refreshScrollbars();
}

//==============================================================================

void ZoomableViewport::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));

    if (content != nullptr && !content->isVisible() && swapImage.isValid())
    {
        // The black is not visible itself; its alpha sets the opacity the image is drawn with.
        g.setColour(juce::Colours::black.withAlpha(juce::jlimit(0.0f, 1.0f, swapAlpha)));
        g.drawImage(swapImage, swapArea);
    }
}

void ZoomableViewport::resized()
{
    dark.setBounds(getLocalBounds());

    auto b = getLocalBounds();
    // The vertical bar is cut off first and so owns the corner; the horizontal one ends 14 pixels
    // before it.
    vBar.setBounds(b.removeFromRight(14));
    hBar.setBounds(b.removeFromBottom(14));

    if (!positionInitialised)
    {
        positionInitialised = true;
        // The first layout postpones centring until the current call has returned. The weak
        // pointer covers a viewport that is deleted before the message arrives.
        juce::Component::SafePointer<ZoomableViewport> safe(this);
        juce::MessageManager::callAsync(
            [safe]()
            {
                if (auto* vp = safe.getComponent())
                    vp->centreContent();
            });
        return;
    }

    refreshScrollbars();
}

void ZoomableViewport::centreContent()
{
    setZoomFactor(1.0f, {});

    if (content == nullptr)
        return;

    auto p = content->getBoundsInParent();
    // A plain move does not update the bars, so they are set by hand below. They are set silently,
    // since a callback would place the content a second time; 0.5 is the centred position on the
    // scroll scale.
    content->setTopLeftPosition((getWidth() - p.getWidth()) / 2, (getHeight() - p.getHeight()) / 2);
    hBar.setCurrentRange(0.5, 0.2, juce::dontSendNotification);
    vBar.setCurrentRange(0.5, 0.2, juce::dontSendNotification);
    // Until the mouse moves again, zooming holds the centre of the content in the middle of the
    // view.
    mouseWatcher->setToCentre();
}

void ZoomableViewport::scrollToRectangle(juce::Rectangle<int> area, bool skipIfVisible, bool animate)
{
    if (content == nullptr)
        return;

    // The area arrives in content coordinates and is converted to viewport pixels for the
    // visibility test. The centring further down uses the unconverted area, because Axis applies
    // the zoom itself.
    auto a = getLocalArea(content.get(), area);
    auto c = getLocalArea(content.get(), content->getLocalBounds());
    auto visible = getLocalBounds().getIntersection(c);

    if (skipIfVisible && visible.contains(a))
        return;

    const int cx = area.getX() + area.getWidth() / 2;
    const int cy = area.getY() + area.getHeight() / 2;
    const double sx = Axis{(double)getWidth(), (double)c.getWidth()}.centring(getWidth() / 2, zoomFactor, cx);
    const double sy = Axis{(double)getHeight(), (double)c.getHeight()}.centring(getHeight() / 2, zoomFactor, cy);

    if (animate)
    {
        // The animation shares its timer with scrolling at the edges, so the edge speeds are
        // cleared first. A step of 0 to 30 means an animation is running, -1 means none.
        auto& t = dragScrollTimer;
        t.vx = t.vy = 0.0;
        t.wasInside = false;
        t.startX = hBar.getCurrentRangeStart();
        t.startY = vBar.getCurrentRangeStart();
        t.targetX = sx;
        t.targetY = sy;
        t.step = 0;
        t.startTimer(15);
        return;
    }

    hBar.setCurrentRangeStart(sx, juce::sendNotificationSync);
    vBar.setCurrentRangeStart(sy, juce::sendNotificationSync);
}

void ZoomableViewport::checkDragScroll(const juce::MouseEvent& e, bool isMouseUp)
{
    auto* source = e.eventComponent;

    if (auto* vp = source != nullptr ? findViewport(source->getParentComponent()) : nullptr)
    {
        vp->dragScrolling = !isMouseUp;
        vp->dragScrollTimer.setPosition(e, isMouseUp);
    }
}

void ZoomableViewport::DragScrollTimer::setPosition(const juce::MouseEvent& e, bool isMouseUp)
{
    if (isMouseUp)
    {
        wasInside = false;
        vx = vy = 0.0;

        // A running scroll animation is left to finish; only edge scrolling ends with the mouse
        // button.
        if (step == -1)
            stopTimer();

        return;
    }

    if (step != -1)
        return;

    auto p = e.getEventRelativeTo(&viewport).position.roundToInt();
    // The edge zone is a sixth of the shorter side. A view of 800 by 600 gives 100, so the inner
    // area spans 100 to 700 across; x = 750 gives dx = 50 and x = 60 gives dx = -40.
    const int r = juce::jmin(viewport.getWidth(), viewport.getHeight()) / 6;
    const juce::Rectangle<int> inner(r, r, juce::jmax(0, viewport.getWidth() - 2 * r),
                                     juce::jmax(0, viewport.getHeight() - 2 * r));

    auto outside = [](int v, int lo, int hi) { return v > hi ? v - hi : (v < lo ? v - lo : 0); };
    dx = outside(p.x, inner.getX(), inner.getRight());
    dy = outside(p.y, inner.getY(), inner.getBottom());

    // The pointer has to visit the inner area once before the edges scroll, so a drag that starts
    // in the edge zone does not run off at once.
    if (dx == 0 && dy == 0)
        wasInside = true;

    const bool shouldScroll = wasInside && (dx != 0 || dy != 0);

    if (shouldScroll == isTimerRunning())
        return;

    // Back in the inner area the timer keeps running while speed is left, so scrolling eases out;
    // a later drag event stops it once both speeds are below 0.005.
    if (shouldScroll)
        startTimer(30);
    else if (std::abs(vx) < 0.005 && std::abs(vy) < 0.005)
        stopTimer();
}

void ZoomableViewport::DragScrollTimer::timerCallback()
{
    if (step != -1)
    {
        // The sixth power starts slowly and ends fast: halfway, at step 15, t is only about 0.016.
        // Step 30 gives exactly 1, so the target is met after 31 ticks of 15 ms.
        const double t = std::pow(step / 30.0, 6.0);
        ++step;
        viewport.hBar.setCurrentRangeStart((1.0 - t) * startX + t * targetX, juce::sendNotificationSync);
        viewport.vBar.setCurrentRangeStart((1.0 - t) * startY + t * targetY, juce::sendNotificationSync);

        if (step > 30)
        {
            step = -1;
            stopTimer();
            startX = startY = targetX = targetY = 0.0;
        }
    }

    // Mixes 26 percent of the wanted speed with 74 percent of the old one, so scrolling builds up
    // and dies away gradually. The wanted speed is full at a fifth of the view beyond the inner
    // area; held there from rest, v goes 0.26, 0.45 and on towards 1. A view under 5 pixels has a
    // fifth of 0 and wants no speed.
    auto speed = [](int distance, int fifth, double v)
    {
        double n = fifth != 0 ? juce::jlimit(-1.0, 1.0, (double)distance / fifth) : 0.0;
        return 0.26 * (n < 0.0 ? -1.0 : 1.0) * std::pow(std::abs(n), 1.2) + 0.74 * v;
    };

    vx = speed(dx, viewport.getWidth() / 5, vx);
    vy = speed(dy, viewport.getHeight() / 5, vy);

    auto& h = viewport.hBar;
    auto& v = viewport.vBar;
    // At full speed a tick moves the bar by 0.03 of the scroll range.
    h.setCurrentRangeStart(juce::jlimit(0.0, 1.0, h.getCurrentRangeStart() + 0.03 * vx), juce::sendNotificationAsync);
    v.setCurrentRangeStart(juce::jlimit(0.0, 1.0, v.getCurrentRangeStart() + 0.03 * vy), juce::sendNotificationAsync);
}

//==============================================================================

void ZoomableViewport::makeSwapSnapshot(float newSwapScale)
{
    if (content == nullptr)
        return;

    // The picture is taken while the content is still visible and at the current zoom, so it is as
    // sharp as the original on screen.
    swapImage = content->createComponentSnapshot(content->getLocalBounds(), true, zoomFactor);
    swapArea = content->getBoundsInParent().toFloat();
    swapScale = newSwapScale;
    swapAlpha = 1.0f;
    // Hiding the content is what makes paint show the picture and timerCallback fade it out.
    content->setVisible(false);
    repaint();
    startTimer(30);
}

void ZoomableViewport::clearSwapSnapshot()
{
    swapImage = {};

    if (content != nullptr)
    {
        content->setVisible(true);
        // The new content starts at the opacity the old picture had reached, so there is no jump
        // in brightness.
        content->setAlpha(juce::jlimit(0.0f, 1.0f, swapAlpha));
    }

    repaint();
}

void ZoomableViewport::timerCallback()
{
    swapArea = swapArea.withSizeKeepingCentre(swapArea.getWidth() * swapScale, swapArea.getHeight() * swapScale);

    if (content != nullptr && content->isVisible())
    {
        // Fading in multiplies the level that fading out left behind. About 16 ticks at 0.9 leave
        // 0.19, and 10 ticks at 1.2 bring it back past 1, where the timer stops.
        swapAlpha *= 1.2f;
        content->setAlpha(juce::jmin(1.0f, swapAlpha));

        if (swapAlpha >= 1.0f)
            stopTimer();
    }
    else
    {
        swapAlpha *= 0.9f;
    }

    repaint();
}

// Takes ownership of the new content. With content already in place the old one fades as a
// picture, the zoom follows after 300 ms and the exchange after 500 ms.
void ZoomableViewport::setNewContent(juce::Component* newContent, juce::Component* target)
{
    if (content == nullptr)
    {
        // nothing to fade from: the content goes in at once, centred
        if (newContent == nullptr)
            return;

        pendingNewContent = nullptr;
        mouseWatcher->detach();
        content.reset(newContent);
        // Index 0 puts the content behind the bars and the dark layer, which are already children.
        addAndMakeVisible(*content, 0);
        content->addComponentListener(this);

        if (contentFunction)
            contentFunction(content.get());

        mouseWatcher->refreshListener();

        // Before the first layout there is no size to centre in; resized does it then.
        if (positionInitialised)
            centreContent();

        return;
    }

    makeSwapSnapshot(1.005f);
    pendingNewContent.reset(newContent);

    // Worked out now, so the delayed call holds no pointer to the target, which may be gone by
    // then.
    auto zoomTarget = target != nullptr ? getLocalArea(target, target->getLocalBounds()) : content->getBoundsInParent();
    juce::Component::SafePointer<ZoomableViewport> safe(this);

    juce::Timer::callAfterDelay(300,
                                [safe, zoomTarget]()
                                {
                                    if (auto* vp = safe.getComponent())
                                        vp->zoomToRectangle(zoomTarget);
                                });

    juce::Timer::callAfterDelay(500,
                                [safe]()
                                {
                                    if (auto* vp = safe.getComponent())
                                        vp->swapInPendingContent();
                                });
}

void ZoomableViewport::swapInPendingContent()
{
    // Two swaps started in quick succession share one pending slot: the first timer takes the
    // newest content and the second finds nothing to do.
    if (pendingNewContent == nullptr)
        return;

    // Watcher and listener leave the old content before the assignment below deletes it.
    mouseWatcher->detach();

    if (content != nullptr)
        content->removeComponentListener(this);

    content = std::move(pendingNewContent);
    addAndMakeVisible(*content, 0);
    content->addComponentListener(this);

    if (contentFunction)
        contentFunction(content.get());

    clearSwapSnapshot();
    mouseWatcher->refreshListener();
    // The last step, because the callback above may still have changed the content's size.
    zoomToRectangle(content->getLocalBounds());
}

//==============================================================================

juce::Rectangle<int> ZoomableViewport::getCurrentTarget() const
{
    auto r = dark.ruler;
    return {juce::roundToInt(r.getX()), juce::roundToInt(r.getY()), juce::roundToInt(r.getWidth()),
            juce::roundToInt(r.getHeight())};
}

void ZoomableViewport::closeModalWindow()
{
    currentModalWindow = nullptr;
    removeChildComponent(&dark);

    // The popup that may have held the keyboard focus is gone, so the content takes it back.
    if (content != nullptr)
        content->grabKeyboardFocus();

    dark.setRuler({}, {});
    dark.setVisible(false);
}

void ZoomableViewport::setCurrentModalWindow(juce::Component* c, juce::Rectangle<int> target)
{
    if (c == nullptr)
    {
        closeModalWindow();
        return;
    }

    currentModalWindow = nullptr;
    // closeModalWindow takes the dark layer out of the viewport, so it is added again here. The
    // popup is added after it and lies on top, which leaves clicks beside the popup to the dark
    // layer.
    addChildComponent(dark);
    dark.toFront(false);

    currentModalWindow = std::make_unique<Holder>(c, target);
    addAndMakeVisible(*currentModalWindow);

    auto& h = *currentModalWindow;
    const float fitsX = (float)(getWidth() - 50) / (float)h.getWidth();
    const float fitsY = (float)(getHeight() - 50) / (float)h.getHeight();
    // The popup grows more slowly than the zoom: zoom 2 gives a scale of about 1.62. It is held to
    // what fits with 50 pixels to spare, but never shrinks below its own size.
    const float f = juce::jmax(1.0f, juce::jmin(fitsX, fitsY, std::pow(zoomFactor, 0.7f)));
    // The scale is set before the position, because updatePosition measures the scaled bounds.
    h.setTransform(juce::AffineTransform::scale(f));
    h.updatePosition();

    auto area = h.getBoundsInParent().getIntersection(getLocalBounds());

    if (!area.isEmpty())
    {
        // Hidden for the moment of the snapshot, or the popup would have itself in its own
        // background.
        h.setVisible(false);
        auto snapshot = createComponentSnapshot(area, true, 1.0f);
        h.setVisible(true);
        h.setBackground(snapshot);
    }

    // the keys go to what the popup shows: its content when it takes them,
    // else the content's first control that does, else the holder
    if (auto* shown = h.getContent())
        shown->grabKeyboardFocus();
    else
        h.grabKeyboardFocus();

    dark.setRuler(target, h.getBoundsInParent());
    dark.setVisible(true);
}

void ZoomableViewport::Dark::setRuler(juce::Rectangle<int> target, juce::Rectangle<int> shadowArea)
{
    ruler = target.toFloat();
    shadow = shadowArea;
    repaint();
}

void ZoomableViewport::Dark::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1d1d1d).withAlpha(0.5f));
    g.setColour(juce::Colour(0xff90ffb1).withAlpha(0.1f));
    g.fillRoundedRectangle(ruler, 2.0f);
    juce::DropShadow(juce::Colours::black.withAlpha(0.5f), 40, {}).drawForRectangle(g, shadow);
}

void ZoomableViewport::Dark::mouseDown(const juce::MouseEvent&)
{
    if (auto* vp = findParentComponentOfClass<ZoomableViewport>())
        vp->closeModalWindow();
}

//==============================================================================

ZoomableViewport::Holder::Holder(juce::Component* c, juce::Rectangle<int> t) : target(t), content(c)
{
    if (content != nullptr)
    {
        addAndMakeVisible(*content);
        content->addComponentListener(this);
    }

    setWantsKeyboardFocus(true);
    updateSize();
}

ZoomableViewport::Holder::~Holder()
{
    if (content != nullptr)
        content->removeComponentListener(this);
}

void ZoomableViewport::Holder::updateSize()
{
    // Adds 10 pixels on each side, a title of 32 and 10 above and below the content. resized takes
    // off the same amounts, so a content of 300 by 200 gives a holder of 320 by 252 and gets 300
    // by 200 back, which ends the exchange of size changes.
    if (content != nullptr)
        setSize(content->getWidth() + 20, content->getHeight() + 52);
}

void ZoomableViewport::Holder::updatePosition()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    auto laidOut = getBoundsInParent();
    const int pw = parent->getWidth();
    const int ph = parent->getHeight();

    if (ph == 150 && laidOut.getWidth() >= pw - 150)
    {
        // beside the target: below or above when it is wide, else right or left
        const int x0 = target.getX() + (target.getWidth() - getWidth()) / 2;
        // Centred on the target first; half of both heights plus 20 then leaves a 20-pixel gap. A
        // target at y = 100 with height 20 and a holder 60 high give 80, and below the target 80 +
        // 30 + 10 + 20 = 140.
        const int y0 = target.getY() + (target.getHeight() - getHeight()) / 2;

        if (target.getWidth() > target.getHeight())
        {
            if ((float)target.getY() / (float)ph > 0.5f)
            {
                if (!positioned)
                    setTopLeftPosition(x0, y0 - getHeight() / 2 - target.getHeight() / 2 - 20);
            }
            else
            {
                setTopLeftPosition(x0, y0 + getHeight() / 2 + target.getHeight() / 2 + 20);
            }
        }
        else if ((float)target.getX() / (float)pw > 0.5f)
        {
            if (!positioned)
                setTopLeftPosition(x0 - getWidth() / 2 - target.getWidth() / 2 - 20, target.getY());
        }
        else
        {
            setTopLeftPosition(x0 + getWidth() / 2 + target.getWidth() / 2 + 20, target.getY());
        }
    }
    else
    {
        juce::Point<float> topLeft((float)((pw - laidOut.getWidth()) / 2), (float)((ph - laidOut.getHeight()) / 2));
        // The position is set before scaling, so the wanted point is scaled back: 160 on screen at
        // scale 1.5 becomes 107.
        topLeft.applyTransform(getTransform().inverted());
        setTopLeftPosition(topLeft.roundToInt());
    }

    positioned = true;
    updateShadow();
}

void ZoomableViewport::Holder::updateShadow()
{
    // The dark layer draws the popup's shadow, so it has to learn of each move. A holder without a
    // viewport above it skips this.
    if (auto* vp = findParentComponentOfClass<ZoomableViewport>())
        vp->dark.setRuler(target, getBoundsInParent());
}

void ZoomableViewport::Holder::setBackground(juce::Image snapshot)
{
    background = {};
    const int w = snapshot.getWidth() / 2;
    const int h = snapshot.getHeight() / 2;

    // Halving a snapshot one pixel wide or high gives 0, which leaves the plain background colour.
    if (snapshot.isValid() && w > 0 && h > 0)
    {
        // The blur works on a half-size copy that paint stretches again, so it covers fewer pixels
        // and looks twice as wide.
        background = snapshot.rescaled(w, h, juce::Graphics::mediumResamplingQuality);
        PostActionRenderer renderer(scratchList, background, 1.0f);
        renderer.gaussianBlur(20);
    }

    repaint();
}

void ZoomableViewport::Holder::paint(juce::Graphics& g)
{
    auto b = getLocalBounds();
    g.fillAll(juce::Colour(0xff262626));

    if (background.isValid())
        g.drawImage(background, b.toFloat(), juce::RectanglePlacement::fillDestination);

    // A translucent layer over the blurred picture keeps the title and the content readable.
    g.fillAll(juce::Colour(0xaf2b2b2b));
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.drawRect(b, 1);

    juce::Rectangle<int> title(b.getX() + 1, b.getY() + 1, juce::jmax(0, b.getWidth() - 2),
                               juce::jmax(0, juce::jmin(b.getHeight(), 32) - 2));
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRect(title);

    g.setColour(juce::Colours::white);

    if (auto typeface = GlobalTypefaces::globalBoldTypeface())
        g.setFont(juce::Font(typeface).withHeight(16.0f));
    else
        g.setFont(juce::Font(16.0f, juce::Font::bold));

    if (content != nullptr)
        g.drawText(content->getName(), title, juce::Justification::centred, true);
}

void ZoomableViewport::Holder::resized()
{
    if (content == nullptr)
        return;

    auto b = getLocalBounds();
    const int t = juce::jmin(b.getHeight(), 32);
    content->setBounds(b.getX() + 10, b.getY() + t + 10, juce::jmax(0, b.getWidth() - 20),
                       juce::jmax(0, b.getHeight() - t - 20));
}

void ZoomableViewport::Holder::mouseDown(const juce::MouseEvent& e)
{
    dragger.startDraggingComponent(this, e);
}

void ZoomableViewport::Holder::mouseDrag(const juce::MouseEvent& e)
{
    dragger.dragComponent(this, e, nullptr);
    updateShadow();
}

void ZoomableViewport::Holder::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    // Moves are ignored, since resized itself places the content; only a new content size changes
    // the holder.
    if (!wasResized)
        return;

    updateSize();
    updatePosition();
}

} // namespace runa

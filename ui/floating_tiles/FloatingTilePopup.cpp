/*
 * Wraps a component in a small box with a shadow and optional title bar, and keeps it beside a
 * target inside the enclosing floating tile. The size flows outwards: the content decides its own
 * width and height, getRectangle derives the other areas from them, and resized places the
 * children and rebuilds the outline. updatePosition handles the place, choosing the side of the
 * target and where the arrow points. Component listener callbacks on the target and the content
 * drive both. The move button's toggle state is the only record of being detached. Closing means
 * clearing the target and calling updatePosition, which then asks the tile to remove the popup.
 */
#include "ui/floating_tiles/FloatingTilePopup.h"

#include "core/gui/GraphicsUtilities.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/ResizableViewport.h"

namespace runa
{

FloatingTilePopup::CloseButton::CloseButton() : juce::Button("closeButton")
{
    cross.startNewSubPath(0.0f, 0.0f);
    cross.lineTo(1.0f, 1.0f);
    cross.startNewSubPath(0.0f, 1.0f);
    cross.lineTo(1.0f, 0.0f);
}

// The 24 pixel button leaves a 10 pixel square for the cross after 7 pixels are taken off each
// side.
void FloatingTilePopup::CloseButton::resized()
{
    GraphicsUtilities::scalePathToFit(cross, getLocalBounds().reduced(7).toFloat());
}

void FloatingTilePopup::CloseButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour(juce::Colour(0xff212121));
    g.fillEllipse(b);
    g.setColour(juce::Colour(0xff6a6a6a));
    g.drawEllipse(b.reduced(2.0f), 1.0f);
    g.setColour(juce::Colours::white.withAlpha(isDown ? 0.9f : (isOver ? 0.7f : 0.5f)));
    g.strokePath(cross, juce::PathStrokeType(2.0f));
}

// Drawn in a unit square. The bars run from 0.15 to 0.85 and the arrow heads start at 0.18 and
// 0.82, so they overlap slightly and no gap shows between them.
juce::Path FloatingTilePopup::Factory::createPath(const juce::String&)
{
    juce::Path p;
    p.addRectangle(0.45f, 0.15f, 0.1f, 0.7f);
    p.addRectangle(0.15f, 0.45f, 0.7f, 0.1f);
    p.addTriangle(0.5f, 0.0f, 0.65f, 0.18f, 0.35f, 0.18f);
    p.addTriangle(0.5f, 1.0f, 0.35f, 0.82f, 0.65f, 0.82f);
    p.addTriangle(0.0f, 0.5f, 0.18f, 0.35f, 0.18f, 0.65f);
    p.addTriangle(1.0f, 0.5f, 0.82f, 0.65f, 0.82f, 0.35f);
    return p;
}

//==============================================================================

FloatingTilePopup::FloatingTilePopup(juce::Component* c, juce::Component* t, juce::Point<int> p)
    : target(t), point(p), content(c), moveButton("move", nullptr, factory)
{
    jassert(t != nullptr);

    moveButton.addListener(this);
    addAndMakeVisible(moveButton);
    moveButton.setToggleModeWithColourChange(true);

    if (content != nullptr)
        content->addComponentListener(this);

    setColour(0x1001700, juce::Colours::white.withAlpha(0.6f));

    // Content that is itself a tile lends the popup the colours of its current panel, replacing
    // the default set just above. The cast yields null for null or other content, which keeps that
    // default.
    if (auto* tile = dynamic_cast<FloatingTile*>(c))
    {
        if (auto* panel = tile->getCurrentPanel())
        {
            setColour(0, panel->getStyleColour(FloatingTileContent::bgColour));
            setColour(0x1001700, panel->getStyleColour(FloatingTileContent::itemColour3));
        }
    }

    if (content != nullptr)
        addAndMakeVisible(content.get());

    addAndMakeVisible(closeButton);

    if (t != nullptr)
        t->addComponentListener(this);

    closeButton.addListener(this);

    // This first setSize runs resized, so the content and both buttons must already be in place.
    // The full size is at least 40 by 40, even without content. The position is still unset,
    // because updatePosition needs the popup to be inside a tile.
    const auto full = getRectangle(RectangleType::FullBounds);
    setSize(full.getWidth(), full.getHeight());
}

// Both listeners come off before the content is destroyed, so its destruction can't call back into
// a half-destroyed popup.
FloatingTilePopup::~FloatingTilePopup()
{
    if (content != nullptr)
        content->removeComponentListener(this);

    releaseTarget();
    content.reset();
    closeButton.removeListener(this);
    moveButton.removeListener(this);
}

// May run repeatedly: once the target is null it does nothing, and removing a listener that is no
// longer registered has no effect.
void FloatingTilePopup::releaseTarget()
{
    if (auto* t = target.getComponent())
        t->removeComponentListener(this);

    target = nullptr;
}

bool FloatingTilePopup::hasTitle() const
{
    return content != nullptr && content->getName().isNotEmpty();
}

juce::Component* FloatingTilePopup::getContent() const
{
    if (auto* v = dynamic_cast<ResizableViewport*>(content.get()))
        return v->getContent();

    return content.get();
}

// Ownership of c passes in either case, so a caller must not use the pointer afterwards unless it
// knows the content is a viewport.
void FloatingTilePopup::setTopComponent(juce::Component* c)
{
    if (auto* v = dynamic_cast<ResizableViewport*>(content.get()))
    {
        v->setTopComponent(c);
        updatePosition();
        return;
    }

    delete c;
}

// Areas are in the popup's own coordinates. For titled content of 200 by 100, the full bounds are
// 240 by 162, the title area is 216 by 22 at (12, 12), the inner box is 216 by 116 at (12, 34) and
// the content area starts at (20, 42). Without a title, the inner box moves up to y 12 and the
// title area has no height.
juce::Rectangle<int> FloatingTilePopup::getRectangle(RectangleType type) const
{
    const auto w = content != nullptr ? content->getWidth() : 0;
    const auto h = content != nullptr ? content->getHeight() : 0;
    const auto t = hasTitle() ? 22 : 0;

    const auto full = juce::Rectangle<int>(0, 0, juce::jmax(0, w + 40), juce::jmax(0, h + 40 + t));
    const auto innerBox = juce::Rectangle<int>(12, 12, juce::jmax(0, w + 16), juce::jmax(0, h + 16 + t));

    switch (type)
    {
    case RectangleType::FullBounds:
        return full;
    case RectangleType::InnerBox:
        return innerBox.withTrimmedTop(t);
    case RectangleType::TitleArea:
        return innerBox.withHeight(juce::jmin(t, innerBox.getHeight()));
    case RectangleType::CloseButtonArea:
    {
        const auto s = juce::jmin(full.getWidth(), 24);
        return {full.getWidth() - s, 0, s, juce::jmin(full.getHeight(), 24)};
    }
    case RectangleType::ContentArea:
        return {20, 20 + t, w, h};
    }

    return {};
}

// With a null target this ends in the tile deleting the popup, so a caller that has released the
// target must not touch members afterwards.
void FloatingTilePopup::updatePosition()
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
        return;

    if (auto* t = target.getComponent())
    {
        // The placement is worked out in the tile's coordinates, whatever component the target
        // sits in.
        const auto p = tile->getLocalPoint(t, point);
        const auto w = getWidth();
        const auto h = getHeight();

        int left;

        // Centres the popup on the point unless its right half would not fit, in which case it is
        // aligned to the tile's right edge. For a popup 240 wide in a tile 400 wide, a point at x
        // 100 gives left 0 and arrowX 100, while x 350 gives left 160 and arrowX 190.
        if (w / 2 < tile->getWidth() - p.x)
            left = juce::jmax(0, p.x - w / 2);
        else
            left = juce::jmax(0, tile->getWidth() - w);

        arrowX = p.x - left;

        int top;

        // Below the point is preferred. Otherwise the popup goes above it with a 30 pixel gap:
        // height 162 and a point at y 250 in a tile 300 high give top 58.
        if (h < tile->getHeight() - p.y)
        {
            arrowAtBottom = false;
            top = p.y;
        }
        else
        {
            arrowAtBottom = true;
            top = juce::jmax(0, p.y - h - 30);

            // At the tile's top edge the popup may have been clamped and no longer end near the
            // point, so the arrow is dropped.
            if (top == 0)
                arrowX = -1;
        }

        // The popup may sit in a component between itself and the tile, so the tile position is
        // converted to the direct parent's coordinates.
        auto* parent = getParentComponent();
        setTopLeftPosition(parent != nullptr && parent != tile
                               ? parent->getLocalPoint(tile, juce::Point<int>(left, top))
                               : juce::Point<int>(left, top));
        // Moving alone does not trigger resized, but the arrow may have changed, so the outline
        // has to be rebuilt here.
        resized();
        repaint();
        return;
    }

    // The tile deletes this popup.
    if (tile->getCurrentPopup() == this)
        tile->showComponentAsPopup(nullptr, nullptr, {});
    else
        tile->removePopup(this);
}

void FloatingTilePopup::detachAndClose()
{
    releaseTarget();
    updatePosition();
}

// The synchronous notification runs buttonClicked before the next line, so the flag covers exactly
// that call. The popup takes its detached state without asking the tile to toggle it, and hiding
// the button leaves the user no way to attach it again.
void FloatingTilePopup::startDetached()
{
    skipDetachToggle = true;
    moveButton.setToggleState(true, juce::sendNotificationSync);
    skipDetachToggle = false;
    rebuildBoxPath();
    moveButton.setVisible(false);
}

// Reads arrowX, arrowAtBottom and the toggle state, so it has to run after a change to one of them
// as well as after a change of size.
void FloatingTilePopup::rebuildBoxPath()
{
    const auto inner = getRectangle(RectangleType::InnerBox).getUnion(getRectangle(RectangleType::TitleArea)).toFloat();
    const auto full = getRectangle(RectangleType::FullBounds);

    boxOutline.clear();

    // An arrowX of zero or less means no arrow, and a detached popup has no point to show.
    if (arrowX <= 0 || isDetached())
    {
        boxOutline.addRoundedRectangle(inner, 5.0f);
    }
    else
    {
        const auto ax = (float)arrowX;
        const auto x1 = inner.getX(), y1 = inner.getY(), x2 = inner.getRight(), y2 = inner.getBottom();
        const auto r = 5.0f;
        const auto half = 12.0f;
        const auto lastRow = (float)(full.getHeight() - 1);

        // The outline runs clockwise from the top left. The arrow is 24 pixels wide at its base
        // and uses the 12 pixel margin around the box, so its tip reaches the first or last row of
        // the popup.
        boxOutline.startNewSubPath(x1 + r, y1);

        if (!arrowAtBottom)
        {
            boxOutline.lineTo(ax - half, y1);
            boxOutline.lineTo(ax, 0.0f);
            boxOutline.lineTo(ax + half, y1);
        }

        boxOutline.lineTo(x2 - r, y1);
        boxOutline.quadraticTo(x2, y1, x2, y1 + r);
        boxOutline.lineTo(x2, y2 - r);
        boxOutline.quadraticTo(x2, y2, x2 - r, y2);

        if (arrowAtBottom)
        {
            boxOutline.lineTo(ax + half, y2);
            boxOutline.lineTo(ax, lastRow);
            boxOutline.lineTo(ax - half, y2);
        }

        boxOutline.lineTo(x1 + r, y2);
        boxOutline.quadraticTo(x1, y2, x1, y2 - r);
        boxOutline.lineTo(x1, y1 + r);
        boxOutline.quadraticTo(x1, y1, x1 + r, y1);
        boxOutline.closeSubPath();
    }

    // the shadow: the inner box at a quarter of the size, blurred
    const auto sw = juce::jmax(1, full.getWidth() / 4);
    // At least one pixel each way, since an image can't have a zero size. A popup of 240 by 162
    // gets a shadow of 60 by 40, which paint stretches back over the whole popup.
    const auto sh = juce::jmax(1, full.getHeight() / 4);
    shadowImage = juce::Image(juce::Image::ARGB, sw, sh, true);

    {
        juce::Graphics g(shadowImage);
        g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x32));
        g.fillRect(inner.getX() / 4.0f, inner.getY() / 4.0f, inner.getWidth() / 4.0f, inner.getHeight() / 4.0f);
    }

    // The blur reads neighbouring pixels of the source while it writes, so the result needs an
    // image of its own.
    auto blurred = shadowImage.createCopy();
    juce::ImageConvolutionKernel kernel(7);
    kernel.createGaussianBlur(3.0f);
    kernel.applyToImage(blurred, shadowImage, shadowImage.getBounds());
    shadowImage = blurred;
}

void FloatingTilePopup::resized()
{
    closeButton.setBounds(getRectangle(RectangleType::CloseButtonArea));

    const auto inner = getRectangle(RectangleType::InnerBox);
    const auto t = hasTitle() ? 22 : 0;
    // With a title this gives an 18 pixel square at the left of the title bar. Without one the sum
    // is -4, which becomes 0, so the button takes no space.
    const auto mw = juce::jmin(inner.getWidth(), t) - 4;
    const auto mh = t - 4;
    moveButton.setBounds(inner.getX() + 2, 12 + 2, mw < 1 ? 0 : mw, mh < 1 ? 0 : mh);

    rebuildBoxPath();

    if (content != nullptr)
        content->setTopLeftPosition(getRectangle(RectangleType::ContentArea).getPosition());
}

void FloatingTilePopup::paint(juce::Graphics& g)
{
    if (shadowImage.isValid())
        g.drawImage(shadowImage, getLocalBounds().toFloat());

    g.setColour(juce::Colour(0xf0161616));
    g.fillPath(boxOutline);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.strokePath(boxOutline, juce::PathStrokeType(1.0f));

    if (hasTitle())
    {
        // The left trim keeps the text clear of the move button.
        const auto title = getRectangle(RectangleType::TitleArea).withTrimmedLeft(22).withTrimmedRight(8);
        g.setColour(juce::Colours::white.withAlpha(0.8f));
        g.setFont(juce::Font(14.0f, juce::Font::bold));
        g.drawText(content->getName(), title, juce::Justification::centredLeft, true);
    }
}

bool FloatingTilePopup::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // The popup may already be deleted when this returns, so only a constant is returned.
        detachAndClose();
        return true;
    }

    return false;
}

void FloatingTilePopup::mouseDown(const juce::MouseEvent& e)
{
    if (!isDetached())
        return;

    toFront(true);
    dragger.startDraggingComponent(this, e);
}

void FloatingTilePopup::mouseDrag(const juce::MouseEvent& e)
{
    if (!isDetached() || !e.mouseWasDraggedSinceMouseDown())
        return;

    // The first drag event only restarts the dragger; movement begins with the next one. mouseUp
    // clears the flag for the next drag.
    if (!dragging)
    {
        dragging = true;
        dragger.startDraggingComponent(this, e);
        return;
    }

    dragger.dragComponent(this, e, &constrainer);
}

void FloatingTilePopup::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void FloatingTilePopup::buttonClicked(juce::Button* b)
{
    if (b == &closeButton)
    {
        detachAndClose();
        return;
    }

    if (b != &moveButton)
        return;

    // The toggle state has already changed here, so the outline gains or loses its arrow
    // accordingly.
    rebuildBoxPath();
    repaint();

    juce::Component::SafePointer<FloatingTilePopup> safeThis(this);

    if (!skipDetachToggle)
        if (auto* tile = findParentComponentOfClass<FloatingTile>())
            tile->toggleDetachPopup(this);

    // attaching may have replaced and deleted another popup, never this one
    if (safeThis == nullptr)
        return;

    if (moveButton.getToggleState())
    {
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);

        // A detached popup stays where it is when the target moves. The target pointer is kept,
        // because attaching again needs it for the position.
        if (auto* t = target.getComponent())
            t->removeComponentListener(this);

        if (detachCallback)
            detachCallback(true);
    }
    else
    {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        updatePosition();

        if (auto* t = target.getComponent())
            t->addComponentListener(this);

        if (detachCallback)
            detachCallback(false);
    }
}

void FloatingTilePopup::componentMovedOrResized(juce::Component& c, bool, bool wasResized)
{
    if (&c == target.getComponent())
    {
        // The toggle state changes before buttonClicked removes the listener, so a target move in
        // between must not pull the popup back.
        if (!isDetached())
            updatePosition();

        return;
    }

    // Only a size change counts. resized itself moves the content, and reacting to that move would
    // serve no purpose.
    if (&c == content.get() && wasResized)
    {
        const auto full = getRectangle(RectangleType::FullBounds);
        setSize(full.getWidth(), full.getHeight());

        if (isDetached())
        {
            // Requiring the full height and width to stay visible keeps the grown popup wholly
            // inside its parent where it fits. Later drags use the same constrainer.
            constrainer.setMinimumOnscreenAmounts(getHeight(), getWidth(), getHeight(), getWidth());

            if (auto* parent = getParentComponent())
            {
                auto bounds = getBounds();
                constrainer.checkBounds(bounds, getBounds(), parent->getLocalBounds(), false, false, false, false);
                setBounds(bounds);
            }
        }
        else
        {
            updatePosition();
        }
    }
}

void FloatingTilePopup::componentBeingDeleted(juce::Component& c)
{
    if (&c == target.getComponent())
    {
        // Releasing first makes updatePosition take its closing branch instead of placing the
        // popup against a component that is being destroyed.
        releaseTarget();
        updatePosition();
    }
}

} // namespace runa

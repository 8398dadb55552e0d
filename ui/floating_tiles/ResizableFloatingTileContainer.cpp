/*
 * Arranges tiles in a row or a column and lets the bars between them shift space from one side to
 * the other. A stored size above zero means pixels; any other value is a share of what pixels,
 * folded tiles and bars leave over. rebuildResizers() keeps one bar per gap, tells each which
 * children can resize, and calls resized(), which passes the area below the title to
 * performLayout(). A drag writes new shares into the tiles' layout data and lays out again, so the
 * state is in the stored sizes, not in the bounds.
 */
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"

#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

namespace resizablecontainer_detail
{

// Draws in a box one unit high: the plus fills x from 0 to 1 and the bars start at 1.4. Stacked
// bars sit at y 0, 0.36 and 0.72, the last ending at 1.0, so both parts have the same height.
juce::Path createAddIcon(bool vertical)
{
    juce::Path p;
    // a plus sign, then three bars in the container's direction
    p.addRoundedRectangle(0.0f, 0.4f, 1.0f, 0.2f, 0.08f);
    p.addRoundedRectangle(0.4f, 0.0f, 0.2f, 1.0f, 0.08f);

    for (int i = 0; i < 3; ++i)
    {
        if (vertical)
            p.addRoundedRectangle(1.4f, 0.36f * (float)i, 1.6f, 0.28f, 0.08f);
        else
            p.addRoundedRectangle(1.4f + 0.56f * (float)i, 0.0f, 0.4f, 1.0f, 0.08f);
    }

    return p;
}

juce::Path createGrip()
{
    juce::Path p;
    p.addTriangle(0.5f, 0.0f, 1.0f, 0.4f, 0.0f, 0.4f);
    p.addTriangle(0.0f, 0.6f, 1.0f, 0.6f, 0.5f, 1.0f);
    return p;
}

/** Pixels of a stored size; sizes from outside may be of any magnitude. */
int toPixels(double v)
{
    // The range is limited before the cast because converting a double that int cannot hold is
    // undefined. NaN and infinities give 0, and fractions are cut off, so 12.9 becomes 12.
    return std::isfinite(v) ? (int)juce::jlimit(-1.0e6, 1.0e6, v) : 0;
}

} // namespace resizablecontainer_detail

//==============================================================================

ResizableFloatingTileContainer::InternalResizer::InternalResizer(ResizableFloatingTileContainer& owner, int gapIndex)
    : container(owner), index(gapIndex)
{
    setRepaintsOnMouseActivity(true);

    handle = resizablecontainer_detail::createGrip();

    if (!container.isVertical())
        handle.applyTransform(juce::AffineTransform::rotation(1.5707964f));
}

void ResizableFloatingTileContainer::InternalResizer::setNeighbours(FloatingTile* lastResizingBefore, bool anyAfter)
{
    lastBefore = lastResizingBefore;
    hasBefore = lastResizingBefore != nullptr;
    hasAfter = anyAfter;

    setMouseCursor(!isDragEnabled()         ? juce::MouseCursor::NormalCursor
                   : container.isVertical() ? juce::MouseCursor::UpDownResizeCursor
                                            : juce::MouseCursor::LeftRightResizeCursor);
}

void ResizableFloatingTileContainer::InternalResizer::collectTiles()
{
    tilesBefore.clearQuick();
    tilesAfter.clearQuick();

    for (int i = 0; i < container.getNumComponents(); ++i)
    {
        auto* tile = container.getComponent(i);
        const auto& ld = tile->getLayoutData();

        // Folded and pixel-sized children keep their size during a drag, so they are left out of
        // both sums.
        if (ld.isFolded() || ld.isAbsolute())
            continue;

        if (i <= index)
            tilesBefore.add(tile);
        else
            tilesAfter.add(tile);
    }
}

bool ResizableFloatingTileContainer::InternalResizer::isDragEnabled() const
{
    auto* last = lastBefore.get();
    return last != nullptr && !last->getLayoutData().isFolded() && !last->getLayoutData().isAbsolute();
}

bool ResizableFloatingTileContainer::InternalResizer::hasSomethingToResize() const
{
    return hasBefore && hasAfter;
}

void ResizableFloatingTileContainer::InternalResizer::mouseDown(const juce::MouseEvent& e)
{
    // Measured in the container's coordinates, because the bar itself moves during the drag.
    const auto p = e.getEventRelativeTo(&container).getMouseDownPosition();
    downPosition = container.isVertical() ? p.y : p.x;
    active = true;
    collectTiles();

    sizesBefore.clear();
    sizesAfter.clear();
    totalBefore = 0.0;
    totalAfter = 0.0;

    for (auto& t : tilesBefore)
    {
        const auto s = t != nullptr ? t->getLayoutData().getCurrentSize() : 0.0;
        sizesBefore.push_back(s);
        totalBefore += s;
    }

    for (auto& t : tilesAfter)
    {
        const auto s = t != nullptr ? t->getLayoutData().getCurrentSize() : 0.0;
        sizesAfter.push_back(s);
        totalAfter += s;
    }

    // Relative sizes are negative, so the sign is turned to get a positive total, and each side's
    // sum becomes a negative fraction of it. Sizes -0.3 and -0.1 before the bar and -0.4 after it
    // give a total of 0.8 and -0.5 for each side.
    const auto total = -(totalBefore + totalAfter);

    // Sizes that add up to nothing leave nothing to rescale.
    if (!(total > 0.0))
    {
        totalBefore = 0.0;
        totalAfter = 0.0;
        return;
    }

    totalAfter /= total;
    totalBefore /= total;
}

void ResizableFloatingTileContainer::InternalResizer::mouseDrag(const juce::MouseEvent& e)
{
    if (!hasSomethingToResize() || totalBefore == 0.0 || totalAfter == 0.0)
        return;

    const auto distance = container.isVertical() ? e.getDistanceFromDragStartY() : e.getDistanceFromDragStartX();
    const auto bounds = container.getContainerBounds();
    const auto extent = container.isVertical() ? bounds.getHeight() : bounds.getWidth();

    if (extent <= 0)
        return;

    const auto start = container.isVertical() ? bounds.getY() : bounds.getX();
    // The pointer is held inside the container, so delta is the signed share of the whole extent
    // by which the bar has moved: 30 pixels of 300 give 0.1.
    const auto position = juce::jlimit(start, start + extent, downPosition + distance);
    const auto delta = (double)(position - downPosition) / (double)extent;

    const auto write =
        [](juce::Array<juce::WeakReference<FloatingTile>>& tiles, const std::vector<double>& sizes, double factor)
    {
        // Starts from the sizes taken at mouse-down, so repeated drag events do not compound. The
        // upper limit of -0.001 keeps a squeezed tile relative, because a size above zero would be
        // read as pixels. Tiles deleted during the drag are skipped.
        for (int j = 0; j < tiles.size() && j < (int)sizes.size(); ++j)
            if (auto* t = tiles[j].get())
                t->getLayoutData().setCurrentSize(juce::jlimit(-1.0, -0.001, sizes[(size_t)j] * factor));
    };

    // With sides of -0.5 and -0.5 and a delta of 0.1 the factors are 1.2 and 0.8, so sizes -0.5
    // and -0.5 become -0.6 and -0.4. Tiles on one side keep their proportions as long as no limit
    // is reached.
    write(tilesBefore, sizesBefore, (totalBefore - delta) / totalBefore);
    write(tilesAfter, sizesAfter, (totalAfter + delta) / totalAfter);

    // Only the stored sizes have changed, not the container's bounds, so the layout has to be
    // asked for.
    container.resized();
}

void ResizableFloatingTileContainer::InternalResizer::mouseUp(const juce::MouseEvent&)
{
    active = false;
}

void ResizableFloatingTileContainer::InternalResizer::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff373737));

    if (getHeight() > getWidth())
    {
        g.setColour(juce::Colour(0xff4c4c4c));
        g.drawVerticalLine(0, 0.0f, (float)getHeight());
        g.drawVerticalLine(getWidth() - 1, 0.0f, (float)getHeight());
    }
    else
    {
        g.setColour(juce::Colour(0xff404040));
        g.drawHorizontalLine(0, 0.0f, (float)getWidth());
        g.drawHorizontalLine(getHeight() - 1, 0.0f, (float)getWidth());
    }

    if (!isDragEnabled())
        return;

    if (active)
        g.fillAll(juce::Colour(0xff90ffb1).withBrightness(0.8f));
    else if (isMouseOver())
        g.fillAll(juce::Colour(0xff90ffb1).withAlpha(0.2f));

    if (getWidth() >= 18 && getHeight() >= 18)
    {
        const auto area =
            juce::Rectangle<float>((float)(getWidth() / 2 - 12), (float)(getHeight() / 2 - 12), 24.0f, 24.0f);
        g.setColour(juce::Colours::white.withAlpha(active ? 1.0f : 0.2f));
        g.fillPath(handle, handle.getTransformToScaleToFit(area, true));
    }
}

//==============================================================================

ResizableFloatingTileContainer::ResizableFloatingTileContainer(FloatingTile* parent, bool isVerticalContainer)
    : FloatingTileContainer(parent),
      addButton("Add Column", juce::Colours::white.withAlpha(0.7f), juce::Colours::white, juce::Colours::white),
      vertical(isVerticalContainer)
{
    setStyleColour(bgColour, juce::Colour(0xff373737));
    setStyleColour(itemColour1, juce::Colour(0xff666666));

    addButton.setShape(resizablecontainer_detail::createAddIcon(vertical), false, false, true);
    addButton.addListener(this);
    addAndMakeVisible(addButton);

    addEmptyTile();

    // The bare area lets clicks through to what lies behind it, while tiles, bars and the button
    // still get theirs.
    setInterceptsMouseClicks(false, true);
}

ResizableFloatingTileContainer::~ResizableFloatingTileContainer()
{
    // off the child list from its end first: each tile and bar taken off alone searches it whole
    removeAllChildren();
    clearChildrenBeforeDestruction();
    resizers.clear();
    addButton.removeListener(this);
}

juce::Rectangle<int> ResizableFloatingTileContainer::getContainerBounds() const
{
    auto b = getLocalBounds();
    auto* tile = getParentShell();

    // The title takes the top 20 pixels: a height of 200 leaves 180, and one below 20 leaves 0
    // instead of a negative height.
    if (tile != nullptr && tile->showTitle())
        b = {b.getX(), b.getY() + 20, b.getWidth(), juce::jmax(0, b.getHeight() - 20)};

    return b;
}

void ResizableFloatingTileContainer::refreshOwnLayout()
{
    // Lays out as well, through resized(), so the animation flag is dropped only afterwards and
    // serves this one layout.
    rebuildResizers();
    animateNextLayout = false;
}

ResizableFloatingTileContainer::InternalResizer* ResizableFloatingTileContainer::getResizer(int i) const
{
    return juce::isPositiveAndBelow(i, (int)resizers.size()) ? resizers[(size_t)i].get() : nullptr;
}

void ResizableFloatingTileContainer::rebuildResizers()
{
    // The bars are kept and told their neighbours again: a bar the toolkit
    // deletes searches its parent's whole child list.
    const auto n = getNumComponents();
    // Bar i sits between children i and i + 1, so n children need n - 1 bars and an empty
    // container needs none.
    const auto gaps = (size_t)juce::jmax(0, n - 1);

    // Bars leave and join at the end, so each one's fixed index stays equal to its place in the
    // list.
    while (resizers.size() > gaps)
        resizers.pop_back();

    while (resizers.size() < gaps)
    {
        resizers.push_back(std::make_unique<InternalResizer>(*this, (int)resizers.size()));
        addAndMakeVisible(*resizers.back());
    }

    // which children resize, found once for all the gaps
    std::vector<bool> resizingAfter(gaps + 1, false);

    // Runs backwards so that each entry builds on the one after it; the extra last entry stays
    // false. For a resizing, a folded and a resizing child the entries are true, true, false.
    for (auto i = (int)gaps; --i >= 0;)
    {
        const auto& ld = getComponent(i + 1)->getLayoutData();
        resizingAfter[(size_t)i] = resizingAfter[(size_t)i + 1] || (!ld.isFolded() && !ld.isAbsolute());
    }

    FloatingTile* last = nullptr;

    for (size_t i = 0; i < gaps; ++i)
    {
        auto* tile = getComponent((int)i);
        const auto& ld = tile->getLayoutData();

        if (!ld.isFolded() && !ld.isAbsolute())
            last = tile;

        auto* r = resizers[i].get();
        r->setNeighbours(last, resizingAfter[i]);
        r->setVisible(r->hasSomethingToResize());
    }

    resized();
}

void ResizableFloatingTileContainer::setBoundsOnAxis(juce::Component* c, int position, int size,
                                                     juce::Rectangle<int> area)
{
    const auto b = vertical ? juce::Rectangle<int>(area.getX(), position, area.getWidth(), size)
                            : juce::Rectangle<int>(position, area.getY(), size, area.getHeight());

    // When an animation is requested, only visible tiles slide; bars go straight to their place.
    if (dynamic_cast<InternalResizer*>(c) == nullptr && animateNextLayout && c->isVisible())
        juce::Desktop::getInstance().getAnimator().animateComponent(c, b, 1.0f, 150, false, 1.3, 0.0);
    else
        c->setBounds(b);
}

void ResizableFloatingTileContainer::performLayout(juce::Rectangle<int> area)
{
    const auto n = getNumComponents();
    const auto visible = countVisibleChildren();

    // A lone visible child gets the whole container if its size is relative, and its own pixels,
    // at least 16, if it is absolute. Hidden children get bounds in the same way.
    if (visible == 1)
    {
        for (auto& r : resizers)
            r->setEnabled(false);

        for (int i = 0; i < n; ++i)
        {
            auto* c = getComponent(i);
            const auto& ld = c->getLayoutData();
            c->setVisible(ld.isVisible());

            if (!(ld.getCurrentSize() > 0.0))
                c->setBounds(getContainerBounds());
            else
                setBoundsOnAxis(c, getAxisStart(area),
                                juce::jmax(FoldedSize, resizablecontainer_detail::toPixels(ld.getCurrentSize())),
                                getContainerBounds());
        }

        return;
    }

    // First pass: what bars, folded tiles and pixel sizes leave of the axis goes to the relative
    // tiles. With 308 pixels and sizes -0.5, 100 and -0.5, two bars take 8 and the middle tile
    // 100, so 200 remain.
    auto available = getAxisSize(area);
    double relativeSum = 0.0;
    int visibleRelative = 0;

    for (int i = 0; i < n; ++i)
    {
        auto* c = getComponent(i);
        const auto& ld = c->getLayoutData();
        c->setVisible(ld.isVisible());

        if (!ld.isVisible())
            continue;

        if (i != n - 1)
            available -= ResizerSize;

        if (ld.isFolded())
            available -= FoldedSize;
        else if (ld.getCurrentSize() > 0.0)
            available -= resizablecontainer_detail::toPixels(ld.getCurrentSize());
        else
        {
            relativeSum -= ld.getCurrentSize();
            ++visibleRelative;
        }
    }

    // Second pass: places bar k - 1 and then child k. Counted from the start of the axis, the
    // example above puts the children at 0, 104 and 208 and the bars at 100 and 204.
    auto position = getAxisStart(area);

    for (int k = 0; k < n; ++k)
    {
        auto* c = getComponent(k);
        const auto& ld = c->getLayoutData();

        if (k > 0)
        {
            if (auto* r = getResizer(k - 1))
            {
                if (ld.isVisible())
                {
                    setBoundsOnAxis(r, position, ResizerSize, area);
                    position += ResizerSize;
                }
                else
                {
                    r->setEnabled(false);
                }
            }
        }

        if (!ld.isVisible())
            continue;

        if (ld.isFolded())
        {
            setBoundsOnAxis(c, position, FoldedSize, area);
            position += FoldedSize;
        }
        else if (!(ld.getCurrentSize() > 0.0))
        {
            // Relative sizes that add up to nothing share the space equally.
            const auto share =
                relativeSum > 0.0 ? -ld.getCurrentSize() / relativeSum : 1.0 / (double)juce::jmax(1, visibleRelative);
            const auto size = juce::jmax(FoldedSize, resizablecontainer_detail::toPixels(share * (double)available));
            // A tile that gets no more than its minimum size is hidden, yet position still moves
            // on past it, so its space stays empty.
            c->setVisible(ld.getMinSize() < size);
            setBoundsOnAxis(c, position, size, area);
            position += size;
        }
        else
        {
            const auto pixels = resizablecontainer_detail::toPixels(ld.getCurrentSize());
            const auto size = juce::jmax(FoldedSize, pixels);
            c->setVisible(ld.getMinSize() < size);
            setBoundsOnAxis(c, position, size, area);
            position += pixels;
        }
    }
}

void ResizableFloatingTileContainer::componentAdded(FloatingTile* tile)
{
    addAndMakeVisible(tile);

    if (vertical)
        tile->setBounds(0, 0, 0, getHeight());
    else
        tile->setBounds(0, 0, getWidth(), 0);

    notifySiblingChange();
    refreshLayout();
}

void ResizableFloatingTileContainer::componentRemoved(FloatingTile* tile)
{
    removeChildComponent(tile);
    notifySiblingChange();
    refreshLayout();
}

void ResizableFloatingTileContainer::buttonClicked(juce::Button* b)
{
    if (b == &addButton)
        addEmptyTile();
}

void ResizableFloatingTileContainer::mouseDown(const juce::MouseEvent& e)
{
    if (auto* tile = getParentShell())
        tile->mouseDown(e.getEventRelativeTo(tile));
}

void ResizableFloatingTileContainer::paint(juce::Graphics& g)
{
    g.setColour(getStyleColour(bgColour));
    g.fillRect(getContainerBounds());
}

void ResizableFloatingTileContainer::resized()
{
    auto* tile = getParentShell();

    // Nothing is laid out until the container has a parent and a shell tile with a current panel,
    // so earlier calls from rebuildResizers() end here.
    if (getParentComponent() == nullptr || tile == nullptr || tile->getCurrentPanel() == nullptr)
        return;

    addButton.setVisible(tile->showTitle() && isDynamic());
    addButton.setBounds(tile->shouldShowFoldButton() ? juce::Rectangle<int>(18, 1, 30, 15)
                                                     : juce::Rectangle<int>(1, 1, 30, 15));
    addButton.toFront(false);

    performLayout(getContainerBounds());

    for (auto& r : resizers)
        r->setVisible(true);
}

} // namespace runa

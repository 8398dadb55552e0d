#include "ui/floating_tiles/FloatingTilePopup.h"

#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

FloatingTilePopup::FloatingTilePopup(juce::Component* c, juce::Component* t, juce::Point<int> p)
    : target(t), point(p), content(c)
{
    jassert(t != nullptr);

    if (content != nullptr)
    {
        content->addComponentListener(this);
        addAndMakeVisible(content.get());
    }

    if (t != nullptr)
        t->addComponentListener(this);

    setSize(getRectangle(RectangleType::FullBounds).getWidth(), getRectangle(RectangleType::FullBounds).getHeight());
}

FloatingTilePopup::~FloatingTilePopup()
{
    if (content != nullptr)
        content->removeComponentListener(this);

    releaseTarget();
    content.reset();
}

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

juce::Rectangle<int> FloatingTilePopup::getRectangle(RectangleType type) const
{
    const auto w = content != nullptr ? content->getWidth() : 0;
    const auto h = content != nullptr ? content->getHeight() : 0;
    const auto t = hasTitle() ? 22 : 0;

    const auto innerBox = juce::Rectangle<int>(12, 12, juce::jmax(0, w + 16), juce::jmax(0, h + 16 + t));

    switch (type)
    {
    case RectangleType::FullBounds:
        return {0, 0, juce::jmax(0, w + 40), juce::jmax(0, h + 40 + t)};
    case RectangleType::InnerBox:
        return innerBox.withTrimmedTop(t);
    case RectangleType::TitleArea:
        return innerBox.withHeight(juce::jmin(t, innerBox.getHeight()));
    case RectangleType::ContentArea:
        return {20, 20 + t, w, h};
    }

    return {};
}

void FloatingTilePopup::updatePosition()
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
        return;

    if (auto* t = target.getComponent())
    {
        const auto p = tile->getLocalPoint(t, point);
        const auto w = getWidth();
        const auto h = getHeight();

        int left;

        if (w / 2 < tile->getWidth() - p.x)
            left = juce::jmax(0, p.x - w / 2);
        else
            left = juce::jmax(0, tile->getWidth() - w);

        arrowX = p.x - left;

        int top;

        if (h < tile->getHeight() - p.y)
        {
            arrowAtBottom = false;
            top = p.y;
        }
        else
        {
            arrowAtBottom = true;
            top = juce::jmax(0, p.y - h - 30);

            if (top == 0)
                arrowX = -1;
        }

        auto* parent = getParentComponent();
        setTopLeftPosition(parent != nullptr && parent != tile
                               ? parent->getLocalPoint(tile, juce::Point<int>(left, top))
                               : juce::Point<int>(left, top));
        resized();
        repaint();
        return;
    }

    // The tile deletes this popup.
    if (tile->getCurrentFloatingPanel() == this)
        tile->showComponentAsPopup(nullptr, nullptr, {});
}

void FloatingTilePopup::detachAndClose()
{
    releaseTarget();
    updatePosition();
}

void FloatingTilePopup::resized()
{
    if (content != nullptr)
        content->setTopLeftPosition(getRectangle(RectangleType::ContentArea).getPosition());
}

void FloatingTilePopup::componentMovedOrResized(juce::Component& c, bool, bool wasResized)
{
    if (&c == target.getComponent())
    {
        updatePosition();
        return;
    }

    if (&c == content.get() && wasResized)
    {
        const auto full = getRectangle(RectangleType::FullBounds);
        setSize(full.getWidth(), full.getHeight());
        updatePosition();
    }
}

void FloatingTilePopup::componentBeingDeleted(juce::Component& c)
{
    if (&c == target.getComponent())
    {
        releaseTarget();
        updatePosition();
    }
}

} // namespace runa

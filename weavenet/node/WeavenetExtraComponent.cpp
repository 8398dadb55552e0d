/*
 * Gives a node's extra components what they need from their surroundings: the enclosing node and
 * its colour, the pixel size, and some drawing help. The lookups walk up the parent chain, so
 * their results depend on where the component sits at the time of the call and should be asked for
 * again after it moves.
 */
#include "weavenet/node/WeavenetExtraComponent.h"

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"

namespace weavenet
{

NodeBase* ExtraComponentHelpers::findNode(const juce::Component* c)
{
    return NodeComponentInterface::findNodeOf(c);
}

juce::Font ExtraComponentHelpers::getBoldFont(float height)
{
    return NodeBase::getEditorFont(height);
}

bool ExtraComponentHelpers::isInsideNodeComponent(const juce::Component* c)
{
    // The search starts at the parent, so a node component does not count as being inside itself.
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<const NodeComponentInterface*>(p) != nullptr)
            return true;

    return false;
}

juce::Colour ExtraComponentHelpers::getNodeColour(const juce::Component* c, juce::Colour fallback)
{
    if (auto* n = findNode(c))
    {
        const auto colour = n->getColour();

        if (colour.getAlpha() != 0)
            return colour;
    }

    return fallback;
}

float ExtraComponentHelpers::getDevicePixel(const juce::Component* c)
{
    float scale = 1.0f;

    // A uniform scale s has the determinant s * s, so the root gives s back. A parent scaled by 2
    // on a display scaled by 1.5 gives 3, so a device pixel is 1/3 unit. A zero determinant counts
    // as 1.
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        scale *= std::abs(p->getTransform().getDeterminant()) > 0.0f
                     ? std::sqrt(std::abs(p->getTransform().getDeterminant()))
                     : 1.0f;

    return 1.0f / juce::jmax(0.01f, scale * getDisplayScale());
}

bool ExtraComponentHelpers::isVisibleUpToTop(const juce::Component* c)
{
    // Reads only the visible flags, so unlike isShowing() it needs no window. A null component
    // gives true.
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        if (!p->isVisible())
            return false;

    return true;
}

float ExtraComponentHelpers::getDisplayScale()
{
    if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return static_cast<float>(d->scale);

    return 1.0f;
}

juce::MouseCursor ExtraComponentHelpers::createIconCursor(const juce::Path& icon)
{
    const int size = juce::roundToInt(28.0f * getDisplayScale());
    juce::Image img(juce::Image::ARGB, size, size, true);
    juce::Graphics g(img);
    auto p = icon;
    p.scaleToFit(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size), true);
    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.fillPath(p);
    return juce::MouseCursor(img, 14, 14);
}

void ExtraComponentHelpers::fitPaths(juce::Path& first, juce::Path& second, juce::Rectangle<float> target)
{
    if (target.isEmpty() || first.isEmpty())
        return;

    // Computed once from the first path's bounds, before they change, so the second path keeps its
    // place relative to the first.
    const auto t =
        juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit).getTransformToFit(first.getBounds(), target);
    first.applyTransform(t);
    second.applyTransform(t);
}

void ExtraComponentHelpers::fillDashed(juce::Graphics& g, const juce::Path& p, float d)
{
    const float dashes[2] = {4.0f * d, 4.0f * d};
    juce::Path dashed;
    // The stroke comes back as the outline of the dashes, which is why it is filled.
    juce::PathStrokeType(2.0f * d).createDashedStroke(dashed, p, dashes, 2);
    g.fillPath(dashed);
}

} // namespace weavenet

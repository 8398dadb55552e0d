/*
 * Draws a two-dimensional pad whose dot follows the node's two outputs and leaves a fading trail.
 * Dragging writes the node's first two parameters and doesn't move the dot itself. The timer reads
 * the outputs back, pushes the old position onto the trail and repaints. Positions are kept
 * normalised in screen orientation, and getDotArea maps them to pixels for both dot and trail.
 */
#include "weavenet/nodes/control/XyEditor.h"

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"

#include <cmath>

namespace weavenet
{
namespace control
{

xy_editor::xy_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), xHandle(o != nullptr ? &o->getParameter() : nullptr, 0),
      yHandle(o != nullptr ? &o->getParameter() : nullptr, 1)
{
    for (auto* h : {&xHandle, &yHandle})
    {
        h->setTextFunction(getOutputLabel);
        addAndMakeVisible(*h);
    }

    setRepaintsOnMouseActivity(true);
    setSize(Width, Height);
    start();
}

juce::Component* xy_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // static_cast can't check a void pointer, so the caller must pass one made from an ObjectType
    // pointer.
    return new xy_editor(static_cast<ObjectType*>(o), u);
}

void xy_editor::resized()
{
    const auto b = getLocalBounds();
    // The handles line the pad's right and bottom edges. For 230 by 240 pixels, h1 is 230, the y
    // handle sits at (204, 2) with 24 by 198 and the x handle at (2, 204) with 198 by 24, around a
    // 200 pixel pad.
    const int w = b.getWidth(), h1 = b.getHeight() - 10;
    const int c = juce::jmin(w, 28), r = juce::jmin(h1, 28);

    yHandle.setBounds(b.getX() + w - c + 2, b.getY() + 2, juce::jmax(c - 4, 0), juce::jmax(h1 - r - 4, 0));
    xHandle.setBounds(b.getX() + 2, b.getY() + h1 - r + 2, juce::jmax(w - c - 4, 0), juce::jmax(r - 4, 0));
}

juce::Rectangle<float> xy_editor::getPadArea() const
{
    return juce::Rectangle<int>(1, 1, juce::jmax(getWidth() - 30, 0), juce::jmax(getHeight() - 40, 0)).toFloat();
}

juce::Rectangle<float> xy_editor::getDotArea(juce::Point<float> p) const
{
    // The dot travels the pad's size minus its own, so it stays inside for positions from 0 to 1.
    // On a 200 pixel pad, 0.5 puts its left edge at 1 + 176 * 0.5 = 89 and its centre at 101.
    // Small pads shrink the dot.
    const auto pad = getPadArea();
    const auto dw = juce::jlimit(0.0f, 24.0f, pad.getWidth() - 2.0f);
    const auto dh = juce::jlimit(0.0f, 24.0f, pad.getHeight() - 2.0f);
    return {pad.getX() + (pad.getWidth() - dw) * p.x, pad.getY() + (pad.getHeight() - dh) * p.y, dw, dh};
}

std::optional<juce::Point<double>> xy_editor::getDragValues(juce::Point<float> position) const
{
    const auto pad = getPadArea();
    // Inverse of getDotArea for a full-size dot: 13 is the pad's offset of 1 plus the dot's radius
    // of 12. On a 200 pixel pad, x = 101 gives 88 / 176 = 0.5. A pad of 24 pixels or less leaves
    // no travel to divide by, hence the empty result.
    const double rangeX = pad.getWidth() - 24.0, rangeY = pad.getHeight() - 24.0;

    if (rangeX <= 0.0 || rangeY <= 0.0)
        return std::nullopt;

    const double x = (position.x - 13.0) / rangeX;
    // Pixels grow downwards while the value grows upwards, so the top position gives 1.
    const double y = 1.0 - (position.y - 13.0) / rangeY;

    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;

    return juce::Point<double>(x, y);
}

void xy_editor::mouseDrag(const juce::MouseEvent& e)
{
    const auto values = getDragValues(e.position);
    auto* n = ExtraComponentHelpers::findNode(this);

    if (!values || n == nullptr || n->getNumParameters() < 2)
        return;

    n->getParameterFromIndex(0)->storeValueInTree(values->x);
    n->getParameterFromIndex(1)->storeValueInTree(values->y);
}

void xy_editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    auto& outputs = o->getParameter();
    const auto read = [&outputs](int i)
    {
        // A missing output or a non-finite value reads as 0. The finite test is needed because
        // jlimit lets NaN through.
        auto* out = i < outputs.getNumParameters() ? outputs.getOutput(i) : nullptr;
        const auto v = out != nullptr ? out->getDisplayValue() : 0.0;
        return static_cast<float>(std::isfinite(v) ? juce::jlimit(0.0, 1.0, v) : 0.0);
    };

    // The old position must be saved before current is overwritten. It goes in on every tick,
    // newest first, so the trail shrinks into the dot once the outputs rest.
    trail.insert(0, current);

    if (trail.size() > MaxTrail)
        trail.removeLast(trail.size() - MaxTrail);

    // y is flipped here once, so the drawing code needs no further inversion.
    current = {read(0), 1.0f - read(1)};
    repaint();
}

// Joins the dot's centre to the trail points from newest to oldest. farthest receives the point
// most distant from the dot, or the dot's own centre when the trail is empty.
juce::Path xy_editor::createTrailPath(juce::Point<float>& farthest) const
{
    const auto start = getDotArea(current).getCentre();
    farthest = start;
    float maxDistance = 0.0f;

    juce::Path p;
    p.startNewSubPath(start);

    for (const auto& t : trail)
    {
        const auto c = getDotArea(t).getCentre();
        p.lineTo(c);

        if (const auto d = c.getDistanceFrom(start); d > maxDistance)
        {
            maxDistance = d;
            farthest = c;
        }
    }

    return p.createPathWithRoundedCorners(24.0f);
}

void xy_editor::paint(juce::Graphics& g)
{
    const auto pad = getPadArea();

    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.fillRoundedRectangle(pad, 12.0f);
    g.drawRoundedRectangle(pad, 12.0f, 1.0f);
    g.drawVerticalLine(juce::roundToInt(pad.getCentreX()), pad.getY() + 4.0f, pad.getBottom() - 4.0f);
    g.drawHorizontalLine(juce::roundToInt(pad.getCentreY()), pad.getX() + 4.0f, pad.getRight() - 4.0f);

    // a node without a colour (transparent) draws in grey
    const auto c = ExtraComponentHelpers::getNodeColour(this, juce::Colour(0xffaaaaaa));
    g.setColour(c);
    const auto dot = getDotArea(current);
    g.drawEllipse(dot, 2.0f);
    g.fillEllipse(dot.reduced(4.0f));

    juce::Point<float> farthest;
    const auto path = createTrailPath(farthest);

    // The radial gradient needs farthest from the call above: the colour fades from half opacity
    // at the dot to nothing at that distance.
    g.setGradientFill(juce::ColourGradient(c.withAlpha(0.5f), dot.getCentre(), c.withAlpha(0.0f), farthest, true));
    g.strokePath(path, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace control
} // namespace weavenet

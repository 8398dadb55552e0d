/*
 * Rounds coordinates to a pixel grid laid over the outermost component. The constructor derives
 * the grid step and line thickness once, and each snap converts to that component, rounds, and
 * converts back.
 */
#include "ui/laf/PixelAlignedGraphics.h"

#include <cmath>

namespace runa
{

namespace
{

juce::Component& outermostOf(juce::Component& c)
{
    auto* top = &c;

    while (auto* p = top->getParentComponent())
        top = p;

    return *top;
}

} // namespace

PixelAlignedGraphics::PixelAlignedGraphics(juce::Graphics& g_, juce::Component& c)
    : g(g_), component(c), topLevel(outermostOf(c)),
      componentScale(juce::Component::getApproximateScaleFactorForComponent(&c)),
      physicalScale(g_.getInternalContext().getPhysicalPixelScaleFactor())
{
    lineThickness = std::floor(physicalScale) / physicalScale;

    // A scale below 1 floors to 0 and a scale of 0 gives 0 / 0; both fall back to one unit. A
    // scale of 1.5 gives 1 / 1.5 = 0.67.
    if (lineThickness == 0.0f || !std::isfinite(lineThickness))
        lineThickness = 1.0f;

    pixelSize = componentScale / physicalScale;
}

float PixelAlignedGraphics::snapX(float x) const
{
    const auto inTop = topLevel.getLocalPoint(&component, juce::Point<float>(x, 0.0f));
    const auto n = std::round(inTop.x / pixelSize);
    return component.getLocalPoint(&topLevel, juce::Point<float>(n * pixelSize, 0.0f)).x;
}

float PixelAlignedGraphics::snapY(float y) const
{
    const auto inTop = topLevel.getLocalPoint(&component, juce::Point<float>(0.0f, y));
    const auto n = std::round(inTop.y / pixelSize);
    return component.getLocalPoint(&topLevel, juce::Point<float>(0.0f, n * pixelSize)).y;
}

void PixelAlignedGraphics::drawOnePixelRect(juce::Rectangle<float> r)
{
    const auto left = snapX(r.getX());
    const auto top = snapY(r.getY());
    // Both edges are snapped and then subtracted; rounding the width itself could leave the right
    // edge between pixels.
    const auto width = snapX(r.getRight()) - left;
    const auto height = snapY(r.getBottom()) - top;

    if (std::isnan(left))
    {
        g.drawRect(r, 1.0f);
        return;
    }

    g.drawRect(juce::Rectangle<float>(left, top, width, height), lineThickness);
}

} // namespace runa

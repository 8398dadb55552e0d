#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Snaps coordinates of one paint call to physical pixels, so that thin
    lines stay sharp at any display scale. Made on the stack from the paint
    call's graphics context and the component being painted.

    Coordinates are snapped in the component's outermost ancestor, so two
    components of one window meet the same pixel grid.
*/
class PixelAlignedGraphics
{
public:
    PixelAlignedGraphics(juce::Graphics& g, juce::Component& c);

    /** x moved to the nearest physical pixel edge. */
    float snapX(float x) const;

    /** y moved to the nearest physical pixel edge. */
    float snapY(float y) const;

    /** The outline of r with its edges on physical pixels, one physical pixel
        thick (r itself, 1 unit thick, when the edges cannot be snapped). */
    void drawOnePixelRect(juce::Rectangle<float> r);

    /** One whole number of physical pixels (at least one) in component units,
        never more than one unit. */
    float getLineThickness() const noexcept { return lineThickness; }

    /** The size of one physical pixel in component units. */
    float getPixelSize() const noexcept { return pixelSize; }

private:
    juce::Graphics& g;
    juce::Component& component;
    juce::Component& topLevel;
    float componentScale, physicalScale, lineThickness, pixelSize;
};

} // namespace runa

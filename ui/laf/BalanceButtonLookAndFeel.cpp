/*
 * Paints a rotary slider as a pie-shaped track under a value arc that runs from the top to the
 * current position.
 */
#include "ui/laf/BalanceButtonLookAndFeel.h"

#include <cmath>

namespace runa
{

void BalanceButtonLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPosProportional, float, float, juce::Slider& s)
{
    // A position that is not finite is drawn as the centre, 0.5.
    const auto q = std::isfinite(sliderPosProportional) ? sliderPosProportional : 0.5f;
    const auto d = height - juce::jmin(height, 3);
    const auto size = juce::jmin(d, width) - (s.isMouseButtonDown(false) ? 1 : 0);
    const juce::Rectangle<float> area((float)(x + (width - size) / 2), (float)(y + (d - size) / 2), (float)size,
                                      (float)size);

    if (area.isEmpty())
        return;

    // Angles run clockwise from the top: q 0.5 ends the value arc at 0, so it is empty, and q 1
    // ends it at 2.7, where the track ends.
    juce::Path track, value;
    track.addPieSegment(area, -2.7f, 2.7f, 0.6f);
    value.addPieSegment(area, 0.0f, q * 5.4f - 2.7f, 0.6f);

    g.setColour(juce::Colours::black.withAlpha(q == 0.5f ? 0.15f : 0.3f));
    g.fillPath(track);

    const auto t = (s.isMouseOverOrDragging() ? 0.8f : 0.5f) + (s.isMouseButtonDown(true) ? 0.2f : 0.0f);
    g.setColour(juce::Colour(0xFF111111).withAlpha(juce::jmin(1.0f, t)));
    g.fillPath(value);
}

} // namespace runa

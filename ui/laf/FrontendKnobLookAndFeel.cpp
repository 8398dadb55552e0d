/*
 * Draws a knob by copying one square frame out of a vertical strip, chosen by the slider's value.
 * Setting a custom strip replaces both stored strips, so the slider's name no longer matters.
 */
#include "ui/laf/FrontendKnobLookAndFeel.h"

#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <cmath>

namespace runa
{

FrontendKnobLookAndFeel::FrontendKnobLookAndFeel() = default;
FrontendKnobLookAndFeel::~FrontendKnobLookAndFeel() = default;

void FrontendKnobLookAndFeel::setCustomFilmstrip(const juce::Image& image, int newNumFrames)
{
    if (image.isNull() || newNumFrames < 1)
        return;

    volumeStrip = image;
    balanceStrip = image;
    numFrames = newNumFrames;
    useCustomStrip = true;
}

void FrontendKnobLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int, int, float, float, float,
                                               juce::Slider& s)
{
    const auto& strip = useCustomStrip || s.getName() == "Volume" ? volumeStrip : balanceStrip;

    if (strip.isNull())
        return;

    // Frames are square, so the height of one also serves as its width.
    const auto size = strip.getHeight() / numFrames;
    const auto p = GlobalRunaLookAndFeel::getSliderProportion(s);
    const auto last = numFrames - 1;
    // With 127 frames a proportion of 0.5 picks frame 63.
    const auto index = std::isfinite(p) ? (int)juce::jlimit(0.0, (double)last, last * p) : 0;

    // Custom strips skip this and keep the opacity the graphics context already has.
    if (!useCustomStrip)
    {
        const auto alpha = s.isMouseButtonDown() ? 1.0f : (s.isMouseOver() ? 0.8f : 0.5f);
        g.setColour(juce::Colours::black.withAlpha(alpha));
    }

    g.drawImageAt(strip.getClippedImage({0, index * size, size, size}), 0, 0);
}

} // namespace runa

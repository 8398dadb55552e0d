/*
 * Picks a frame from an image strip and draws it for knobs and toggle buttons. Setting the strip
 * fixes the frame size, painting turns the control's state into a frame index, and a shared
 * routine cuts out and scales that frame. Where the strip does not suit the control, painting is
 * passed to the base class.
 */
#include "ui/laf/FilmstripLookAndFeel.h"

#include <cmath>

namespace runa
{

FilmstripLookAndFeel::FilmstripLookAndFeel() = default;
FilmstripLookAndFeel::~FilmstripLookAndFeel() = default;

void FilmstripLookAndFeel::setFilmstripImage(const juce::Image& newImage, int numberOfStrips, bool isVertical)
{
    image = newImage;
    numStrips = numberOfStrips;
    vertical = isVertical;

    if (numStrips != 0)
    {
        // Whole-number division: a strip 1000 pixels high with 128 frames gets frames of 7 pixels,
        // and the last 104 pixels are not used.
        frameWidth = vertical ? image.getWidth() : image.getWidth() / numStrips;
        frameHeight = vertical ? image.getHeight() / numStrips : image.getHeight();
    }
}

void FilmstripLookAndFeel::setScaleFactor(float newScaleFactor)
{
    scaleFactor = newScaleFactor;
}

int FilmstripLookAndFeel::getFrameIndex(double proportion) const
{
    // With 128 strips the last index is 127, so a proportion of 0.5 gives 63.5 and frame 63.
    const auto last = juce::jmax(0, numStrips - 1);

    if (!std::isfinite(proportion))
        return 0;

    // limited before the cast: a proportion beyond the range would make an index the strip does not hold
    return (int)juce::jlimit(0.0, (double)last, (double)last * proportion);
}

void FilmstripLookAndFeel::drawFrame(juce::Graphics& g, int index, bool enabled) const
{
    const auto area = vertical ? juce::Rectangle<int>(0, index * frameHeight, frameWidth, frameHeight)
                               : juce::Rectangle<int>(index * frameWidth, 0, frameWidth, frameHeight);
    const auto frame = image.getClippedImage(area);

    // a scale that is not a number draws at 1; the size stays within what an int holds
    const auto scale = std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
    const auto size = [scale](int length) { return (int)juce::jlimit(0.0f, 65536.0f, (float)length * scale); };

    // The colour itself does not show: drawImage takes just its alpha, which draws disabled
    // controls at half strength.
    g.setColour(juce::Colours::black.withAlpha(enabled ? 1.0f : 0.5f));
    g.drawImage(frame, 0, 0, size(frameWidth), size(frameHeight), 0, 0, frameWidth, frameHeight, false);
}

void FilmstripLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                            juce::Slider& s)
{
    if (image.isNull() || numStrips <= 0)
    {
        GlobalRunaLookAndFeel::drawRotarySlider(g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                                rotaryEndAngle, s);
        return;
    }

    // The proportion is computed from the slider's value; the position passed in serves the
    // fallback alone.
    drawFrame(g, getFrameIndex(getSliderProportion(s)), s.isEnabled());
}

void FilmstripLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool isDown)
{
    if (image.isNull() || (numStrips != 2 && numStrips != 6))
    {
        GlobalRunaLookAndFeel::drawToggleButton(g, b, isHighlighted, isDown);
        return;
    }

    int index = b.getToggleState() ? 1 : 0;

    // Six strips hold off and on pairs in the order normal, pressed, hovered. Pressed wins over
    // hovered: a ticked button held down uses frame 3, one merely hovered frame 5.
    if (numStrips == 6)
        index += isDown ? 2 : (isHighlighted ? 4 : 0);

    drawFrame(g, index, b.isEnabled());
}

} // namespace runa

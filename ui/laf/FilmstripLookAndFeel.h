#pragma once

#include "ui/laf/GlobalRunaLookAndFeel.h"

namespace runa
{

/** Draws knobs and toggle buttons from a film strip: one image of frames stacked vertically or side by side,
    of which the control's value picks one. Without a usable strip it draws like the global look. */
class FilmstripLookAndFeel : public GlobalRunaLookAndFeel
{
public:
    FilmstripLookAndFeel();
    ~FilmstripLookAndFeel() override;

    /** With a number of strips other than 0 the frame size follows the image; with 0 it stays. */
    void setFilmstripImage(const juce::Image& image, int numberOfStrips, bool isVertical);
    void setScaleFactor(float newScaleFactor);

    /** The frame of a knob: (int)((strips - 1) * proportion), limited to the strip; 0 for a proportion that is
        not finite. */
    int getFrameIndex(double proportion) const;

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool isDown) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;

private:
    void drawFrame(juce::Graphics& g, int index, bool enabled) const;

    int frameHeight = 0;
    int frameWidth = 0;
    float scaleFactor = 1.0f;
    bool vertical = true;
    juce::Image image;
    int numStrips = 0;
};

} // namespace runa

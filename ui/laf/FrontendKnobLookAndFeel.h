#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Knobs drawn from a film strip of square frames: the first strip for knobs named "Volume" or a custom strip,
    the second one for the others. Without strips nothing is drawn. */
class FrontendKnobLookAndFeel : public juce::LookAndFeel_V3
{
public:
    FrontendKnobLookAndFeel();
    ~FrontendKnobLookAndFeel() override;

    /** Ignored for a null image or a frame count below 1. */
    void setCustomFilmstrip(const juce::Image& image, int numFrames);

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;

    int getNumFrames() const noexcept { return numFrames; }
    bool isUsingCustomImage() const noexcept { return useCustomStrip; }

private:
    int numFrames = 127;
    bool useCustomStrip = false;
    juce::Image volumeStrip, balanceStrip;
};

} // namespace runa

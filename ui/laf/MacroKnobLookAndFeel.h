#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** 48-pixel macro knobs drawn as a pie arc with the value text in the middle. */
class MacroKnobLookAndFeel : public juce::LookAndFeel_V3
{
public:
    MacroKnobLookAndFeel();
    ~MacroKnobLookAndFeel() override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;
    juce::Label* createSliderTextBox(juce::Slider& s) override;

    juce::Image ring, ring2;
};

} // namespace runa

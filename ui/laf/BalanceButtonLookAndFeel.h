#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Small balance knobs: a pie arc that grows from the top towards either side. */
class BalanceButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;
};

} // namespace runa

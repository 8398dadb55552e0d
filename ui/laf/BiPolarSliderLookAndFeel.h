#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The base of the slider-pack look: no linear slider background, regular 13 labels. */
class BiPolarSliderLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                    juce::Slider& s) override;
    juce::Font getLabelFont(juce::Label& l) override;
};

} // namespace runa

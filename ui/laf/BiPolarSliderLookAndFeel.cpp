/*
 * Suppresses the background of linear sliders with an empty override and hands labels the current
 * regular font at a height of 13.
 */
#include "ui/laf/BiPolarSliderLookAndFeel.h"

#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

void BiPolarSliderLookAndFeel::drawLinearSliderBackground(juce::Graphics&, int, int, int, int, float, float, float,
                                                          const juce::Slider::SliderStyle, juce::Slider&)
{
}

juce::Font BiPolarSliderLookAndFeel::getLabelFont(juce::Label&)
{
    return getCurrentRegularFont(13.0f);
}

} // namespace runa

/*
 * Shows a tooltip bar as tile content: the constructor sets default style colours, and
 * fromDynamicObject passes the resulting colours and font on to the bar.
 */
#include "ui/floating_tiles/TooltipPanel.h"

namespace runa
{

TooltipPanel::TooltipPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff383838));
    setStyleColour(itemColour1, juce::Colours::white.withAlpha(0.2f));
    setStyleColour(textColour, juce::Colours::white.withAlpha(0.8f));
    addAndMakeVisible(bar);
}

void TooltipPanel::fromDynamicObject(const juce::var& data)
{
    // Goes first, since the getters below must read the style after the base has handled the data.
    FloatingTileContent::fromDynamicObject(data);

    bar.setColour(TooltipBar::backgroundColour, getStyleColour(bgColour));
    bar.setColour(TooltipBar::iconColour, getStyleColour(itemColour1));
    bar.setColour(TooltipBar::textColour, getStyleColour(textColour));
    bar.setFont(getFont());
}

} // namespace runa

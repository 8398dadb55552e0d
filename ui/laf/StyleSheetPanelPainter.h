#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A look-and-feel that can draw a panel from a style sheet. Panels reach
    the style-sheet look of a later layer through this interface. */
struct StyleSheetPanelPainter
{
    virtual ~StyleSheetPanelPainter() = default;

    /** Draws the panel's background and the text its sheet gives; false
        when no style sheet applies to the panel. */
    virtual bool paintPanelFromStyleSheet(juce::Graphics& g, juce::Component& panel) = 0;
};

} // namespace runa

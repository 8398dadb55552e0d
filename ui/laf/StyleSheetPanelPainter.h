#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A look-and-feel that can draw a panel or an image component from a style
    sheet. Panels and images reach the style-sheet look of a later layer
    through this interface. */
struct StyleSheetPanelPainter
{
    virtual ~StyleSheetPanelPainter() = default;

    /** Draws the panel's background and the text its sheet gives; false
        when no style sheet applies to the panel. */
    virtual bool paintPanelFromStyleSheet(juce::Graphics& g, juce::Component& panel) = 0;

    /** Draws the image over the component as its "img" sheet says; false
        when no such sheet applies to the component. */
    virtual bool drawImageWithCSS(juce::Graphics& g, juce::Component& c, const juce::Image& image) = 0;
};

} // namespace runa

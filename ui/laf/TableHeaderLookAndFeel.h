#pragma once

#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

/** Flat grey column headers of the framework's tables; the header itself has no background. */
class TableHeaderLookAndFeel : public PopupLookAndFeel
{
public:
    TableHeaderLookAndFeel();
    ~TableHeaderLookAndFeel() override;

    void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    juce::Font font;
    juce::Colour bgColour{0xFF474747};
    juce::Colour textColour{0xA2FFFFFF};
};

} // namespace runa

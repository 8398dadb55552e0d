/*
 * Paints table column headers as flat boxes with bold, left-aligned text, and leaves the header's
 * own background empty. Each column is drawn from its name and size alone; mouse state and column
 * flags change nothing.
 */
#include "ui/laf/TableHeaderLookAndFeel.h"

#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

TableHeaderLookAndFeel::TableHeaderLookAndFeel() : font(getCurrentBoldFont(14.0f)) {}

TableHeaderLookAndFeel::~TableHeaderLookAndFeel() = default;

void TableHeaderLookAndFeel::drawTableHeaderBackground(juce::Graphics&, juce::TableHeaderComponent&) {}

void TableHeaderLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent&,
                                                   const juce::String& columnName, int, int width, int height, bool,
                                                   bool, int)
{
    if (width <= 0)
        return;

    g.setColour(bgColour);
    // The last pixel column stays unpainted, which leaves a thin gap before the next header.
    g.fillRect(0.0f, 0.0f, (float)(width - 1), (float)height);

    g.setFont(font);
    g.setColour(textColour);
    g.drawText(columnName, 3, 0, width - 3, height, juce::Justification::centredLeft, true);
}

} // namespace runa

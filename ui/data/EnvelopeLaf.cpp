/*
 * Draws the handles and the value label of a table editor, both in the editor's own line colour,
 * and keeps no state between calls.
 */
#include "ui/data/EnvelopeLaf.h"

namespace runa
{

void EnvelopeLaf::paintHandle(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> handleArea, bool,
                              bool isHovered, bool isDragged)
{
    const auto c = te.findColour(TableEditor::lineColour);
    // The dot is 8 pixels across and centred whatever the size of the handle area; the ring drawn
    // while dragging adds 1.5 on each side, so it is 11 across.
    const auto dot = handleArea.withSizeKeepingCentre(8.0f, 8.0f);

    g.setColour(c.withAlpha(isHovered || isDragged ? 1.0f : 0.6f));
    g.fillEllipse(dot);

    if (isDragged)
    {
        g.setColour(juce::Colours::white);
        g.drawEllipse(dot.expanded(1.5f), 1.0f);
    }
}

void EnvelopeLaf::paintValueLabel(juce::Graphics& g, TableEditor& te, const juce::Font& f, const juce::String& text,
                                  juce::Rectangle<float> labelArea)
{
    if (!te.showsValueLabel())
        return;

    g.setColour(juce::Colour(0xDD222222));
    g.fillRoundedRectangle(labelArea, 3.0f);
    g.setColour(te.findColour(TableEditor::lineColour));
    g.drawRoundedRectangle(labelArea, 3.0f, 1.0f);
    g.setFont(f);
    g.drawText(text, labelArea, juce::Justification::centred, false);
}

} // namespace runa

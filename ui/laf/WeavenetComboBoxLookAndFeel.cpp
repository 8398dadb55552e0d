/*
 * Draws combo boxes as dark pills with a triangle pointing down at the right end, and sets their
 * font and text colour. The box itself comes from drawNodeBackground, which is static so that
 * other code can draw the same background without an instance.
 */
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

#include "core/gui/GraphicsUtilities.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

void WeavenetComboBoxLookAndFeel::drawNodeBackground(juce::Graphics& g, juce::Rectangle<float> area, bool rounded)
{
    const juce::Colour fill(0xFF262626), outline(0xFF060609);

    if (rounded)
    {
        // Half the height as corner radius turns the short ends into half circles.
        const auto corner = area.getHeight() / 2.0f;
        g.setColour(fill);
        g.fillRoundedRectangle(area, corner);
        g.setColour(outline);
        // Moving the one-pixel outline in by half a pixel keeps its whole stroke inside the area;
        // the size is kept from going negative for tiny areas.
        g.drawRoundedRectangle(area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax(0.0f, area.getWidth() - 1.0f),
                               juce::jmax(0.0f, area.getHeight() - 1.0f), corner, 1.0f);
    }
    else
    {
        g.setColour(fill);
        g.fillRect(area);
        g.setColour(outline);
        g.drawRect(area, 1.0f);
    }
}

void WeavenetComboBoxLookAndFeel::drawComboBox(juce::Graphics& g, int, int, bool, int, int, int, int,
                                               juce::ComboBox& box)
{
    const auto area = box.getLocalBounds().toFloat();
    drawNodeBackground(g, area, true);

    const auto h = area.getHeight();
    const auto s = juce::jmin(area.getWidth(), h);

    juce::Path arrow;
    arrow.addTriangle(0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f);
    // The arrow's target lies in a square at the right end, inset by a third of the height. A box
    // of 120 x 30 gives x = 120 - 30 + 10 = 100, y = 10 and a size of 10 x 10.
    GraphicsUtilities::scalePathToFit(arrow, {area.getRight() - s + h / 3.0f, area.getY() + h / 3.0f,
                                              juce::jmax(0.0f, s - 2.0f * h / 3.0f), juce::jmax(0.0f, h / 3.0f)});

    g.setColour(box.findColour(juce::ComboBox::textColourId, false));
    g.fillPath(arrow);
}

juce::Font WeavenetComboBoxLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return getCurrentBoldFont(14.0f);
}

juce::Label* WeavenetComboBoxLookAndFeel::createComboBoxTextBox(juce::ComboBox& box)
{
    auto* label = PopupLookAndFeel::createComboBoxTextBox(box);
    label->setColour(juce::Label::textColourId, juce::Colour(0xFFAAAAAA));
    return label;
}

} // namespace runa

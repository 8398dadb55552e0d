/*
 * Draws property panels in a flat dark style: section headers, rows with a name on the left and a
 * control on the right, and the buttons, sliders and popup backgrounds used in them.
 * getPropertyComponentContentPosition decides where a row is split, and the label drawing asks it
 * for the same split, so name and control stay clear of each other. Slider bars are computed by
 * getSliderBarProportion from the slider's value and then painted by drawLinearSlider. Fonts are
 * members that setFontForAll can replace together, while button texts and section headers fetch a
 * bold font on their own.
 */
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include "resources/dialogs/DialogUtilities.h"

#include <cmath>

namespace runa
{

RuPropertyPanelLookAndFeel::RuPropertyPanelLookAndFeel()
    : comboFont(getCurrentRegularFont(13.0f)), textButtonFont(comboFont), labelFont(comboFont), popupFont(comboFont)
{
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xFF333333));
    setColour(juce::PopupMenu::textColourId, juce::Colour(0xFF999999));
    // Highlighted items swap the two greys of normal items, so a change to one pair should be
    // carried over to the other.
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xFF999999));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xFF333333));
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xFF999999));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFF90FFB1).withAlpha(0.5f));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFF90FFB1));
}

RuPropertyPanelLookAndFeel::~RuPropertyPanelLookAndFeel() = default;

// Stores the font without repainting anything; components show it when they next ask for their
// font.
void RuPropertyPanelLookAndFeel::setFontForAll(const juce::Font& newFont)
{
    comboFont = newFont;
    textButtonFont = newFont;
    labelFont = newFont;
    popupFont = newFont;
}

void RuPropertyPanelLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                      bool isMouseOverButton, bool isButtonDown)
{
    const auto r = b.getLocalBounds().toFloat();

    if (b.getToggleState())
    {
        g.setColour(juce::Colour(0xFF90FFB1).withAlpha(0.4f));
        g.fillRoundedRectangle(r, 2.0f);
    }

    // Hover and press each add a layer of the same faint white, so a button pressed under the
    // mouse is brighter than a hovered one: two layers cover about 0.19.
    g.setColour(juce::Colours::white.withAlpha(0.1f));

    if (isMouseOverButton)
        g.fillRoundedRectangle(r, 2.0f);

    if (isButtonDown)
        g.fillRoundedRectangle(r, 2.0f);
}

juce::Font RuPropertyPanelLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return textButtonFont;
}

void RuPropertyPanelLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // Does not use textButtonFont, so setFontForAll leaves the drawn button text unchanged.
    g.setFont(getCurrentBoldFont(14.0f));
    g.setColour(b.getToggleState() ? juce::Colours::black : juce::Colours::white);
    g.drawText(b.getButtonText(), b.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

void RuPropertyPanelLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRect(0, 0, width, height);
}

float RuPropertyPanelLookAndFeel::getSliderBarProportion(const juce::Slider& s, int width, bool& isBipolar, float& barX)
{
    const auto minimum = s.getMinimum();
    const auto maximum = s.getMaximum();
    // Both outputs are set before the early return, so the caller can use them even when the range
    // is empty.
    isBipolar = minimum < 0.0 && maximum > 0.0;
    barX = 2.0f;

    const auto range = maximum - minimum;

    // Avoids a division by zero for a slider whose limits are equal.
    if (range <= 0.0)
        return 0.0f;

    const auto w = (float)(width - 2);

    if (isBipolar)
    {
        const auto u = (float)((s.getValue() - minimum) / range);
        // The bar spans from the middle of the range to the value, so its left end is whichever
        // comes first. With -10 to 10 and a width of 102, w is 100: the value 5 gives u 0.75, a
        // start at 52 and a length of 0.25, while -5 gives u 0.25 and a start at 27.
        barX = 2.0f + juce::jmin(u, 0.5f) * w;
        return std::abs(0.5f - u);
    }

    const auto linear = juce::jlimit(0.0, 1.0, (s.getValue() - minimum) / range);
    // Applies the slider's skew: on 0 to 100 with skew 0.5, the value 25 fills half the bar. The
    // clamp before it keeps pow from a negative base, which would give NaN.
    return (float)std::pow(linear, s.getSkewFactor());
}

void RuPropertyPanelLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float, float,
                                                  float, const juce::Slider::SliderStyle, juce::Slider& s)
{
    g.fillAll(s.findColour(juce::Slider::backgroundColourId));

    bool bipolar = false;
    float barX = 2.0f;
    const auto t = getSliderBarProportion(s, width, bipolar, barX);
    // Must match the width used in getSliderBarProportion, or a bipolar bar would no longer meet
    // the middle.
    const auto w = (float)(width - 2);

    // Covers a value at the minimum, a bipolar value at the middle, and a slider at most 2 pixels
    // wide.
    if (w * t <= 0.0f)
        return;

    const auto c = s.findColour(juce::Slider::thumbColourId).withMultipliedAlpha(s.isEnabled() ? 0.8f : 0.4f);
    g.setGradientFill(juce::ColourGradient(c, 0.0f, 0.0f, c, 0.0f, (float)height, false));
    g.fillRect(barX, 2.0f, w * t, (float)(height - 2));
}

void RuPropertyPanelLookAndFeel::drawPropertyPanelSectionHeader(juce::Graphics& g, const juce::String& name,
                                                                bool isOpen, int width, int height)
{
    const auto fw = (float)width;
    const auto fh = (float)height;

    g.setColour(juce::Colour(0xFF1B1B1B));
    g.fillRect(0, 0, width, height);

    // The gradient and both edge lines are almost transparent, so they need the opaque fill
    // beneath them.
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0x06FFFFFF), 0.0f, 0.0f, juce::Colour(0x10000000), 0.0f, fh, false));
    g.fillRect(0, 0, width, height);

    g.setColour(juce::Colour(0x10FFFFFF));
    g.drawHorizontalLine(0, 0.0f, fw);
    g.setColour(juce::Colour(0x58000000));
    g.drawHorizontalLine(height - 1, 0.0f, fw);

    // The box takes three quarters of the height and is centred in it: at height 24 it is 18
    // pixels with an indent of 3, and the text starts at 26.
    const auto size = fh * 0.75f;
    const auto indent = (fh - size) * 0.5f;
    LookAndFeel_V3::drawTreeviewPlusMinusBox(g, {indent, indent, size, size}, juce::Colours::black, isOpen, false);

    const auto textX = (int)(2.0f * indent + size + 2.0f);
    g.setColour(juce::Colour(0xFFA2A2A2));
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText(name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void RuPropertyPanelLookAndFeel::drawPropertyComponentBackground(juce::Graphics& g, int width, int height,
                                                                 juce::PropertyComponent&)
{
    g.fillAll(propertyBgColour);
    // A light top line and a dark bottom line set neighbouring rows apart.
    g.setColour(juce::Colours::white.withAlpha(0.03f));
    g.drawHorizontalLine(0, 0.0f, (float)width);
    g.setColour(juce::Colours::black.withAlpha(0.05f));
    g.drawHorizontalLine(height - 1, 0.0f, (float)width);
}

void RuPropertyPanelLookAndFeel::drawPropertyComponentLabel(juce::Graphics& g, int, int,
                                                            juce::PropertyComponent& component)
{
    g.setColour(juce::Colour(0xFFDDDDDD).withMultipliedAlpha(component.isEnabled() ? 1.0f : 0.6f));
    g.setFont(labelFont);

    const auto r = getPropertyComponentContentPosition(component);

    // The text is 8 pixels narrower than the label column, so below 9 there is no width left to
    // draw in.
    if (r.getX() < 9)
        return;

    g.drawFittedText(component.getName(), 3, r.getY(), r.getX() - 8, r.getHeight(), juce::Justification::centredRight,
                     2, 0.0f);
}

juce::Rectangle<int> RuPropertyPanelLookAndFeel::getPropertyComponentContentPosition(juce::PropertyComponent& component)
{
    // The label column never takes more than a third of the row: with a label width of 110, a 300
    // pixel row gives 100 and a 600 pixel row gives 110.
    const auto textW = juce::jmin(labelWidth, component.getWidth() / 3);
    return {textW, 1, component.getWidth() - textW - 1, component.getHeight() - 3};
}

} // namespace runa

#pragma once

#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

/** The look of the framework's alert windows, dialogs and progress bars: a dark box with a lighter title strip,
    light text, rounded light buttons and a flat progress bar. */
class AlertWindowLookAndFeel : public PopupLookAndFeel
{
public:
    AlertWindowLookAndFeel();
    ~AlertWindowLookAndFeel() override;

    static const juce::Colour darkColour;
    static const juce::Colour lightColour;

    /** Where a text button's text goes: inset from the top and bottom by up to 4 pixels and from each side by
        up to 0.6 times the font height, less on edges connected to a neighbour. */
    static juce::Rectangle<int> getButtonTextArea(const juce::TextButton& b, const juce::Font& font);

    /** Gives an alert window component the dark background and light text and outline. */
    static void setAlertWindowColours(juce::AlertWindow& w);

    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont(juce::TextButton& b, int buttonHeight) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool isMouseOver, bool isButtonDown) override;

    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& w, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& layout) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;

    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& textToShow) override;
};

} // namespace runa

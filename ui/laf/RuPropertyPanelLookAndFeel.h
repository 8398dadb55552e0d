/*
 * Declares a look whose fonts and row background are public members, read each time JUCE asks for
 * a font or paints a row. The label width is private and goes through its setter.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The look of the framework's property panels. */
class RuPropertyPanelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    RuPropertyPanelLookAndFeel();
    ~RuPropertyPanelLookAndFeel() override;

    // Only stores the value. Rows keep their layout until they next ask for their content
    // position, and narrow rows cap the width at a third.
    void setLabelWidth(int newLabelWidth) noexcept { labelWidth = newLabelWidth; }

    /** Replaces the combo-box, text-button, label and popup-menu fonts with one font. */
    void setFontForAll(const juce::Font& newFont);

    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool isMouseOverButton, bool isButtonDown) override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override { return popupFont; }

    juce::Font getComboBoxFont(juce::ComboBox&) override { return comboFont; }
    juce::Font getLabelFont(juce::Label&) override { return labelFont; }

    // Ignores the positions and the style passed in and computes the bar from the slider's own
    // value and range.
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, const juce::Slider::SliderStyle style, juce::Slider& s) override;

    void drawPropertyPanelSectionHeader(juce::Graphics& g, const juce::String& name, bool isOpen, int width,
                                        int height) override;
    void drawPropertyComponentBackground(juce::Graphics& g, int width, int height,
                                         juce::PropertyComponent& component) override;
    void drawPropertyComponentLabel(juce::Graphics& g, int width, int height,
                                    juce::PropertyComponent& component) override;
    // Also fixes the space for the label, which ends left of this rectangle.
    juce::Rectangle<int> getPropertyComponentContentPosition(juce::PropertyComponent& component) override;

    /** The part of the bar width (width - 2) that the slider's bar covers, and where it starts. */
    static float getSliderBarProportion(const juce::Slider& s, int width, bool& isBipolar, float& barX);

    // comboFont has to stay first: members are initialised in declaration order, and the
    // constructor copies the others from it.
    juce::Font comboFont, textButtonFont, labelFont, popupFont;
    // A plain member, not a colour id, so setColour does not affect it.
    juce::Colour propertyBgColour{0xFF3D3D3D};

private:
    int labelWidth = 110;
};

} // namespace runa

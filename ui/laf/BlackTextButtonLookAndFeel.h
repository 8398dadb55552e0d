#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The framework's dark text buttons and check boxes. */
class BlackTextButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    BlackTextButtonLookAndFeel();
    ~BlackTextButtonLookAndFeel() override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;

    void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool isMouseOverButton, bool isButtonDown) override;

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool isMouseOverButton, bool isButtonDown) override;

    /** The alpha of the background gradient's lower end for the button state. */
    static float getBackgroundAlpha(bool enabled, bool isMouseOverButton, bool isButtonDown) noexcept;

    const juce::Image& getTickedImage() const noexcept { return ticked; }
    const juce::Image& getUntickedImage() const noexcept { return unticked; }

    juce::Colour textColour = juce::Colours::white;
    juce::Font f;

private:
    juce::Image ticked, unticked;
};

} // namespace runa

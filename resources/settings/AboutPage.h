#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A small page with a "Check Updates" button and a text drawn below the header area. */
class AboutPage : public juce::Component
{
public:
    AboutPage();
    ~AboutPage() override;

    /** Empties the text and repaints. */
    void refreshText();

    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::AttributedString& getText() const noexcept { return infoData; }
    juce::TextButton& getCheckUpdatesButton() noexcept { return checkUpdateButton; }

private:
    juce::TextButton checkUpdateButton;
    juce::AttributedString infoData;
};

} // namespace runa

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The drawing interface of the preset browser, with its colours and font and a default drawing for every
    operation. Script looks replace the operations by name. */
class PresetBrowserLookAndFeelMethods
{
public:
    virtual ~PresetBrowserLookAndFeelMethods();

    /** "searchIcon", "favorite_on" and "favorite_off"; an empty path for any other id. */
    virtual juce::Path createPresetBrowserIcons(const juce::String& id);
    virtual void drawPresetBrowserBackground(juce::Graphics& g, juce::Component& browser);
    virtual void drawPresetBrowserColumnBackground(juce::Graphics& g, juce::Component& column, int columnIndex,
                                                   juce::Rectangle<int> listArea, const juce::String& emptyText);
    virtual juce::Font getFont(bool fontForTitle);
    virtual void drawPresetBrowserTag(juce::Graphics& g, juce::Component& tag, bool hover, bool blinking, bool value,
                                      bool selected, const juce::String& text, juce::Rectangle<int> area);
    virtual void drawPresetBrowserDialog(juce::Graphics& g, juce::Component& dialog, juce::Rectangle<int> area,
                                         juce::Rectangle<int> labelArea, const juce::String& title,
                                         const juce::String& text);
    virtual void drawPresetBrowserListItem(juce::Graphics& g, juce::Component& column, int columnIndex, int rowIndex,
                                           const juce::String& itemName, juce::Rectangle<int> area, bool selected,
                                           bool deleteMode, bool hover);
    virtual void drawPresetBrowserSearchBar(juce::Graphics& g, juce::Component& searchBar, juce::Rectangle<int> area);

    void drawButtonBackground(juce::Graphics& g, juce::Button& b);
    void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool hover, bool down);

    /** A cross of two rounded diagonal bars, also the browser's close button. */
    static juce::Path createCloseIcon();

    juce::Colour backgroundColour{0x00000000};
    juce::Colour highlightColour{0xFFFFA8A8};
    juce::Colour textColour = juce::Colours::white.withAlpha(0.9f);
    juce::Colour modalBackgroundColour = juce::Colours::black.withAlpha(0.7f);
    juce::Font font;
};

/** The browser's own look when no other look supplies the interface. */
class DefaultPresetBrowserLookAndFeel : public juce::LookAndFeel_V3, public PresetBrowserLookAndFeelMethods
{
public:
    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool isMouseOver, bool isButtonDown) override;
};

} // namespace runa

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class PresetBrowser;
class PresetBrowserLookAndFeelMethods;

/** A part of the preset browser: finds the browser and the look it draws with. */
class PresetBrowserChildComponentBase
{
public:
    explicit PresetBrowserChildComponentBase(PresetBrowser* browser);
    virtual ~PresetBrowserChildComponentBase();

    /** The browser's look when it implements the interface, else the browser's embedded default. */
    PresetBrowserLookAndFeelMethods& getPresetBrowserLookAndFeel() const;

    /** Called when the browser's options change. */
    virtual void refreshLook() {}

    PresetBrowser* getPresetBrowser() const;

private:
    juce::Component::SafePointer<juce::Component> browser;
};

/** A label whose Return on unchanged text still tells its listeners. */
class NiceLabel : public juce::Label
{
public:
    using juce::Label::Label;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
};

class BetterLabel : public NiceLabel, public PresetBrowserChildComponentBase
{
public:
    explicit BetterLabel(PresetBrowser* browser);

    /** Background itemColour at alpha 0.1 and the browser font. */
    void refreshLook() override;

    /** Editable on single and double click, kept on loss of focus, in white. */
    void makeEditable(juce::Colour focusedOutline, juce::Colour highlightedText);
};

/** The search field with its icon. */
class PresetBrowserSearchBar : public juce::Component, public PresetBrowserChildComponentBase
{
public:
    explicit PresetBrowserSearchBar(PresetBrowser* browser);

    void paint(juce::Graphics& g) override;
    void resized() override;

    BetterLabel inputLabel;
};

} // namespace runa

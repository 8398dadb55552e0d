/*
 * Connects the parts of the preset browser to the browser that owns them and gives them its look,
 * with fallbacks for when it is gone. A part keeps a weak pointer to the browser and asks it for
 * the look on each call, so a changed look is picked up without being stored here. The labels add
 * editing behaviour to that, and the search bar wraps one such label.
 */
#include "ui/frontend/PresetBrowserChildComponentBase.h"

#include "ui/frontend/PresetBrowser.h"

namespace runa
{

PresetBrowserChildComponentBase::PresetBrowserChildComponentBase(PresetBrowser* b) : browser(b) {}

PresetBrowserChildComponentBase::~PresetBrowserChildComponentBase() = default;

PresetBrowser* PresetBrowserChildComponentBase::getPresetBrowser() const
{
    // The safe pointer turns null once the browser is deleted, and the cast passes null on, so
    // callers have to check the result.
    return dynamic_cast<PresetBrowser*>(browser.getComponent());
}

PresetBrowserLookAndFeelMethods& PresetBrowserChildComponentBase::getPresetBrowserLookAndFeel() const
{
    if (auto* b = getPresetBrowser())
        return b->getPresetBrowserLookAndFeel();

    // Shared by the parts that have no browser; being static, it outlives the reference returned
    // here.
    static DefaultPresetBrowserLookAndFeel fallback;
    return fallback;
}

//==============================================================================
juce::TextEditor* NiceLabel::createEditorComponent()
{
    auto* ed = juce::Label::createEditorComponent();
    ed->setIndents(4, 7);
    return ed;
}

void NiceLabel::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Label itself notifies only when the text has changed. Here the editor is closed with its
    // contents discarded, which loses nothing as both texts are equal, and the listeners are
    // called directly.
    if (editor.getText() == getText())
    {
        hideEditor(true);
        callChangeListeners();
        return;
    }

    juce::Label::textEditorReturnKeyPressed(editor);
}

BetterLabel::BetterLabel(PresetBrowser* b) : PresetBrowserChildComponentBase(b) {}

void BetterLabel::refreshLook()
{
    auto& laf = getPresetBrowserLookAndFeel();
    setColour(juce::Label::backgroundColourId, laf.highlightColour.withAlpha(0.1f));
    setFont(laf.font);
}

void BetterLabel::makeEditable(juce::Colour focusedOutline, juce::Colour highlightedText)
{
    setEditable(true, true, false);
    setColour(juce::Label::textColourId, juce::Colours::white);
    setColour(juce::Label::textWhenEditingColourId, juce::Colours::white);
    setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // The text editor is created anew for each edit and takes over the label's explicit colours,
    // so its colour ids are set on the label.
    setColour(juce::TextEditor::highlightedTextColourId, highlightedText);
    setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour(juce::TextEditor::focusedOutlineColourId, focusedOutline);
}

//==============================================================================
PresetBrowserSearchBar::PresetBrowserSearchBar(PresetBrowser* b) : PresetBrowserChildComponentBase(b), inputLabel(b)
{
    addAndMakeVisible(inputLabel);
    inputLabel.makeEditable(juce::Colours::transparentBlack, juce::Colours::white);
}

void PresetBrowserSearchBar::paint(juce::Graphics& g)
{
    getPresetBrowserLookAndFeel().drawPresetBrowserSearchBar(g, *this, getLocalBounds());
}

void PresetBrowserSearchBar::resized()
{
    // The left 24 pixels stay free for the icon; a bar narrower than that gives the label zero
    // width.
    inputLabel.setBounds(24, 0, juce::jmax(0, getWidth() - 24), getHeight());
}

} // namespace runa

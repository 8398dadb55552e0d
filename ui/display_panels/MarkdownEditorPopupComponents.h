#pragma once

#include "ui/laf/AlertWindowLookAndFeel.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class MarkdownEditorPanel;

namespace MarkdownEditorPopupComponents
{

/** Base of the markdown editor's insert popups: a titled property panel with
    an "Insert at position" button that inserts the popup's markdown at the
    caret of the panel's code editor and closes the floating-tile popup that
    shows it. */
class Base : public juce::Component, public juce::Button::Listener
{
public:
    explicit Base(MarkdownEditorPanel* panel);
    ~Base() override;

    /** The markdown to insert. */
    virtual juce::String getTextToInsert() = 0;

    /** The title drawn at the top. */
    virtual juce::String getTitle() const = 0;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Return and F5 click the button (asynchronously). */
    bool keyPressed(const juce::KeyPress& key) override;

    void buttonClicked(juce::Button* b) override;

protected:
    juce::PropertyPanel& getPropertyPanel() noexcept { return propertyPanel; }
    juce::TextButton& getInsertButton() noexcept { return insertButton; }

private:
    AlertWindowLookAndFeel alertLaf;
    MarkdownEditorPanel* parent;
    RuPropertyPanelLookAndFeel propertyLaf;
    juce::PropertyPanel propertyPanel;
    juce::TextButton insertButton;

    JUCE_DECLARE_NON_COPYABLE(Base)
};

} // namespace MarkdownEditorPopupComponents
} // namespace runa

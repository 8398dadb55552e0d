#include "ui/display_panels/MarkdownEditorPopupComponents.h"

#include "core/gui/TextInsertTarget.h"
#include "ui/display_panels/MarkdownEditorPanel.h"
#include "ui/floating_tiles/FloatingTilePopup.h"

namespace runa
{
namespace MarkdownEditorPopupComponents
{
namespace
{

TextInsertTarget* findMarkdownCodeEditor(juce::Component* editorComponent)
{
    if (auto* t = dynamic_cast<TextInsertTarget*>(editorComponent))
        return t;

    for (auto* c : editorComponent->getChildren())
        if (auto* t = dynamic_cast<TextInsertTarget*>(c))
            return t;

    return nullptr;
}

} // namespace

Base::Base(MarkdownEditorPanel* panel) : parent(panel), insertButton("Insert at position")
{
    setLookAndFeel(&propertyLaf);

    insertButton.setLookAndFeel(&alertLaf);
    insertButton.setColour(juce::TextButton::textColourOnId, juce::Colours::white);

    addAndMakeVisible(propertyPanel);
    addAndMakeVisible(insertButton);
    insertButton.addListener(this);

    setWantsKeyboardFocus(true);
}

Base::~Base()
{
    insertButton.removeListener(this);
    insertButton.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void Base::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff222222));

    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(14.0f, juce::Font::bold));
    g.drawText(getTitle(), getLocalBounds().removeFromTop(20), juce::Justification::centred, true);
}

void Base::resized()
{
    auto area = getLocalBounds();

    insertButton.setBounds(area.removeFromBottom(20));
    area.removeFromTop(20);
    propertyPanel.setBounds(area);
}

bool Base::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::F5Key)
    {
        insertButton.triggerClick();
        return true;
    }

    return false;
}

void Base::buttonClicked(juce::Button*)
{
    const auto text = getTextToInsert();

    if (auto* editor = parent != nullptr ? parent->getEditor() : nullptr)
    {
        if (auto* codeEditor = findMarkdownCodeEditor(editor))
            codeEditor->insertTextAtCaret(text);

        juce::Component::SafePointer<juce::Component> toFocus(editor);
        juce::MessageManager::callAsync(
            [toFocus]()
            {
                if (auto* c = toFocus.getComponent())
                    c->grabKeyboardFocus();
            });
    }

    // Closing the popup deletes this component: nothing may follow.
    if (auto* popup = findParentComponentOfClass<FloatingTilePopup>())
        popup->detachAndClose();
}

} // namespace MarkdownEditorPopupComponents
} // namespace runa

/*
 * Lets a popup write generated markdown into the editor and then close itself. Base lays out
 * title, property panel and button; a click or key press ends in buttonClicked(), which asks the
 * subclass for the text, inserts it, queues the focus change and closes the popup.
 * IconSelector::Content previews an icon: choosing a name builds a path from the factory, scaled
 * to the area that resized() worked out.
 */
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

// Looks at the component itself and then at its direct children only, not deeper. The argument
// must not be null, which buttonClicked() ensures.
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
    // The look and feel objects are members and die before the Component base does, so they are
    // detached first.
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
    // Leaves free the 20 pixel strip in which paint() draws the title. At a height of 300 the
    // property panel gets 260.
    area.removeFromTop(20);
    propertyPanel.setBounds(area);
}

bool Base::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::F5Key)
    {
        // The click arrives later, so the deletion at the end of buttonClicked() does not happen
        // inside this key handler.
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

        // The editor may be deleted before the queued call runs; the SafePointer is then null and
        // nothing is focused.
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

ImageCreator::IconSelector::Content::Content()
{
    addAndMakeVisible(iconBox);
    addAndMakeVisible(sizeBox);

    sizeBox.addItemList({"32px", "48px", "64px", "full"}, 1);
    // Ids start at 1, so this selects "32px".
    sizeBox.setSelectedId(1, juce::dontSendNotification);

    iconBox.addListener(this);
    iconBox.setTextWhenNothingSelected("Select a icon factory");
    iconBox.setTextWhenNoChoicesAvailable("Select a icon factory");
}

ImageCreator::IconSelector::Content::~Content()
{
    iconBox.removeListener(this);
}

void ImageCreator::IconSelector::Content::comboBoxChanged(juce::ComboBox* b)
{
    if (b != &iconBox || factory == nullptr)
        return;

    path = factory->createPath(iconBox.getText());
    path.scaleToFit(pathArea.getX(), pathArea.getY(), pathArea.getWidth(), pathArea.getHeight(), true);
    repaint();
}

void ImageCreator::IconSelector::Content::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
    g.setColour(juce::Colour(0xffffffff));
    g.fillPath(path);
}

void ImageCreator::IconSelector::Content::resized()
{
    auto b = getLocalBounds();
    iconBox.setBounds(b.removeFromTop(juce::jmin(b.getHeight(), 24)));
    sizeBox.setBounds(b.removeFromTop(juce::jmin(b.getHeight(), 24)));

    const auto rest = b.toFloat();
    // The icon is inset by 5 pixels per side, and the size stops at 0 when the boxes use up the
    // height.
    pathArea = {rest.getX() + 5.0f, rest.getY() + 5.0f, juce::jmax(0.0f, rest.getWidth() - 10.0f),
                juce::jmax(0.0f, rest.getHeight() - 10.0f)};
}

} // namespace MarkdownEditorPopupComponents
} // namespace runa
